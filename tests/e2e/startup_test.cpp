// Start-up and the ways out: the backup copy made before the file is opened, the title and
// instructions screens and the file-name prompt, names that cannot be opened, a break at the
// prompt, and the End key.
//
// The command line is raised to upper case, so these tests use 8.3 names and find lower-case
// files on disk through the case-insensitive match; a name typed at the prompt keeps its case.
#include <gtest/gtest.h>

#include <set>

#include "tests/e2e/expectations.h"
#include "tests/support/screen_texts.h"

namespace {

const std::string PROMPT(FILE_NAME_PROMPT_TEXT);

// The names of the files in a directory.
std::set<std::string> file_names(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Whether every row of the screen is blank.
bool screen_is_blank(const PaneScreen& screen) {
    for (int row = 1; row <= ROWS; ++row) {
        if (!row_text(screen, row).empty()) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(Startup, BacksUpTheFileFoundThroughItsUpperCaseName) {
    std::string old_content = plain_pattern(3000);
    TmuxSession session;
    write_file(session.work / "DATA.BAK", "an older backup");
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "data.txt", old_content));
    ASSERT_TRUE(screen_shows(session, expected_page(old_content, 1, 3000)));
    send_text(session, "Z");
    std::string new_content = "Z" + old_content.substr(1);
    EXPECT_TRUE(file_holds(session.work / "data.txt", new_content));
    EXPECT_TRUE(file_holds(session.work / "DATA.BAK", old_content));
    EXPECT_EQ(file_names(session.work), (std::set<std::string>{"data.txt", "DATA.BAK"}));

    // End: no report, no key wait, the screen cleared, exit status 0.
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
    EXPECT_TRUE(terminal_given_back(session));
    EXPECT_TRUE(wait_until([&] { return screen_is_blank(capture_pane(session)); }))
        << session_report(session);
    EXPECT_TRUE(file_holds(session.work / "data.txt", new_content));
}

TEST(Startup, WithoutANameShowsTheInstructionsAndAsksForIt) {
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(start_session(session, SessionOptions{}));
    ASSERT_TRUE(text_appears(session, TITLE_LINE_1));
    PaneScreen title = capture_pane(session);
    EXPECT_EQ(row_text(title, 1), TITLE_LINE_1);
    EXPECT_EQ(row_text(title, 2), TITLE_LINE_2);
    EXPECT_FALSE(row_text(title, 3).empty()) << "no rights notice";

    // Keys without a character end the waits too.
    send_keys(session, {"Down"});
    ASSERT_TRUE(text_appears(session, std::string(INSTRUCTION_LINES[0])));
    PaneScreen instructions = capture_pane(session);
    for (int row = 1; row <= 13; ++row) {
        EXPECT_EQ(row_text(instructions, row), INSTRUCTION_LINES[row - 1]) << "row " << row;
    }

    send_keys(session, {"F1"});
    ASSERT_TRUE(text_appears(session, "FILE NAME"));
    EXPECT_EQ(row_text(capture_pane(session), 1), PROMPT.substr(0, PROMPT.size() - 1));
    EXPECT_TRUE(cursor_shown_at(session, 1, 27));
    send_text(session, "new.bin");
    EXPECT_TRUE(text_appears(session, PROMPT + "new.bin"));
    EXPECT_TRUE(cursor_shown_at(session, 1, 34));

    // The typed name keeps its case: a new file under exactly that name.
    send_keys(session, {"Enter"});
    EXPECT_TRUE(screen_shows(session, marker_screen(BLUE)));
    EXPECT_EQ(file_names(session.work), std::set<std::string>{"new.bin"});
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

namespace {

// A start that ends with a report and the key wait before any file is opened.
struct FailedStart {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> prompt_keys; // at the file-name prompt, when no name is given
    std::vector<std::string> environment;
    const char* message;
    std::int64_t open_files_limit = -1;
};

const FailedStart FAILED_STARTS[] = {
    {"a plus sign in the name", {"A+B"}, {}, {}, "Bad file name"},
    {"a second dot", {"ABCDEFGHI.TXT"}, {}, {}, "Bad file name"},
    {"a missing directory", {"NODIR/X.TXT"}, {}, {}, "Path not found"},
    {"an empty answer at the prompt", {}, {"Enter"}, {}, "Bad file name or number"},
    {"a device name", {"LPT1:"}, {}, {}, "Bad file mode"},
    {"an interpreter that does not exist",
     {"DATA.TXT"},
     {},
     {"COMSPEC=/nonexistent/COMMAND.COM"},
     "Illegal function call"},
    {"a copy command over 124 characters", {std::string(58, 'A')}, {}, {}, "Illegal function call"},
    // Descriptors enough for the terminal but not for the interpreter's pipe or its standard
    // input: the report says that they ran out, as an open would.
    {"7 descriptors", {"DATA.TXT"}, {}, {}, "Too many files", 7},
    {"8 descriptors", {"DATA.TXT"}, {}, {}, "Too many files", 8},
    {"9 descriptors", {"DATA.TXT"}, {}, {}, "Too many files", 9},
};

class FailedStarts : public ::testing::TestWithParam<FailedStart> {};

// Shows a case by its description in test names and failure messages.
void PrintTo(const FailedStart& c, std::ostream* out) {
    *out << c.what;
}

} // namespace

TEST_P(FailedStarts, EndWithTheReportAfterAKey) {
    const FailedStart& c = GetParam();
    TmuxSession session;
    SessionOptions options = with_arguments(c.arguments);
    options.environment = c.environment;
    options.open_files_limit = c.open_files_limit;
    ASSERT_NO_FATAL_FAILURE(start_session(session, options));
    ASSERT_NO_FATAL_FAILURE(leave_title_screen(session));
    if (!c.prompt_keys.empty()) {
        ASSERT_TRUE(text_appears(session, " * PRESS ANY KEY TO CONTINUE"));
        send_keys(session, {"x"});
        ASSERT_TRUE(text_appears(session, "FILE NAME"));
        send_keys(session, c.prompt_keys);
    }
    int report_row = 0;
    ASSERT_TRUE(report_appears(session, c.message, &report_row));
    ASSERT_TRUE(text_appears(session, HIT_ANY_KEY));
    EXPECT_EQ(row_of(capture_pane(session), HIT_ANY_KEY), report_row + 2)
        << session_report(session);
    EXPECT_FALSE(exit_status(session).has_value()) << "the editor did not wait for a key";
    EXPECT_TRUE(key_ends_editor(session, 1));
    EXPECT_TRUE(terminal_given_back(session));
    EXPECT_TRUE(report_appears(session, c.message)) << "the report is not shown after the end";
    EXPECT_TRUE(file_names(session.work).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedStarts, ::testing::ValuesIn(FAILED_STARTS), CaseName());

TEST(Startup, CtrlCAtThePromptIsABreak) {
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(start_session(session, SessionOptions{}));
    ASSERT_NO_FATAL_FAILURE(leave_title_screen(session));
    ASSERT_TRUE(text_appears(session, " * PRESS ANY KEY TO CONTINUE"));
    send_keys(session, {"x"});
    ASSERT_TRUE(text_appears(session, "FILE NAME"));
    send_text(session, "abc");
    send_keys(session, {"Left", "Left", "C-c"});
    ASSERT_TRUE(text_appears(session, PROMPT + "abc*Break*"));
    ASSERT_TRUE(text_appears(session, HIT_ANY_KEY));
    EXPECT_EQ(row_of(capture_pane(session), HIT_ANY_KEY), 2) << session_report(session);
    EXPECT_TRUE(key_ends_editor(session, 1));
    EXPECT_TRUE(file_names(session.work).empty());
}
