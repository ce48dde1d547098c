#!/usr/bin/env bash
# The user's documentation: "quorvel --help", "quorvel --version" and the manual page.
# Usage: usage_test.sh QUORVEL_BINARY MAN_PAGE VERSION
#
# --help and --version exit 0, print without starting the editor (no file appears in the
# working directory), and --version names VERSION. The help text and the manual page both
# name every key, rule and setting in TOPICS, so neither can drop one unnoticed, and the
# help fits an 80-column terminal. The page carries VERSION and is clean under mandoc's and
# groff's checks where those are installed.
set -uo pipefail
binary=$(realpath "$1") man_page=$2 version=$3
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# What both texts must tell a user, one entry a line.
TOPICS='Alt-N
Ctrl-PgDn
PgUp
PgDn
Alt-C
Alt-B
End
.BAK
upper case
case-insensitive
ABCDEFGHI.TXT
Bad file name
./--help
COMSPEC
quorvel-command
COMSPEC=/bin/true
Illegal function call
255'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the binary with one option in an empty directory; leaves its output in $work/out.
run_option() {
    (cd "$work/cwd" && "$binary" "$1" </dev/null >"$work/out" 2>"$work/err")
}

# Fails for each topic that the text in FILE (its lines joined, blanks squeezed) lacks.
check_topics() {
    local what=$1 text
    text=$(tr -s '[:space:]' ' ' <"$2")
    while IFS= read -r topic; do
        [[ $text == *"$topic"* ]] || fail "$what does not mention '$topic'"
    done <<<"$TOPICS"
}

mkdir "$work/cwd"
run_option --help || fail "--help exited with status $?"
[ -s "$work/err" ] && fail "--help wrote to standard error: $(cat "$work/err")"
head -n 1 "$work/out" | grep -q '^Usage: quorvel' || fail "--help does not begin with a usage line"
check_topics "--help" "$work/out"
awk 'length > 79 { printf "line %d has %d columns\n", NR, length; bad = 1 } END { exit bad }' \
    "$work/out" >&2 || fail "--help has lines wider than 79 columns"
grep -q $'\t' "$work/out" && fail "--help holds a tab"
[ -z "$(ls -A "$work/cwd")" ] || fail "--help left files: $(ls -A "$work/cwd")"

run_option --version || fail "--version exited with status $?"
[ "$(cat "$work/out")" = "quorvel $version" ] ||
    fail "--version printed '$(cat "$work/out")', not 'quorvel $version'"
[ -z "$(ls -A "$work/cwd")" ] || fail "--version left files: $(ls -A "$work/cwd")"

# The page's text with roff's escaped hyphens and quotes made plain, for the topic search.
sed -e 's/\\-/-/g' -e 's/\\(lq\|\\(rq\|\\&\|\\~/ /g' "$man_page" >"$work/page"
grep -q "^\.TH QUORVEL 1 .*\"quorvel $version\"" "$man_page" ||
    fail "the manual page's .TH line does not name quorvel $version"
check_topics "the manual page" "$work/page"

if command -v mandoc >/dev/null; then
    lint=$(mandoc -T lint -W all "$man_page" 2>&1)
    [ -z "$lint" ] || fail "mandoc -T lint: $lint"
else
    echo "mandoc not installed: its check skipped"
fi
if command -v groff >/dev/null; then
    lint=$(groff -ww -man -Tutf8 -z "$man_page" 2>&1)
    [ -z "$lint" ] || fail "groff -ww: $lint"
else
    echo "groff not installed: its check skipped"
fi

[ "$failures" -eq 0 ] || exit 1
echo "usage texts and manual page: all checks passed"
