# shellcheck shell=bash
# Progress of a long step on one line of standard error, for the scripts in tools/.
#
# When standard error is a terminal, each line of a step's output replaces the one before on a
# single line, cut to the terminal's width, and the line is cleared when the step ends; the
# output itself goes to a log file, shown whole only when the step fails. Elsewhere (a pipe, a
# CI log) nothing is shown while the step runs.

# Whether progress is shown: standard error is a terminal.
progress_shown() {
    [ -t 2 ]
}

progress_width=""

# Shows TEXT on the progress line in place of what was there.
progress_show() {
    progress_shown || return 0
    if [ -z "$progress_width" ]; then
        progress_width=$(stty size <&2 2>/dev/null | cut -d ' ' -f 2)
        # A terminal that gives no size (0, as a pseudo-terminal may) is taken as 80 wide.
        [ "${progress_width:-0}" -gt 1 ] 2>/dev/null || progress_width=80
    fi
    printf '\r\033[K%s' "${1:0:progress_width-1}" >&2
}

# Clears the progress line, so that the next line printed starts on an empty one.
progress_clear() {
    progress_shown || return 0
    printf '\r\033[K' >&2
}

# Shows each line read from standard input on the progress line, after PREFIX.
progress_lines() {
    local prefix=$1 line
    while IFS= read -r line; do
        progress_show "$prefix$line"
    done
    progress_clear
}

# progress_run PREFIX LOG COMMAND...: runs COMMAND with its output appended to LOG and shown
# on the progress line after PREFIX; returns its exit status.
progress_run() {
    local prefix=$1 log=$2
    shift 2
    if progress_shown; then
        "$@" 2>&1 | tee -a "$log" | progress_lines "$prefix"
        return "${PIPESTATUS[0]}"
    fi
    "$@" >>"$log" 2>&1
}
