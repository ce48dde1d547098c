// The editing loop as data: a starting file, the keys, and the file, the editor's state, the
// visible cursor and one row of the screen that come out, in the order of the key tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/view_window.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor_fixture.h"
#include "system/channel.h"
#include "system/failure.h"

namespace {

struct LoopCase {
    std::string name;
    std::string file;
    std::string keys;
    std::string expected_file;
    std::int64_t page;
    int row;
    int col;
    std::int64_t known_length;
    std::string cursor; // the visible cursor
    int shown_row;      // a row of the final screen and its picture
    std::string shown;
};

std::string repeat(std::string_view keys, int count) {
    std::string text;
    for (int index = 0; index < count; ++index) {
        text += keys;
    }
    return text;
}

std::string with(std::string bytes, std::size_t index, char byte) {
    bytes[index] = byte;
    return bytes;
}

const std::string BLUE_ROW(80, '~');
const std::string TO_ROW_4_COL_9 = repeat("<Down>", 3) + repeat("<Right>", 8);
const std::string TO_LAST_CELL = repeat("<Down>", 24) + repeat("<Right>", 79);

std::vector<LoopCase> loop_cases() {
    std::string page = letters(2000);
    std::string two_pages = letters(4000);
    std::string five_pages = letters(10000);
    std::string with_zero = with(two_pages, 2000 + 3 * 80 + 9, '\0');
    return {
        {"typing overwrites in place", "abcdef", "XY", "XYcdef", 1, 1, 3, 6, "1,1", 1,
         row_of("XYcdef")},
        {"cursor keys move both cursors, typing only the editor's", letters(200), "<Down><Right>Z",
         with(letters(200), 81, 'Z'), 1, 2, 3, 200, "2,2", 2,
         with(letters(200).substr(80, 80), 1, 'Z')},
        {"cursor keys stop at the edges", page,
         std::string("<Up><Left>") + repeat("<Down>", 25) + repeat("<Right>", 80), page, 1, 25, 80,
         2000, "25,80", 25, page.substr(1920)},
        {"right stops at column 80, typing runs on to the next row", page,
         repeat("<Right>", 80) + "Q", with(page, 79, 'Q'), 1, 2, 1, 2000, "1,80", 1,
         with(page.substr(0, 80), 79, 'Q')},
        {"typing in the last cell shows the next page", letters(2100), TO_LAST_CELL + "XY",
         with(with(letters(2100), 1999, 'X'), 2000, 'Y'), 2, 1, 2, 2100, "1,1", 1,
         std::string("Y") + letters(2100).substr(2001, 79)},
        {"pgdn with 4000 bytes reaches page 2 only", two_pages, "<PgDn><PgDn>", two_pages, 2, 1, 1,
         4000, "1,1", 25, two_pages.substr(3920)},
        {"pgdn with 4001 bytes reaches page 3", letters(4001), "<PgDn><PgDn><PgDn>", letters(4001),
         3, 1, 1, 4001, "1,1", 1, row_of(letters(4001).substr(4000))},
        {"pgdn with 2000 bytes stays on page 1", page, "<Right><PgDn>", page, 1, 1, 2, 2000, "1,2",
         1, page.substr(0, 80)},
        {"pgdn in an empty file does nothing", "", "<PgDn>", "", 1, 1, 1, 0, "25,80", 1, BLUE_ROW},
        {"ctrl-pgdn goes past the end", "", "<C-PgDn><C-PgDn>", "", 3, 1, 1, 0, "25,80", 25,
         BLUE_ROW},
        {"pgup goes back one page", letters(6000), "<PgDn><PgDn><PgUp>", letters(6000), 2, 1, 1,
         6000, "1,1", 1, letters(6000).substr(2000, 80)},
        {"after a page change the visible cursor follows the last marker", with_zero, "<PgDn>Q",
         with(with_zero, 2000, 'Q'), 2, 1, 2, 4000, "4,11", 4,
         with(with_zero.substr(2240, 80), 9, '~')},
        {"alt-n 6 5 enter writes like typing A", "....", "<A-n>65<ret>", "A...", 1, 1, 2, 4, "1,1",
         1, row_of("A...")},
        {"alt-n enter at once writes a zero byte", "....", "<A-n><ret>", std::string("\0...", 4), 1,
         1, 2, 4, "1,2", 1, row_of("~...")},
        {"alt-n keeps the last three characters", "....", "<A-n>0066<ret>", "B...", 1, 1, 2, 4,
         "1,1", 1, row_of("B...")},
        {"an arrow key inside alt-n stops the number", "....", "<A-n>6<Right>5<ret>",
         std::string("\x06...", 4), 1, 1, 2, 4, "1,1", 1, row_of("\x06...")},
        {"alt-c marks the page, typing goes on at the editor's cursor", page,
         TO_ROW_4_COL_9 + "<A-c>Q", with(std::string(2000, '\0'), 248, 'Q'), 1, 4, 10, 2000,
         "25,80", 4, repeat("~", 8) + "Q" + repeat("~", 71)},
        {"alt-c lowers known length so pgdn stays", five_pages, "<A-c><PgDn>",
         std::string(2000, '\0') + five_pages.substr(2000), 1, 1, 1, 2000, "25,80", 1, BLUE_ROW},
        {"after alt-c ctrl-pgdn still draws the later pages in full", five_pages,
         std::string("<A-c>") + repeat("<C-PgDn>", 4),
         std::string(2000, '\0') + five_pages.substr(2000), 5, 1, 1, 2000, "1,1", 25,
         five_pages.substr(9920)},
        {"alt-c on page 3 of five pages ends pgdn there", five_pages,
         std::string("<C-PgDn><C-PgDn><A-c><PgUp><PgUp>") + repeat("<PgDn>", 4),
         five_pages.substr(0, 4000) + std::string(2000, '\0') + five_pages.substr(6000), 3, 1, 1,
         6000, "25,80", 1, BLUE_ROW},
        {"alt-b fills with 255", "abc", "<A-b>", std::string(2000, '\xff'), 1, 1, 1, 2000, "25,80",
         25, std::string(80, '^')},
        {"other keys are ignored", "abc", "<F1><Home><C-PgUp><A-x><dropped>", "abc", 1, 1, 1, 3,
         "1,1", 1, row_of("abc")},
    };
}

class EditingLoop : public EditorTest {};

// Each run ends when the scripted keys run out, which ends the program normally.
TEST_F(EditingLoop, KeysTurnAStartingFileIntoTheExpectedOne) {
    for (const LoopCase& entry : loop_cases()) {
        SCOPED_TRACE(entry.name);
        reset_program_state_with_screen();
        start_on_file("f", entry.file);
        type_keys(entry.keys);
        ProgramExit exit = run_until_exit([] { editing_loop(edit_state()); });
        EXPECT_EQ(exit.status, EXIT_AFTER_END);
        EXPECT_TRUE(read_file(dir / "f") == entry.expected_file) << "file differs";
        const EditState& state = edit_state();
        EXPECT_EQ(state.page, entry.page);
        EXPECT_EQ(state.cursor_row, entry.row);
        EXPECT_EQ(state.cursor_col, entry.col);
        EXPECT_EQ(state.known_length, entry.known_length);
        EXPECT_EQ(visible_cursor(), entry.cursor);
        EXPECT_EQ(picture_row(entry.shown_row), entry.shown);
    }
}

struct StillCase {
    const char* name;
    std::uint8_t scan;
    int row; // the editor's cursor before the key
    int col;
};

// Keys whose condition fails: neither a redraw (the stray cell survives) nor a cursor move.
const StillCase STILL_CASES[] = {
    {"pgup on page 1", SCAN_PGUP, 5, 5},
    {"pgdn on the last page", SCAN_PGDN, 5, 5},
    {"up on row 1", SCAN_UP, 1, 7},
    {"left on column 1", SCAN_LEFT, 7, 1},
    {"right on column 80", SCAN_RIGHT, 7, 80},
    {"down on row 25", SCAN_DOWN, 25, 7},
};

TEST_F(EditingLoop, KeysWhoseConditionFailsChangeNothing) {
    start_on_file("f", letters(2000));
    for (const StillCase& entry : STILL_CASES) {
        SCOPED_TRACE(entry.name);
        EditState& state = edit_state();
        state.cursor_row = entry.row;
        state.cursor_col = entry.col;
        place_cursor(3, 3, 1);
        store_cell(10, 10, '?', 7);
        std::string before = picture();
        dispatch_key(state, scan_key(entry.scan));
        EXPECT_EQ(picture(), before);
        EXPECT_EQ(visible_cursor(), "3,3");
        EXPECT_EQ(state.page, 1);
        EXPECT_EQ(state.cursor_row, entry.row);
        EXPECT_EQ(state.cursor_col, entry.col);
    }
}

TEST_F(EditingLoop, EndClosesTheFileClearsTheScreenAndEndsWithStatusZero) {
    start_on_file("f", letters(3000));
    type_keys("AB<C-PgDn>C<End>D");
    ProgramExit exit = run_until_exit([] { editing_loop(edit_state()); });
    EXPECT_EQ(exit.status, EXIT_AFTER_END);
    EXPECT_EQ(exit.code, 0);
    EXPECT_FALSE(channel_table().channels[EDIT_CHANNEL].has_value());
    EXPECT_EQ(read_file(dir / "f"), with(with(with(letters(3000), 0, 'A'), 1, 'B'), 2000, 'C'));
    std::string blank;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        blank += row_of("") + "\n";
    }
    EXPECT_EQ(picture(), blank);
    EXPECT_EQ(memory_host().keys.size(), 1u);
    EXPECT_EQ(memory_host().output, "");
}

