// The real binary in a real terminal: a tmux server of the test's own with one 80 x 25 pane,
// in which this test program's launcher (see main.cpp) runs the editor.
//
// Each session has a fresh directory: "work" is the editor's working directory, and beside it
// lie the server's socket and configuration and the launcher's records (the editor's pid, how
// it ended, its standard error). The pane stays after the editor ends, so the screen it left
// can still be read. Nothing here goes through a shell: tmux and the editor get argument lists.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "terminal_screen.h"
#include "tests/support/test_run.h"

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

struct TerminalSession {
    TempDir dir;
    std::filesystem::path work;
    bool started = false;
    TerminalSession();
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
};

// Starts the server and the editor; false (with the reason) when tmux could not start.
bool start_session(TerminalSession& session, const SessionOptions& options, std::string& reason);

// Types decoded keys as a terminal sends them (characters, cursor and page keys, Alt keys).
void send_keys(TerminalSession& session, const std::vector<HostKey>& keys);

// Types UTF-8 text literally.
void send_text(TerminalSession& session, const std::string& text);

// Writes bytes into the terminal's input at once, as a paste does, unchanged.
void paste_bytes(TerminalSession& session, const std::string& bytes);

// Gives the terminal a new size.
void resize_terminal(TerminalSession& session, int width, int height);

// Closes the terminal under the editor, as closing a terminal window does.
void close_terminal(TerminalSession& session);

// The pane's screen and cursor now.
TerminalScreen capture_screen(TerminalSession& session);

// Whether the pane is on the terminal's alternate screen (a program that ended and gave the
// terminal back has left it).
bool alternate_screen_on(TerminalSession& session);

// The editor's process id (waits for the launcher to start it); -1 when it never did.
pid_t editor_pid(TerminalSession& session);

// How the editor ended ("exit 1", "signal 9", ...), nothing while it runs.
std::optional<std::string> editor_end(TerminalSession& session);

// Waits until the editor has ended and returns how; nothing when it is still running.
std::optional<std::string> wait_for_end(TerminalSession& session,
                                        std::chrono::milliseconds limit = EDITOR_WAIT);

// What the editor wrote to standard error (sanitizer and valgrind reports land here).
std::string editor_errors(TerminalSession& session);

// Polls a condition until it holds or the time is up; returns whether it held.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = EDITOR_WAIT);
