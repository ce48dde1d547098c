// Starting the editor in its pane, waiting checks on it, and the shared start of a session.
//
// The session's options become the pane launcher's: the editor's whole environment, TERM
// taken from the pane when the test leaves it to tmux, standard output into a record when it
// is redirected. The launcher stays in the pane after the editor's end, so the pane shows the
// screen as the editor left it, with no notice of tmux's over it. Each check polls until what
// it looks at is right or WAIT_LIMIT has passed, and then reports the last thing it saw along
// with the whole session's state (screen, cursor, exit status and standard error).
#include "tests/e2e/expectations.h"

#include <fstream>
#include <sstream>

#include "tests/support/gnu_screen.h"

namespace {

// The launch of the editor that the options describe.
PaneLaunch editor_launch(const TmuxSession& session, const SessionOptions& options) {
    PaneLaunch launch;
    launch.command = {QUORVEL_BINARY};
    launch.command.insert(launch.command.end(), options.arguments.begin(), options.arguments.end());
    launch.environment = {"PATH=/usr/bin:/bin", "HOME=" + session.work.string()};
    // A setting other than these two puts TERM in neither list, so nothing here gives the editor a
    // terminal type. A NAMED setting with an empty term still passes "TERM=", which is not the
    // same as leaving it out.
    if (options.term_setting == TermSetting::NAMED) {
        launch.environment.push_back("TERM=" + options.term);
    } else if (options.term_setting == TermSetting::TMUX_DEFAULT) {
        launch.from_pane = {"TERM"};
    }
    launch.environment.push_back("LANG=" + options.lang);
    launch.environment.insert(launch.environment.end(), options.environment.begin(),
                              options.environment.end());
    launch.settings = {"set -g escape-time 0"};
    // Inside GNU screen the named terminal type is the editor's alone. The tmux pane around it
    // keeps tmux-256color, since that is what screen itself draws on. Without screen the pane and
    // the editor must agree on the type, except that an empty name is not handed to tmux.
    if (options.in_gnu_screen) {
        launch.wrapper = gnu_screen_wrapper(session);
        launch.settings.emplace_back("set -g default-terminal 'tmux-256color'");
    } else if (options.term_setting == TermSetting::NAMED && !options.term.empty()) {
        launch.settings.push_back("set -g default-terminal '" + options.term + "'");
    }
    launch.keep_pane = true;
    launch.record_output = options.redirect_output;
    launch.open_files_limit = options.open_files_limit;
    launch.new_session = options.new_session;
    launch.job = options.job;
    return launch;
}

// The exit status that a shell would give for the launcher's record of the end.
int status_of_end(const std::string& end) {
    // The record is a word and a number: "exit 3" gives 3 and "signal 9" gives 137. Any other
    // word, or an empty record, gives 127, so a launch that failed does not pass for status 0.
    std::istringstream fields(end);
    std::string how;
    int number = 0;
    fields >> how >> number;
    if (how == "exit") {
        return number;
    }
    return how == "signal" ? 128 + number : 127;
}

// Reads a whole file; nothing when it does not exist.
std::optional<std::string> file_contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    // An empty file makes this insertion set the fail bit of bytes, but str() still returns the
    // empty string, so an empty file stays distinct from a missing one.
    bytes << in.rdbuf();
    return bytes.str();
}

// The first position at which two byte strings differ, described for a failure message.
std::string first_difference(const std::string& got, const std::string& want) {
    // The scan stops at the end of the shorter string. When one is the start of the other, the
    // position reported is one past the shorter and no byte values follow. "ABC" against "ABD"
    // gives position 3, byte 67, expected 68.
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) {
        ++at;
    }
    std::ostringstream text;
    text << "length " << got.size() << " (expected " << want.size() << "), first difference at"
         << " position " << at + 1;
    if (at < got.size() && at < want.size()) {
        // The step through unsigned char prints the marker byte 0xFF as 255, not as -1 where char
        // is signed.
        text << ": byte " << int(static_cast<unsigned char>(got[at])) << ", expected "
             << int(static_cast<unsigned char>(want[at]));
    }
    return text.str();
}

} // namespace

// A failed ASSERT returns from this function only, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void start_session(TmuxSession& session, const SessionOptions& options) {
    ASSERT_TRUE(start_pane(session, editor_launch(session, options))) << "tmux did not start";
}

