// The real binary in a real terminal: a tmux server of the test's own with one pane of 80 x 25,
// in which the pane's launcher (pane_launcher.cpp) runs the editor.
//
// Each session has a fresh directory: "work" is the editor's working directory (the edited
// files and nothing else), and beside it lie the server's socket and configuration and the
// launcher's records: the editor's pid, how it ended, its standard error (and output), the
// pane's terminal type. Nothing here goes through a shell: tmux and the launcher get argument
// lists. Keys are tmux key names ("Up", "C-NPage", "Enter"), literal text, or exact bytes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/pane_capture.h"
#include "tests/support/test_run.h"

// The target of the session's one pane in tmux commands.
constexpr const char* PANE_TARGET = "main";

// The size of the window that every session starts with.
constexpr int PANE_COLS = 80;
constexpr int PANE_ROWS = 25;

// How the launcher runs the editor in the pane.
struct PaneLaunch {
    std::vector<std::string> command;     // the program's absolute path and its arguments
    std::vector<std::string> environment; // the program's whole environment, NAME=value
    std::vector<std::string> from_pane;   // names whose values come from the pane, e.g. TERM
    std::vector<std::string> settings;    // further tmux settings, one "set -g ..." a line
    std::vector<std::string> wrapper;     // a program that runs the launcher (GNU screen), with
                                          // its arguments; empty: the launcher runs in the pane
    std::filesystem::path directory;      // the working directory; empty for work
    std::int64_t file_size_limit = -1;    // RLIMIT_FSIZE in bytes, -1 for none
    std::int64_t open_files_limit = -1;   // RLIMIT_NOFILE, -1 for none
    bool new_session = false;             // the program in a session of its own: the pane is
                                          // its standard streams but no controlling terminal
    bool job = false; // the program in a foreground process group of its own, as a shell's job
    bool as_nobody = false;     // run the program as the user nobody
    bool pass_hangup = true;    // pass a hangup of the terminal on to the program
    bool keep_pane = false;     // the launcher stays after the end (else tmux keeps
                                // the dead pane with remain-on-exit)
    bool record_output = false; // standard output into a record instead of the pane
};

struct TmuxSession {
    TempDir dir;
    std::filesystem::path work;
    std::filesystem::path socket;
    bool running = false;
    TmuxSession();
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;
};

// Starts the server and the launcher in its pane; false when tmux did not start.
bool start_pane(TmuxSession& session, const PaneLaunch& launch);

// Runs one tmux command line (commands separated by ";") on the session's server.
CommandResult tmux_command(const TmuxSession& session, const std::vector<std::string>& arguments);

// Types tmux key names (such as "NPage", "C-NPage", "Up", "Enter", "BSpace").
void send_keys(const TmuxSession& session, const std::vector<std::string>& keys);

// Types one tmux key name a number of times in one go.
void send_repeated(const TmuxSession& session, const std::string& key, int count);

// Types text literally, one key per character.
void send_text(const TmuxSession& session, const std::string& text);

// Sends exact bytes to the pane, as a terminal would send them (e.g. ESC n for Alt-N).
void send_bytes(const TmuxSession& session, const std::string& bytes);

// Writes bytes into the terminal's input at once, as a paste does, unchanged.
void paste_bytes(const TmuxSession& session, const std::string& bytes);

// Changes the size of the window, and with it the size of the editor's terminal.
void resize_window(const TmuxSession& session, int cols, int rows);

// Closes the pane under the editor, as closing a terminal window does.
void close_pane(const TmuxSession& session);

// The pane's screen at its present size, with its cursor.
PaneScreen capture_pane(const TmuxSession& session);

// The pane's cursor.
PaneCursor pane_cursor(const TmuxSession& session);

// The pane's terminal modes that the editor sets while it runs and must give back at its end.
struct PaneModes {
    bool alternate_screen = false;
    bool keypad = false;        // application keypad (DECKPAM)
    bool keypad_cursor = false; // application cursor keys (DECCKM)
    bool cursor_visible = false;
    bool operator==(const PaneModes&) const = default;
};
PaneModes pane_modes(const TmuxSession& session);

// The editor's process id once the launcher has started it, 0 before.
pid_t editor_pid(const TmuxSession& session);

// How many bytes the editor has read so far, from all its descriptors (rchar of
// /proc/PID/io); -1 when that cannot be read. While the editor reads nothing but keys, it tells
// that keys sent to the pane have reached it.
long editor_bytes_read(const TmuxSession& session);

// How the editor ended ("exit 1", "signal 9", "exec-failed ERRNO"); nothing while it runs.
std::optional<std::string> editor_end(const TmuxSession& session);

// What the editor wrote to its standard error (sanitizer and valgrind reports land here).
std::string editor_errors(const TmuxSession& session);

// What the editor wrote to its standard output when that was recorded.
std::string editor_output(const TmuxSession& session);

// The pane's terminal type as the launcher found it ("" until it has started).
std::string launcher_term(const TmuxSession& session);

// Whether a program's standard error holds a report of the address, leak or undefined-
// behaviour sanitizer (the asan build); the session's end fails the test on one.
bool has_sanitizer_report(const std::string& errors);
