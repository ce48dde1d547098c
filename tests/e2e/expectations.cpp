// Waiting checks on the editor in its pane, and the shared start of a session.
//
// Each check polls until what it looks at is right or WAIT_LIMIT has passed, and then reports
// the last thing it saw along with the whole session's state (screen, cursor, exit status and
// standard error).
#include "expectations.h"

#include <fstream>
#include <sstream>

namespace {

// Reads a whole file; nothing when it does not exist.
std::optional<std::string> file_contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The first position at which two byte strings differ, described for a failure message.
std::string first_difference(const std::string& got, const std::string& want) {
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) {
        ++at;
    }
    std::ostringstream text;
    text << "length " << got.size() << " (expected " << want.size() << "), first difference at"
         << " position " << at + 1;
    if (at < got.size() && at < want.size()) {
        text << ": byte " << int(static_cast<unsigned char>(got[at])) << ", expected "
             << int(static_cast<unsigned char>(want[at]));
    }
    return text.str();
}

} // namespace

::testing::AssertionResult screen_shows(const TmuxSession& session, const ExpectedScreen& expected,
                                        bool colours) {
    std::string differences;
    bool matched = wait_until([&] {
        differences = screen_differences(capture_screen(session), expected, colours);
        return differences.empty();
    });
    if (matched) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the screen differs:\n"
                                         << differences << session_report(session);
}

std::regex report_pattern(const std::string& message) {
    return std::regex(message + " in module QUORVEL  at address [0-9A-F]{4}:[0-9A-F]{4}");
}

int row_matching(const Screen& screen, const std::regex& pattern) {
    for (int row = 1; row <= ROWS; ++row) {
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
    if (wait_until([&] { return (found = row_matching(capture_screen(session), pattern)) != 0; })) {
        if (row != nullptr) {
            *row = found;
        }
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no report line \"" << message << " in module ...\"\n"
                                         << session_report(session);
}

::testing::AssertionResult cursor_shown_at(const TmuxSession& session, int row, int col) {
    CursorState want{row, col, true};
    if (wait_until([&] { return cursor_state(session) == want; })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "expected the visible cursor at row " << row << " col " << col << "\n"
           << session_report(session);
}

::testing::AssertionResult text_appears(const TmuxSession& session, const std::string& text) {
    if (wait_until([&] { return row_of(capture_screen(session), text) != 0; })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" did not appear\n"
                                         << session_report(session);
}

::testing::AssertionResult file_holds(const std::filesystem::path& path, const std::string& bytes) {
    std::optional<std::string> contents;
    if (wait_until([&] { return (contents = file_contents(path)) == bytes; })) {
        return ::testing::AssertionSuccess();
    }
    if (!contents) {
        return ::testing::AssertionFailure() << path << " does not exist";
    }
    return ::testing::AssertionFailure() << path << ": " << first_difference(*contents, bytes);
}

::testing::AssertionResult ends_with_status(const TmuxSession& session, int status) {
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
    TerminalModes normal{false, false, false, true};
    if (wait_until([&] { return terminal_modes(session) == normal; })) {
        return ::testing::AssertionSuccess();
    }
    TerminalModes modes = terminal_modes(session);
    return ::testing::AssertionFailure()
           << "the terminal was not given back: alternate screen " << modes.alternate_screen
           << ", keypad " << modes.keypad << ", cursor keys " << modes.keypad_cursor
           << ", cursor shown " << modes.cursor_visible;
}

::testing::AssertionResult key_ends_editor(const TmuxSession& session, int status) {
    wait_until([&] {
        send_keys(session, {"q"});
        return wait_until([&] { return exit_status(session).has_value(); },
                          std::chrono::milliseconds(500));
    });
    return ends_with_status(session, status);
}

void leave_title_screen(const TmuxSession& session) {
    ASSERT_TRUE(text_appears(session, TITLE_LINE_1));
    send_keys(session, {"x"});
}

void open_in_editor(TmuxSession& session, const std::string& name, const std::string& contents,
                    SessionOptions options) {
    write_file(session.work / name, contents);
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
        bytes += static_cast<char>('A' + (i * 7 + i / 80) % 26);
    }
    return bytes;
}

std::string case_name(const std::string& description) {
    std::string name;
    bool upper = true;
    for (char c : description) {
        bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alphanumeric) {
            name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        upper = !alphanumeric;
    }
    return name;
}
