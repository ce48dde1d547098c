#!/usr/bin/env bash
# The command line's options and the user's documentation: "quorvel --help", "quorvel
# --version" and the manual page.
# Usage: usage_test.sh QUORVEL_BINARY MAN_PAGE VERSION
#
# Each row of OPTION_CASES runs the binary without a terminal in an empty directory and checks
# its exit status, what it printed where, and the files it left: an option prints and makes
# no file (so -h never edits a file -H), an unknown one is a usage error with status 2, and
# after "--" a name that begins with "-" is edited. The help text and the manual page both
# name every key, rule and setting in TOPICS, and the help fits an 80-column terminal. The
# page carries VERSION and is clean under mandoc's and groff's checks where those are there.
set -uo pipefail
binary=$(realpath "$1") man_page=$2 version=$3
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The start of a file's text, for a failure message.
start_of() {
    head -c 160 "$1" | tr -d '\0'
}

# What both texts must tell a user, one entry a line.
TOPICS='Alt-N
Ctrl with a letter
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
./-name
-V
--version
usage error
COMSPEC
quorvel-command
COMSPEC=/bin/true
Illegal function call
information line
20 x 3
255
Alt-G
Alt-F
-R
--read-only
hex after 0x
read-only
not found
Alt-I
Alt-W
u32 0x401000
in either case
value panel
Alt-P
Alt-U
Alt-R
wrapped
??
1,000,000'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The words after the program's name | exit status | what it prints | the files it leaves.
# "usage": the help on standard output; "version": "quorvel VERSION"; "error": a usage error
# on standard error, naming the word; "offset": the same for a +word that is no offset;
# "edit": the editor ran, its keys from a pipe (the title
# screen takes "x", "k" is written on the first cell, the input then ends).
OPTION_CASES='-h        | 0 | usage   |
--help    | 0 | usage   |
-V        | 0 | version |
--version | 0 | version |
-x        | 2 | error   |
--hel     | 2 | error   |
-         | 2 | error   |
-- -odd   | 0 | edit    | -ODD
./-odd    | 0 | edit    | -ODD
+0 -- -odd | 0 | edit   | -ODD
+12z      | 2 | offset  |
-R +x     | 2 | offset  |'

# Runs the binary with the words in a new empty directory, without a terminal (setsid leaves
# it no /dev/tty) and with KEYS as its input; sets status to the binary's exit status and
# leaves the output in $work. A binary that prints and ends without reading its input may close
# the pipe before printf writes the keys, which kills printf with SIGPIPE: printf's status is
# not the binary's.
run_words() {
    local keys=$1
    shift
    rm -rf "$work/cwd" && mkdir "$work/cwd"
    (
        cd "$work/cwd" || exit
        printf '%s' "$keys" |
            env -u COMSPEC setsid -w "$binary" "$@" >"$work/out" 2>"$work/err"
        exit "${PIPESTATUS[1]}"
    )
    status=$?
}

# Checks one row of OPTION_CASES.
check_option_case() {
    local words=$1 want_status=$2 prints=$3 want_files=$4 args files
    read -ra args <<<"$words"
    run_words xk "${args[@]}"
    [ "$status" -eq "$want_status" ] || fail "'$words' exited with status $status, not $want_status"
    files=$(find "$work/cwd" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ' | sed 's/ $//')
    [ "$files" = "$want_files" ] || fail "'$words' left the files '$files', not '$want_files'"
    case $prints in
    usage | version)
        [ -s "$work/err" ] && fail "'$words' wrote to standard error: $(start_of "$work/err")"
        if [ "$prints" = usage ]; then
            cmp -s "$work/out" "$work/help" || fail "'$words' did not print the help text"
        else
            [ "$(cat "$work/out")" = "quorvel $version" ] ||
                fail "'$words' printed '$(start_of "$work/out")', not 'quorvel $version'"
        fi
        ;;
    error)
        [ -s "$work/out" ] && fail "'$words' wrote to standard output: $(start_of "$work/out")"
        grep -qF "unknown option '$words'" "$work/err" ||
            fail "'$words' did not name the option on standard error: $(start_of "$work/err")"
        grep -q '^Usage: quorvel' "$work/err" || fail "'$words' gave no usage line"
        ;;
    offset)
        [ -s "$work/out" ] && fail "'$words' wrote to standard output: $(start_of "$work/out")"
        grep -qF "bad offset '${words##* }'" "$work/err" ||
            fail "'$words' did not name the offset on standard error: $(start_of "$work/err")"
        grep -q '^Usage: quorvel' "$work/err" || fail "'$words' gave no usage line"
        ;;
    edit)
        [ "$(cat "$work/cwd/$want_files" 2>/dev/null)" = k ] ||
            fail "'$words' did not write the typed k into $want_files"
        ;;
    esac
}

# Fails for each topic that the text in FILE (its lines joined, blanks squeezed) lacks.
check_topics() {
    local what=$1 text
    text=$(tr -s '[:space:]' ' ' <"$2")
    while IFS= read -r topic; do
        [[ $text == *"$topic"* ]] || fail "$what does not mention '$topic'"
    done <<<"$TOPICS"
}

run_words "" --help
cp "$work/out" "$work/help"
head -n 1 "$work/help" | grep -q '^Usage: quorvel' || fail "--help does not begin with a usage line"
# Drops the blanks around a column of a table row.
trimmed() {
    local text
    read -r text <<<"$1"
    printf '%s' "$text"
}

while IFS='|' read -r words want_status prints want_files; do
    check_option_case "$(trimmed "$words")" "$(trimmed "$want_status")" \
        "$(trimmed "$prints")" "$(trimmed "$want_files")"
done <<<"$OPTION_CASES"

check_topics "--help" "$work/help"
for manual in "man quorvel" "man -l docs/quorvel.1"; do
    grep -qF "$manual" "$work/help" || fail "--help does not name '$manual'"
done
awk 'length > 79 { printf "line %d has %d columns\n", NR, length; bad = 1 } END { exit bad }' \
    "$work/help" >&2 || fail "--help has lines wider than 79 columns"
grep -q $'\t' "$work/help" && fail "--help holds a tab"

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
