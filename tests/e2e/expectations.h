// The end-to-end tests' session and their checks on it. The editor runs in a tmux pane of
// exactly 80 x 25 (tests/support/tmux_session.h) with a controlled environment: PATH, HOME
// (the work directory, which holds the edited files and nothing else), TERM and LANG as the
// test asks, and what it adds. After the editor ends the pane stays open, so the screen it
// left behind can still be read.
//
// Each check waits (by polling, up to WAIT_LIMIT) for the screen, the cursor, a file or the
// exit status to become what the test expects, and on failure says what was there instead.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/page_oracle.h"
#include "tests/support/tmux_session.h"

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
    std::int64_t open_files_limit = -1;   // RLIMIT_NOFILE, -1 for none
    bool new_session = false;             // no controlling terminal: the pane only its streams
    bool job = false;                     // a foreground process group of its own, as a job
    bool in_gnu_screen = false;           // in GNU screen inside the pane (gnu_screen.h), whose
                                          // own terminal is tmux-256color
};

// Starts the tmux server and the editor in its pane; fails the test when tmux does not start.
void start_session(TmuxSession& session, const SessionOptions& options);

// The editor's exit status once it has ended (128 + N after signal N, as a shell gives it).
std::optional<int> exit_status(const TmuxSession& session);

// The terminal type that tmux gave the pane (the editor's TERM unless that was set apart).
std::string pane_term(const TmuxSession& session);

// Polls a condition until it holds or the limit has passed; returns whether it held.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = WAIT_LIMIT);

// The screen, the cursor, the exit status and standard error, for failure messages.
std::string session_report(const TmuxSession& session);

// Alt with a letter, as a terminal sends it: ESC, then the letter.
inline const std::string ALT_B = "\033b";
inline const std::string ALT_C = "\033c";
inline const std::string ALT_N = "\033n";

// The title screen's first two lines.
inline const std::string TITLE_LINE_1 = " *** QUORVEL";
inline const std::string TITLE_LINE_2 = " VERSION 1.2";
inline const std::string HIT_ANY_KEY = "Hit any key to return to system";

// The string a terminal type has for a capability (without padding), empty when it has none.
std::string terminfo_string(const std::string& term, const std::string& capability);

// Whether a terminal type has a flag capability (such as "bce" or "xenl").
bool terminfo_flag(const std::string& term, const std::string& capability);

// How the pane's capture is read: with colours or not, a cleared cell's default background as
// black where the pane's terminal type says clearing fills with the background (bce).
Reading pane_reading(const TmuxSession& session, bool colours);

// Whether the screen comes to show the expected cells (glyphs, and attributes when `colours`).
::testing::AssertionResult screen_shows(const TmuxSession& session, const ExpectedScreen& expected,
                                        bool colours = true);

// The report line of a numbered error: message, module field and call site.
std::regex report_pattern(const std::string& message);

// The row of the screen on which a pattern matches, 0 when none.
int row_matching(const PaneScreen& screen, const std::regex& pattern);

// Whether a report line for this message comes to appear on the screen; returns its row.
::testing::AssertionResult report_appears(const TmuxSession& session, const std::string& message,
                                          int* row = nullptr);

// Whether the visible cursor comes to stand, shown, at (row, col).
::testing::AssertionResult cursor_shown_at(const TmuxSession& session, int row, int col);

// Whether a text comes to appear somewhere on the screen.
::testing::AssertionResult text_appears(const TmuxSession& session, const std::string& text);

// Whether the file comes to hold exactly these bytes.
::testing::AssertionResult file_holds(const std::filesystem::path& path, const std::string& bytes);

// Whether the editor comes to end, with this exit status.
::testing::AssertionResult ends_with_status(const TmuxSession& session, int status);

// Whether the terminal comes to be given back: the alternate screen left, the keypad modes
// reset and the cursor shown.
::testing::AssertionResult terminal_given_back(const TmuxSession& session);

// Presses a key again and again until the editor ends: the key wait before "Hit any key to
// return to system" discards keys typed ahead, so one press may come too early.
::testing::AssertionResult key_ends_editor(const TmuxSession& session, int status);

// Waits for the title screen, then presses a key to leave it.
void leave_title_screen(const TmuxSession& session);

// Writes a file into the session's working directory, starts the editor on it and leaves the
// title screen.
void open_in_editor(TmuxSession& session, const std::string& name, const std::string& contents,
                    SessionOptions options = {});

// A test case's description as a name for a parameterised test: letters and digits only.
std::string case_name(const std::string& description);

// Names the instances of a parameterised test after their cases' `what`.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& instance) const {
        return case_name(instance.param.what);
    }
};

// The options of a session that starts the editor with these arguments.
SessionOptions with_arguments(const std::vector<std::string>& arguments);

// Bytes of a recognisable test pattern: no 0 or 255 bytes, so that the page shows no markers.
std::string plain_pattern(std::size_t length);