// An empty result means that no end is recorded yet. The polling checks rely on that to tell a
// running editor from one that ended with status 0.
std::optional<int> exit_status(const TmuxSession& session) {
    std::optional<std::string> end = editor_end(session);
    if (!end) {
        return std::nullopt;
    }
    return status_of_end(*end);
}

// Waits until the launcher has told its terminal type. When the limit passes first, the result is
// the empty string.
std::string pane_term(const TmuxSession& session) {
    wait_until([&] { return !launcher_term(session).empty(); });
    return launcher_term(session);
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    return poll_until(condition, limit);
}

// The screen, the status and the errors are fetched one after another, so with an editor still
// running they can come from slightly different moments.
std::string session_report(const TmuxSession& session) {
    PaneScreen screen = capture_pane(session);
    std::optional<int> status = exit_status(session);
    std::ostringstream report;
    report << "screen:\n"
           << screen_text(screen) << "cursor: row " << screen.cursor.row << " col "
           << screen.cursor.col << (screen.cursor.visible ? " visible" : " hidden")
           << "\nexit status: " << (status ? std::to_string(*status) : std::string("still running"))
           << "\nstandard error:\n"
           << editor_errors(session);
    return report.str();
}

// A capability that the entry lacks and a tput that fails both give the empty string, so callers
// test for empty. Numbers come back as their decimal text.
std::string terminfo_string(const std::string& term, const std::string& capability) {
    CommandResult result =
        run_command({"tput", "-T", term, capability}, environment_with({}, {}), true);
    return result.status == 0 ? result.output : std::string();
}

// For a boolean capability tput prints nothing and answers by its exit status alone. An unknown
// terminal type therefore reads as false too.
bool terminfo_flag(const std::string& term, const std::string& capability) {
    return run_command({"tput", "-T", term, capability}, environment_with({}, {}), true).status ==
           0;
}

Reading pane_reading(const TmuxSession& session, bool colours) {
    return {colours, terminfo_flag(pane_term(session), "bce")};
}

::testing::AssertionResult screen_shows(const TmuxSession& session, const ExpectedScreen& expected,
                                        bool colours) {
    std::string differences;
    // Worked out once before the polling: it may wait for the launcher and it runs tput, and
    // neither answer changes between captures.
    const Reading reading = pane_reading(session, colours);
    bool matched = wait_until([&] {
        differences = screen_differences(capture_pane(session), expected, reading);
        return differences.empty();
    });
    if (matched) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the screen differs:\n"
                                         << differences << session_report(session);
}

std::regex report_pattern(const std::string& message) {
    // The message goes into the expression unescaped, so it must hold no characters that are
    // special there. The address is matched by its shape only, as in 0A3F:01C2.
    return std::regex(message + " in module QUORVEL  at address [0-9A-F]{4}:[0-9A-F]{4}");
}

// Gives the topmost row with a match anywhere in its text. Rows count from 1, which leaves 0 to
// mean none.
int row_matching(const PaneScreen& screen, const std::regex& pattern) {
    for (int row = 1; row <= screen.height; ++row) {
        if (std::regex_search(row_text(screen, row), pattern)) {
            return row;
        }
    }
    return 0;
}

