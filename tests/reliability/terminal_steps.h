// The reliability tests' terminal session and the steps its tests share. The real binary runs
// in a tmux pane of 80 x 25 (tests/support/tmux_session.h), started by the pane's launcher with
// a controlled environment, optionally under another program (valgrind), with a file-size
// limit or as the user nobody; the pane stays after the editor ends (remain-on-exit).
//
// Keys are the model's decoded keys, typed as a terminal sends them. Every wait polls the pane
// and the file until they agree with the model or the wait's time is up.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "tests/reliability/edit_model.h"
#include "tests/reliability/terminal_screen.h"
#include "tests/support/tmux_session.h"

// How long a wait for the editor may take before the test gives up (sanitizer builds and
// valgrind are slow).
constexpr std::chrono::milliseconds EDITOR_WAIT{30000};

struct SessionOptions {
    std::vector<std::string> arguments;   // the editor's arguments
    std::vector<std::string> prefix;      // a program that runs the editor, e.g. valgrind
    std::string program = QUORVEL_BINARY; // the editor's binary
    std::vector<std::string> environment; // further NAME=value entries for the editor
    std::int64_t file_size_limit = -1;    // RLIMIT_FSIZE in bytes, -1 for none
    bool as_nobody = false;               // run the editor as the user nobody
    bool pass_hangup = true;              // pass a hangup of the terminal on to the editor
    std::string directory;                // the editor's working directory; "" for work
};

// Starts the server and the editor; false (with the reason) when tmux could not start.
bool start_session(TmuxSession& session, const SessionOptions& options, std::string& reason);

// Types decoded keys as a terminal sends them (characters, cursor and page keys, Alt keys).
void send_keys(const TmuxSession& session, const std::vector<KeyString>& keys);

// The pane's screen and cursor now.
TerminalScreen capture_screen(const TmuxSession& session);

// Waits until the editor has ended and returns how; nothing when it is still running.
std::optional<std::string> wait_for_end(const TmuxSession& session,
                                        std::chrono::milliseconds limit = EDITOR_WAIT);

// Polls a condition until it holds or the time is up; returns whether it held.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = EDITOR_WAIT);

// Starts the editor on a file name (relative to the work directory) and passes the title
// screen; returns an empty text when the first page is up, else what went wrong.
std::string open_in_terminal(TmuxSession& session, SessionOptions options, const std::string& name);

// Waits until the pane and the file agree with the model (and, when the model has ended with
// End, the editor has exited with status 0); returns the last difference seen, empty when
// they agree.
std::string wait_for_model(TmuxSession& session, const EditModel& model,
                           const std::filesystem::path& file,
                           std::chrono::milliseconds limit = EDITOR_WAIT);

// Waits until the pane (not the file) agrees with the model; returns the last difference.
std::string wait_for_screen(TmuxSession& session, const EditModel& model,
                            std::chrono::milliseconds limit = EDITOR_WAIT);

// After a failure report: presses a key until the editor has ended, and returns how it ended
// ("exit 1", ...), or "still running".
std::string end_after_report(TmuxSession& session);

// The editor's standard error when it holds a sanitizer or valgrind report; empty otherwise.
std::string sanitizer_reports(TmuxSession& session);