// What another program did to the file is looked up once the frame is out, and a change goes
// out in a frame of its own before the wait.
TEST_F(EditingLoop, AChangeOnDiskIsToldInAFrameAfterTheKeysFrame) {
    struct Case {
        const char* what;
        std::uintmax_t length; // the file's length when the loop waits
        int presents;
    };
    for (const Case& c : {Case{"unchanged", 3000, 1}, Case{"cut by another program", 10, 2}}) {
        SCOPED_TRACE(c.what);
        start_on_file("f", letters(3000));
        std::filesystem::resize_file(dir / "f", c.length);
        const int presents = memory_host().presents;
        run_until_exit([] { editing_loop(edit_state()); });
        EXPECT_EQ(memory_host().presents - presents, c.presents);
        const std::string line =
            fitted_information_line(memory_host().last_presented, SCREEN_COLS).text;
        EXPECT_NE(line.find("length " + std::to_string(c.length)), std::string::npos) << line;
    }
}

TEST_F(EditingLoop, FailureEndsWithStatusOneAndKeepsEarlierBytes) {
    start_on_file("f", "....");
    type_keys("X<A-n>256<ret>Y");
    ProgramExit exit = run_until_exit([] { editing_loop(edit_state()); });
    EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
    EXPECT_EQ(exit.code, ERR_ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(read_file(dir / "f"), "X...");
    EXPECT_FALSE(channel_table().channels[EDIT_CHANNEL].has_value());
}

} // namespace