::testing::AssertionResult report_appears(const TmuxSession& session, const std::string& message,
                                          int* row) {
    std::regex pattern = report_pattern(message);
    int found = 0;
    if (wait_until([&] { return (found = row_matching(capture_pane(session), pattern)) != 0; })) {
        // The caller's row is written only on success; on failure it keeps the value it had.
        if (row != nullptr) {
            *row = found;
        }
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no report line \"" << message << " in module ...\"\n"
                                         << session_report(session);
}

::testing::AssertionResult cursor_shown_at(const TmuxSession& session, int row, int col) {
    // The comparison includes visibility, so a hidden cursor in the right cell does not pass.
    PaneCursor want{row, col, true};
    if (wait_until([&] { return pane_cursor(session) == want; })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "expected the visible cursor at row " << row << " col " << col << "\n"
           << session_report(session);
}

::testing::AssertionResult text_appears(const TmuxSession& session, const std::string& text) {
    if (wait_until([&] { return row_of(capture_pane(session), text) != 0; })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" did not appear\n"
                                         << session_report(session);
}

::testing::AssertionResult file_holds(const std::filesystem::path& path, const std::string& bytes) {
    std::optional<std::string> contents;
    // A missing file compares unequal even to empty bytes, so the polling goes on until the file
    // exists. The last contents read stay in contents for the message below.
    if (wait_until([&] { return (contents = file_contents(path)) == bytes; })) {
        return ::testing::AssertionSuccess();
    }
    if (!contents) {
        return ::testing::AssertionFailure() << path << " does not exist";
    }
    return ::testing::AssertionFailure() << path << ": " << first_difference(*contents, bytes);
}

::testing::AssertionResult ends_with_status(const TmuxSession& session, int status) {
    // Waiting for any end first keeps "did not end" apart from "ended with the wrong status", and
    // makes sure that the dereference below has a value.
    if (!wait_until([&] { return exit_status(session).has_value(); })) {
        return ::testing::AssertionFailure() << "the editor did not end\n"
                                             << session_report(session);
    }
    if (*exit_status(session) != status) {
        return ::testing::AssertionFailure() << "expected exit status " << status << "\n"
                                             << session_report(session);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult terminal_given_back(const TmuxSession& session) {
    PaneModes normal{false, false, false, true};
    if (wait_until([&] { return pane_modes(session) == normal; })) {
        return ::testing::AssertionSuccess();
    }
    // Read afresh for the message, so the modes shown can be newer than those of the last failed
    // comparison.
    PaneModes modes = pane_modes(session);
    return ::testing::AssertionFailure()
           << "the terminal was not given back: alternate screen " << modes.alternate_screen
           << ", keypad " << modes.keypad << ", cursor keys " << modes.keypad_cursor
           << ", cursor shown " << modes.cursor_visible;
}

::testing::AssertionResult key_ends_editor(const TmuxSession& session, int status) {
    // Sends the key again after each half second without an end, so one key that had no effect
    // does not fail the check. The outcome of the wait is ignored because ends_with_status judges
    // and reports it.
    wait_until([&] {
        send_keys(session, {"q"});
        return wait_until([&] { return exit_status(session).has_value(); },
                          std::chrono::milliseconds(500));
    });
    return ends_with_status(session, status);
}

void leave_title_screen(const TmuxSession& session) {
    // The key must not go out before the title is up, or it could arrive while the editor is not
    // yet waiting for it.
    ASSERT_TRUE(text_appears(session, TITLE_LINE_1));
    send_keys(session, {"x"});
}

// The file is written before the start so that the editor finds it. Returning means only that the
// key was sent, not that the page is drawn, so tests go on with a polling check.
void open_in_editor(TmuxSession& session, const std::string& name, const std::string& contents,
                    SessionOptions options) {
    write_file(session.work / name, contents);
    // Arguments given by the test replace the file name altogether; the name is not added to them.
    if (options.arguments.empty()) {
        options.arguments = {name};
    }
    ASSERT_NO_FATAL_FAILURE(start_session(session, options));
    ASSERT_NO_FATAL_FAILURE(leave_title_screen(session));
}

SessionOptions with_arguments(const std::vector<std::string>& arguments) {
    SessionOptions options;
    options.arguments = arguments;
    return options;
}

std::string plain_pattern(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        // Capital letters only, so a plain file holds no 0 or 255 marker. Neighbours differ by 7
        // letters and each row of 80 starts 15 further on: byte 0 is 'A', byte 1 'H', byte 80 'P'
        // (561 % 26 = 15). As 15 and 26 share no factor, rows repeat only after 26, and a page
        // shown one row off is noticed.
        bytes += static_cast<char>('A' + (i * 7 + i / 80) % 26);
    }
    return bytes;
}

// Test names in GoogleTest may hold only letters and digits here, and must be unique within a
// suite. "99965 keeps 965" becomes "99965Keeps965" and "vt220-js in tmux" becomes "Vt220JsInTmux",
// so descriptions must differ in more than punctuation.
std::string case_name(const std::string& description) {
    std::string name;
    bool upper = true;
    for (char c : description) {
        bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alphanumeric) {
            name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        // Set after every character, so a run of several separators still makes just the next
        // letter a capital.
        upper = !alphanumeric;
    }
    return name;
}
