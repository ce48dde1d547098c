#!/usr/bin/env bash
# The installed tree: "cmake --install" of the build into a temporary prefix.
# Usage: install_test.sh BUILD_DIR VERSION
#
# The three files land where they belong, and the installed quorvel works on its own: run on
# a file with its keys from a pipe and no terminal (setsid leaves it without /dev/tty), it
# makes the backup through the installed interpreter in libexec/quorvel, writes the typed
# byte and exits 0 when its input ends. With the installed interpreter taken away the backup
# cannot be started and the run ends with "Illegal function call" and status 1, which shows
# that the first run used the installed interpreter and not one in the build tree. A file
# named --help is reached as ./--help, and COMSPEC=/bin/true makes no backup.
set -uo pipefail
build_dir=$1 version=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
mkdir "$work/files"

if ! cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi
quorvel=$prefix/bin/quorvel
interpreter=$prefix/libexec/quorvel/quorvel-command
[ -x "$quorvel" ] || fail "bin/quorvel is not installed"
[ -x "$interpreter" ] || fail "libexec/quorvel/quorvel-command is not installed"
page=$(ls "$prefix"/share/man/man1/quorvel.1* 2>/dev/null)
[ -n "$page" ] || fail "share/man/man1/quorvel.1 is not installed"
case $page in
*.gz) gzip -t "$page" || fail "the installed manual page is not a sound gzip file" ;;
esac
[ "$failures" -eq 0 ] || exit 1
[ "$("$quorvel" --version)" = "quorvel $version" ] || fail "installed --version is wrong"

if ! command -v setsid >/dev/null; then
    echo "setsid not installed: the runs without a terminal are skipped"
    exit "$((failures > 0))"
fi

# Runs the installed quorvel on NAME in $work/files with the keys KEYS from a pipe and no
# terminal; further arguments are environment entries. Sets status and leaves the output in
# $work/out.
run_quorvel() {
    local name=$1 keys=$2
    shift 2
    (cd "$work/files" && printf '%s' "$keys" |
        env -u COMSPEC "$@" setsid -w "$quorvel" "$name" >"$work/out" 2>&1)
    status=$?
}

# The title screen takes the "x"; "Q" is typed on the first cell; the input then ends.
printf 'ORIGINAL' >"$work/files/notes.txt"
run_quorvel notes.txt xQ
[ "$status" -eq 0 ] || fail "the edit run exited with status $status: $(cat "$work/out")"
[ "$(cat "$work/files/NOTES.BAK" 2>/dev/null)" = ORIGINAL ] ||
    fail "NOTES.BAK does not hold the file as it was: $(ls "$work/files")"
[ "$(cat "$work/files/notes.txt")" = QRIGINAL ] ||
    fail "the typed byte is not in notes.txt: $(cat "$work/files/notes.txt")"

mv "$interpreter" "$work/quorvel-command"
rm -f "$work/files/NOTES.BAK"
run_quorvel notes.txt xZ
[ "$status" -eq 1 ] || fail "the run without interpreter exited with status $status, not 1"
grep -q "Illegal function call" "$work/out" ||
    fail "the run without interpreter did not report it: $(cat "$work/out")"
[ ! -e "$work/files/NOTES.BAK" ] || fail "a backup appeared without the interpreter"
[ "$(cat "$work/files/notes.txt")" = QRIGINAL ] || fail "the failed run changed notes.txt"
mv "$work/quorvel-command" "$interpreter"

printf 'HELP FILE' >"$work/files/--help"
rm -f "$work/files/NOTES.BAK" "$work/files/.BAK"
run_quorvel ./--help x COMSPEC=/bin/true
[ "$status" -eq 0 ] || fail "the run on ./--help exited with status $status: $(cat "$work/out")"
[ "$(cat "$work/files/--help")" = "HELP FILE" ] || fail "./--help was changed"
[ -z "$(find "$work/files" -maxdepth 1 -iname '*.BAK')" ] ||
    fail "COMSPEC=/bin/true still made a backup"

[ "$failures" -eq 0 ] || exit 1
echo "installed tree: all checks passed"
