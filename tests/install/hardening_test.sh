#!/usr/bin/env bash
# The programs carry the hardening of Debian's packages (cmake/hardening.cmake), as the ELF
# files show it (readelf, objdump): a position-independent executable, relocations read-only
# after start (a GNU_RELRO segment) with every symbol bound at start (BIND_NOW), stack canaries
# (__stack_chk_fail imported), the C library's checked functions (some __*_chk imported), the
# processor's control-flow markers (on x86-64: main begins with endbr64), and no .comment
# section. lintian and
# hardening-check (tools/check-install) look at the same in the package.
# Usage: hardening_test.sh PROGRAM...
set -uo pipefail
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for program in "$@"; do
    name=${program##*/}
    dynamic=$(readelf -dW "$program")
    grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || fail "$name is no position-independent executable"
    grep -Eq '\(FLAGS\).*BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "$name binds symbols lazily"
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no read-only relocations"
    symbols=$(readelf --dyn-syms -W "$program" | awk '{print $8}')
    grep -q '^__stack_chk_fail' <<<"$symbols" || fail "$name has no stack canaries"
    grep -E '^__[a-z0-9_]+_chk' <<<"$symbols" | grep -qv '^__stack_chk' ||
        fail "$name calls none of the C library's checked functions"
    if [ "$(uname -m)" = x86_64 ]; then
        first=$(objdump -d --disassemble=main "$program" | grep -A1 '<main>:' | tail -n 1)
        [[ "$first" == *endbr64* ]] || fail "$name: main begins with no control-flow marker"
    fi
    ! readelf -SW "$program" | grep -q ' \.comment ' || fail "$name keeps its .comment section"
    [ "$failures" -gt 0 ] || echo "$name: PIE, relro, now, canaries, checked functions, endbr64"
done
exit $((failures > 0))
