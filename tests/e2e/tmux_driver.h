// A real terminal for the end-to-end tests: the editor runs in a tmux pane of exactly 80 x 25,
// on a tmux server of the test's own, and the test types keys and reads the screen.
//
// Each session has a fresh directory: "work" is the editor's working directory (the edited
// files and nothing else), and beside it lie the server's socket and configuration, the
// wrapper that records the editor's exit status, and the editor's standard error. After the
// editor ends the pane stays open, so the screen it left behind can still be read.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen_capture.h"
#include "tests/support/test_run.h"

// How long any wait for the editor may take before the test gives up on it.
constexpr std::chrono::milliseconds WAIT_LIMIT{10000};

// Where the terminal type of the editor's environment comes from.
enum class TermSetting {
    NAMED,        // the type given in SessionOptions::term (also tmux's default-terminal)
    TMUX_DEFAULT, // whatever tmux puts into its panes when not told otherwise
    UNSET,        // no TERM at all
};

struct SessionOptions {
    std::vector<std::string> arguments; // the editor's arguments
    std::string term = "tmux-256color";
    TermSetting term_setting = TermSetting::NAMED;
    std::string lang = "C.UTF-8";
    std::vector<std::string> environment; // further "NAME=value" entries, e.g. COMSPEC
    bool redirect_output = false;         // standard output into a file instead of the pane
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

// Starts the tmux server and the editor in its pane; fails the test when tmux does not start.
void start_session(TmuxSession& session, const SessionOptions& options);

// Types tmux key names (such as "PageDown", "C-PageDown", "Up", "Enter", "BSpace").
void send_keys(const TmuxSession& session, const std::vector<std::string>& keys);

// Types one tmux key name a number of times in one go.
void send_repeated(const TmuxSession& session, const std::string& key, int count);

// Types text literally, one key per character.
void send_text(const TmuxSession& session, const std::string& text);

// Sends exact bytes to the pane, as a terminal would send them (e.g. ESC n for Alt-N).
void send_bytes(const TmuxSession& session, const std::string& bytes);

// Changes the size of the window, and with it the size of the editor's terminal.
void resize_window(const TmuxSession& session, int cols, int rows);

// The screen as the pane shows it now.
Screen capture_screen(const TmuxSession& session);

// The pane's cursor, 1-based, and whether it is shown.
struct CursorState {
    int row = 0;
    int col = 0;
    bool visible = false;
    bool operator==(const CursorState&) const = default;
};
CursorState cursor_state(const TmuxSession& session);

// The pane's terminal modes that the editor sets while it runs and must give back at its end.
struct TerminalModes {
    bool alternate_screen = false;
    bool keypad = false;        // application keypad (DECKPAM)
    bool keypad_cursor = false; // application cursor keys (DECCKM)
    bool cursor_visible = false;
    bool operator==(const TerminalModes&) const = default;
};
TerminalModes terminal_modes(const TmuxSession& session);

// The process id of the editor running in the pane, 0 when there is none.
int editor_pid(const TmuxSession& session);

// The editor's exit status once it has ended.
std::optional<int> exit_status(const TmuxSession& session);

// The terminal type that tmux gave the pane (the editor's TERM unless that was set apart).
std::string pane_term(const TmuxSession& session);

// What the editor wrote to its standard output when that was redirected.
std::string editor_output(const TmuxSession& session);

// What the editor wrote to its standard error.
std::string editor_errors(const TmuxSession& session);

// Whether a program's standard error holds a report of the address or undefined-behaviour
// sanitizer (the asan build), which fails the test whatever else it checks.
bool has_sanitizer_report(const std::string& errors);

// Polls a condition until it holds or the limit has passed; returns whether it held.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = WAIT_LIMIT);

// The screen, the cursor, the exit status and standard error, for failure messages.
std::string session_report(const TmuxSession& session);
