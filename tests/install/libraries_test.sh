#!/usr/bin/env bash
# The programs load no C++ library: none of libstdc++, libgcc_s and libm is among the shared
# libraries that the dynamic loader brings in for them (their own and those of the libraries
# they link), as listed by the loader itself, nor among the programs' own needs (readelf -d).
# Every start would pay for loading them and their private pages.
# Usage: libraries_test.sh PROGRAM...
#
# The loader's list must hold the C library, so that a list that could not be read is no pass.
set -uo pipefail
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

unwanted='^(libstdc\+\+|libgcc_s|libm)\.so'
for program in "$@"; do
    name=${program##*/}
    # With LD_TRACE_LOADED_OBJECTS the loader lists the libraries and exits before main.
    loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$program" </dev/null | awk '{print $1}')
    grep -q '^libc\.so' <<<"$loaded" || fail "$name: no list of loaded libraries: $loaded"
    found=$(grep -E "$unwanted" <<<"$loaded" | tr '\n' ' ')
    [ -z "$found" ] || fail "$name loads $found"
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    found=$(grep -E "$unwanted" <<<"$needed" | tr '\n' ' ')
    [ -z "$found" ] || fail "$name links $found"
    [ "$failures" -gt 0 ] || echo "$name loads: $(tr '\n' ' ' <<<"$loaded")"
done
exit $((failures > 0))
