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
#include "editor/editing_loop.h"
#include "system/channel.h"
#include "system/failure.h"
#include "tests/editor/editor_fixture.h"

namespace {

// One row of the table. The files are std::string because several hold zero bytes, at which a C
// string would end. row and col are the editor's cursor, which may differ from the visible one in
// cursor.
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

// Takes the string by value, so the caller's copy stays as it was and calls can be nested to
// change several bytes. The index must lie inside the string, as operator[] does not check it.
std::string with(std::string bytes, std::size_t index, char byte) {
    bytes[index] = byte;
    return bytes;
}

// How a row looks when its bytes are zero, or when the file is empty. On a page that the known end
// falls inside, the cells past that end are blank instead, which row_of gives.
const std::string BLUE_ROW(80, '~');
// From the start on 1,1 this leads to row 4, column 9, which is offset 3 * 80 + 8 = 248, the index
// where the Alt-C case expects its Q.
const std::string TO_ROW_4_COL_9 = repeat("<Down>", 3) + repeat("<Right>", 8);
// Leads from 1,1 to 25,80, offset 1999, so the next byte typed goes in the last cell of page 1 and
// a second one at offset 2000.
const std::string TO_LAST_CELL = repeat("<Down>", 24) + repeat("<Right>", 79);

std::vector<LoopCase> loop_cases() {
    std::string page = letters(2000);
    std::string two_pages = letters(4000);
    std::string five_pages = letters(10000);
    std::string with_zero = with(two_pages, 2000 + 3 * 80 + 9, '\0');
    return {
        {.name = "typing overwrites in place",
         .file = "abcdef",
         .keys = "XY",
         .expected_file = "XYcdef",
         .page = 1,
         .row = 1,
         .col = 3,
         .known_length = 6,
         .cursor = "1,1",
         .shown_row = 1,
         .shown = row_of("XYcdef")},
        {.name = "cursor keys move both cursors, typing only the editor's",
         .file = letters(200),
         .keys = "<Down><Right>Z",
         .expected_file = with(letters(200), 81, 'Z'),
         .page = 1,
         .row = 2,
         .col = 3,
         .known_length = 200,
         .cursor = "2,2",
         .shown_row = 2,
         .shown = with(letters(200).substr(80, 80), 1, 'Z')},
        {.name = "cursor keys stop at the edges",
         .file = page,
         .keys = std::string("<Up><Left>") + repeat("<Down>", 25) + repeat("<Right>", 80),
         .expected_file = page,
         .page = 1,
         .row = 25,
         .col = 80,
         .known_length = 2000,
         .cursor = "25,80",
         .shown_row = 25,
         .shown = page.substr(1920)},
        {.name = "right stops at column 80, typing runs on to the next row",
         .file = page,
         .keys = repeat("<Right>", 80) + "Q",
         .expected_file = with(page, 79, 'Q'),
         .page = 1,
         .row = 2,
         .col = 1,
         .known_length = 2000,
         .cursor = "1,80",
         .shown_row = 1,
         .shown = with(page.substr(0, 80), 79, 'Q')},
        {.name = "typing in the last cell shows the next page",
         .file = letters(2100),
         .keys = TO_LAST_CELL + "XY",
         .expected_file = with(with(letters(2100), 1999, 'X'), 2000, 'Y'),
         .page = 2,
         .row = 1,
         .col = 2,
         .known_length = 2100,
         .cursor = "1,1",
         .shown_row = 1,
         .shown = std::string("Y") + letters(2100).substr(2001, 79)},
        {.name = "pgdn with 4000 bytes reaches page 2 only",
         .file = two_pages,
         .keys = "<PgDn><PgDn>",
         .expected_file = two_pages,
         .page = 2,
         .row = 1,
         .col = 1,
         .known_length = 4000,
         .cursor = "1,1",
         .shown_row = 25,
         .shown = two_pages.substr(3920)},
        {.name = "pgdn with 4001 bytes reaches page 3",
         .file = letters(4001),
         .keys = "<PgDn><PgDn><PgDn>",
         .expected_file = letters(4001),
         .page = 3,
         .row = 1,
         .col = 1,
         .known_length = 4001,
         .cursor = "1,1",
         .shown_row = 1,
         .shown = row_of(letters(4001).substr(4000))},
        {.name = "pgdn with 2000 bytes stays on page 1",
         .file = page,
         .keys = "<Right><PgDn>",
         .expected_file = page,
         .page = 1,
         .row = 1,
         .col = 2,
         .known_length = 2000,
         .cursor = "1,2",
         .shown_row = 1,
         .shown = page.substr(0, 80)},
        {.name = "pgdn in an empty file does nothing",
         .file = "",
         .keys = "<PgDn>",
         .expected_file = "",
         .page = 1,
         .row = 1,
         .col = 1,
         .known_length = 0,
         .cursor = "25,80",
         .shown_row = 1,
         .shown = BLUE_ROW},
        {.name = "ctrl-pgdn goes past the end",
         .file = "",
         .keys = "<C-PgDn><C-PgDn>",
         .expected_file = "",
         .page = 3,
         .row = 1,
         .col = 1,
         .known_length = 0,
         .cursor = "25,80",
         .shown_row = 25,
         .shown = BLUE_ROW},
        {.name = "pgup goes back one page",
         .file = letters(6000),
         .keys = "<PgDn><PgDn><PgUp>",
         .expected_file = letters(6000),
         .page = 2,
         .row = 1,
         .col = 1,
         .known_length = 6000,
         .cursor = "1,1",
         .shown_row = 1,
         .shown = letters(6000).substr(2000, 80)},
        {.name = "after a page change the visible cursor follows the last marker",
         .file = with_zero,
         .keys = "<PgDn>Q",
         .expected_file = with(with_zero, 2000, 'Q'),
         .page = 2,
         .row = 1,
         .col = 2,
         .known_length = 4000,
         .cursor = "4,11",
         .shown_row = 4,
         .shown = with(with_zero.substr(2240, 80), 9, '~')},
        {.name = "alt-n 6 5 enter writes like typing A",
         .file = "....",
         .keys = "<A-n>65<ret>",
         .expected_file = "A...",
         .page = 1,
         .row = 1,
         .col = 2,
         .known_length = 4,
         .cursor = "1,1",
         .shown_row = 1,
         .shown = row_of("A...")},
        {.name = "alt-n enter at once writes a zero byte",
         .file = "....",
         .keys = "<A-n><ret>",
         .expected_file = std::string("\0...", 4),
         .page = 1,
         .row = 1,
         .col = 2,
         .known_length = 4,
         .cursor = "1,2",
         .shown_row = 1,
         .shown = row_of("~...")},
        {.name = "alt-n keeps the last three characters",
         .file = "....",
         .keys = "<A-n>0066<ret>",
         .expected_file = "B...",
         .page = 1,
         .row = 1,
         .col = 2,
         .known_length = 4,
         .cursor = "1,1",
         .shown_row = 1,
         .shown = row_of("B...")},
        {.name = "an arrow key inside alt-n stops the number",
         .file = "....",
         .keys = "<A-n>6<Right>5<ret>",
         .expected_file = std::string("\x06...", 4),
         .page = 1,
         .row = 1,
         .col = 2,
         .known_length = 4,
         .cursor = "1,1",
         .shown_row = 1,
         .shown = row_of("\x06...")},
        {.name = "alt-c marks the page, typing goes on at the editor's cursor",
         .file = page,
         .keys = TO_ROW_4_COL_9 + "<A-c>Q",
         .expected_file = with(std::string(2000, '\0'), 248, 'Q'),
         .page = 1,
         .row = 4,
         .col = 10,
         .known_length = 2000,
         .cursor = "25,80",
         .shown_row = 4,
         .shown = repeat("~", 8) + "Q" + repeat("~", 71)},
        {.name = "alt-c lowers known length so pgdn stays",
         .file = five_pages,
         .keys = "<A-c><PgDn>",
         .expected_file = std::string(2000, '\0') + five_pages.substr(2000),
         .page = 1,
         .row = 1,
         .col = 1,
         .known_length = 2000,
         .cursor = "25,80",
         .shown_row = 1,
         .shown = BLUE_ROW},
        {.name = "after alt-c ctrl-pgdn still draws the later pages in full",
         .file = five_pages,
         .keys = std::string("<A-c>") + repeat("<C-PgDn>", 4),
         .expected_file = std::string(2000, '\0') + five_pages.substr(2000),
         .page = 5,
         .row = 1,
         .col = 1,
         .known_length = 2000,
         .cursor = "1,1",
         .shown_row = 25,
         .shown = five_pages.substr(9920)},
        {.name = "alt-c on page 3 of five pages ends pgdn there",
         .file = five_pages,
         .keys = std::string("<C-PgDn><C-PgDn><A-c><PgUp><PgUp>") + repeat("<PgDn>", 4),
         .expected_file =
             five_pages.substr(0, 4000) + std::string(2000, '\0') + five_pages.substr(6000),
         .page = 3,
         .row = 1,
         .col = 1,
         .known_length = 6000,
         .cursor = "25,80",
         .shown_row = 1,
         .shown = BLUE_ROW},
        {.name = "alt-b fills with 255",
         .file = "abc",
         .keys = "<A-b>",
         .expected_file = std::string(2000, '\xff'),
         .page = 1,
         .row = 1,
         .col = 1,
         .known_length = 2000,
         .cursor = "25,80",
         .shown_row = 25,
         .shown = std::string(80, '^')},
        {.name = "other keys are ignored",
         .file = "abc",
         .keys = "<F1><Home><C-PgUp><A-x><dropped>",
         .expected_file = "abc",
         .page = 1,
         .row = 1,
         .col = 1,
         .known_length = 3,
         .cursor = "1,1",
         .shown_row = 1,
         .shown = row_of("abc")},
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
