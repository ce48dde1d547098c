# shellcheck shell=bash
# Drives one program in a detached tmux session of 80 x 25 (TMUX_COLS x TMUX_ROWS when set),
# for the scripts in tools/.
# Source it, then: tmux_start DIR COMMAND...; tmux_wait_text TEXT; tmux_keys KEY...;
# tmux_capture [-e]; tmux_wait_exit (prints the exit status); tmux_stop.
#
# Each session runs on its own server socket inside DIR, so it never meets the user's tmux or
# another script's, and the pane stays after the program ends so that its last screen can still
# be captured. The program runs in a UTF-8 locale, without COMSPEC unless the command sets one.

tmux_socket=""
tmux_status_file=""
tmux_timeout=${TMUX_WAIT_SECONDS:-20}

# Runs tmux on this script's own server.
tmux_run() {
    tmux -u -S "$tmux_socket" "$@"
}

# Starts COMMAND in a new 80 x 25 session whose working directory is DIR. A small sh wrapper
# writes the exit status to DIR/exit-status; the status that tmux itself keeps for a dead
# pane is not used, because tmux now and then leaves the ended program unreaped.
tmux_start() {
    local dir=$1
    shift
    tmux_socket="$dir/tmux.socket"
    tmux_status_file="$dir/exit-status"
    rm -f "$tmux_status_file"
    printf 'set -g remain-on-exit on\nset -g status off\nset -g history-limit 0\n' \
        >"$dir/tmux.conf"
    tmux -u -f "$dir/tmux.conf" -S "$tmux_socket" new-session -d -x "${TMUX_COLS:-80}" -y "${TMUX_ROWS:-25}" -c "$dir" \
        sh -c '"$@"; echo $? >"$0"' "$tmux_status_file" \
        env -u COMSPEC LANG=C.UTF-8 LC_ALL=C.UTF-8 "$@"
}

# Prints the pane's 25 rows as text; with -e, with the colours as escape sequences.
tmux_capture() {
    tmux_run capture-pane -p "$@"
}

# Runs COMMAND every tenth of a second until it succeeds; when it does not in time, fails
# with "timed out waiting WHAT" and the screen on standard error.
tmux_until() {
    local what=$1 tenths=$((tmux_timeout * 10))
    shift
    while [ "$tenths" -gt 0 ]; do
        "$@" && return 0
        sleep 0.1
        tenths=$((tenths - 1))
    done
    echo "timed out waiting $what" >&2
    tmux_capture >&2 || true
    return 1
}

# Whether the pane shows TEXT now.
tmux_shows() {
    tmux_capture | grep -qF -- "$1"
}

# Waits until the pane shows TEXT.
tmux_wait_text() {
    tmux_until "for: $1" tmux_shows "$1"
}

# Sends keys by tmux's names (End, PgDn, C-NPage, M-c, Enter) or as literal text.
tmux_keys() {
    tmux_run send-keys "$@"
}

# Waits for the program to end and prints its exit status (128 + N after signal N); fails
# when it does not end in time.
tmux_wait_exit() {
    tmux_until "for the program to end" test -s "$tmux_status_file" && cat "$tmux_status_file"
}

# Ends the session and its server.
tmux_stop() {
    [ -n "$tmux_socket" ] && tmux_run kill-server 2>/dev/null
    tmux_socket=""
    return 0
}
