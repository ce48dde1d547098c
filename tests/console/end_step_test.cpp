// The console's end step: where the report and "Hit any key to return to system" land on the
// screen, that only a key pressed after the text ends the wait, and when there is no wait.
#include <regex>
#include <string>

#include "console/end_step.h"
#include "system/failure.h"
#include "tests/console/screen_fixture.h"
#include "tests/support/test_run.h"

namespace {

// Ends the program inside each test through run_until_exit, then compares the screen rows and the
// memory host's records with what the end step leaves behind. In the fixture's tests row n starts
// filled with the nth letter, so a row that still shows its own letter was not written, and a
// shifted letter tells how far the screen scrolled. The last test does without the fixture and
// makes its own set-up calls before the failure.
const std::regex DISK_FULL_LINE("Disk full in module QUORVEL  at address [0-9A-F]{4}:[0-9A-F]{4}");
constexpr std::string_view HIT_ANY_KEY = "Hit any key to return to system";

// Rows and columns count from 1 but the cells from 0, row after row: with 80 columns, row 13
// begins at cell 960.
std::string presented_row(int row) {
    std::string text;
    for (int col = 1; col <= SCREEN_COLS; ++col) {
        text += static_cast<char>(
            memory_host().last_presented.cells[(row - 1) * SCREEN_COLS + col - 1].code);
    }
    return text;
}

} // namespace

TEST_F(ConsoleTest, DiskFullReportStandsBelowTheCursorAndTheKeyWaitTwoRowsLower) {
    place_cursor(10, 5, 1);
    type_text("zz"); // typed ahead: must not end the wait
    ProgramExit exit = run_until_exit([] { raise_failure(ERR_DISK_FULL); });
    EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
    EXPECT_EQ(screen_row(10), std::string(80, 'J'));
    std::string report_row = screen_row(11);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(report_row, found, DISK_FULL_LINE)) << report_row;
    EXPECT_EQ(found.position(0), 0);
    // The report takes 49 characters, so the 31 cells after it must still hold the row's K: the
    // text overwrites and does not clear the row.
    EXPECT_EQ(report_row.substr(static_cast<std::size_t>(found.length(0))),
              std::string(80 - static_cast<std::size_t>(found.length(0)), 'K'));
    EXPECT_EQ(screen_row(12), std::string(80, 'L'));
    EXPECT_EQ(screen_row(13), std::string(HIT_ANY_KEY) + std::string(80 - HIT_ANY_KEY.size(), 'M'));
    EXPECT_EQ(presented_row(13).substr(0, HIT_ANY_KEY.size()), HIT_ANY_KEY);
    EXPECT_EQ(memory_host().pauses, std::vector<int>{200});
    // One discard and no key read: the "zz" typed ahead is thrown away, not taken as the answer.
    EXPECT_EQ(memory_host().discards, 1);
    EXPECT_EQ(memory_host().keys_read, 0);
    EXPECT_TRUE(memory_host().restored);
    EXPECT_EQ(console().cursor_row, 14);
    EXPECT_EQ(console().cursor_col, 1);
}

// From row 25 the report would stand on row 26, the prompt on 28 and the cursor on 29. Four
// scrolls bring these to 22, 24 and 25, and the E of row 5 to row 1.
TEST_F(ConsoleTest, AReportOnTheBottomRowScrollsTheWholeScreen) {
    place_cursor(25, 1, 1);
    run_until_exit([] { raise_failure(ERR_DISK_FULL); });
    EXPECT_TRUE(std::regex_search(screen_row(22), DISK_FULL_LINE));
    EXPECT_EQ(screen_row(23), std::string(80, ' '));
    EXPECT_EQ(screen_row(24).substr(0, HIT_ANY_KEY.size()), HIT_ANY_KEY);
    EXPECT_EQ(screen_row(25), std::string(80, ' '));
    EXPECT_EQ(screen_row(1), std::string(80, 'E'));
}

TEST_F(ConsoleTest, NoKeyWaitAfterTheOrderlyEndOrWithRedirection) {
    struct NoWaitCase {
        const char* name;
        bool stdin_redirected;
        void (*end)();
    };
    const NoWaitCase cases[] = {
        {"orderly end", false, [] { end_program(); }},
        {"standard input redirected", true, [] { raise_failure(ERR_DISK_FULL); }},
    };
    for (const NoWaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_up_pattern_screen();
        termination().stdin_redirected = c.stdin_redirected;
        place_cursor(5, 1, 1);
        run_until_exit(c.end);
        EXPECT_TRUE(memory_host().pauses.empty());
        EXPECT_EQ(memory_host().discards, 0);
        // With the cursor on row 5 a prompt would land on row 8, three rows lower, so an intact H
        // there shows that none was written.
        EXPECT_EQ(screen_row(8), std::string(80, 'H'));
        EXPECT_TRUE(memory_host().restored);
    }
}

TEST(ConsoleEndStep, RedirectedStandardOutputGetsTheReportAndThereIsNoKeyWait) {
    reset_program_state();
    start_console(1, 1, true);
    install_console_end_step();
    setup_text_screen();
    select_screen_memory();
    ProgramExit exit = run_until_exit([] { raise_failure(ERR_DISK_FULL); });
    EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
    EXPECT_EQ(memory_host().output, termination().report);
    // regex_match has to cover the whole output, so a prompt after the report would fail here.
    EXPECT_TRUE(std::regex_match(memory_host().output,
                                 std::regex("\r\nDisk full in module QUORVEL  at address "
                                            "[0-9A-F]{4}:[0-9A-F]{4}\r\n")));
    EXPECT_EQ(screen_row(2), std::string(80, ' '));
    EXPECT_TRUE(memory_host().pauses.empty());
    EXPECT_TRUE(memory_host().restored);
}
