// The teletype writer that reports and the command interpreter's output go through: CR, LF,
// the scroll of all 25 rows at the bottom, the run from column 80 to the next row, and the
// line end that brings interpreter output back into the text window.
#include <string>

#include "tests/console/screen_fixture.h"

namespace {

// Scrolled once as a whole: every row moved up, row 25 blank.
const std::string ALL_SCROLLED = "BCDEFGHIJKLMNOPQRSTUVWXY ";

// The pattern with the first cell of one row changed.
std::string pattern_with(int row, char first) {
    std::string signature = PATTERN;
    signature[static_cast<std::size_t>(row - 1)] = first;
    return signature;
}

struct TeletypeCase {
    const char* name;
    int row;
    int col;
    bool pending_wrap; // a character is printed at (row, col) first, leaving column 81
    std::string text;
    std::string signature;
    int end_row;
    int end_col;
    int text_row;
    int text_col;
    std::string expected;
};

const TeletypeCase TELETYPE_CASES[] = {
    {"CR goes to column 1 of the same row", 5, 10, false, "ab\rc", pattern_with(5, 'c'), 5, 2, 5, 1,
     "cEE"},
    {"LF goes one row down in the same column", 5, 10, false, "\nz", PATTERN, 6, 11, 6, 10, "zF"},
    {"LF on row 25 scrolls all 25 rows", 25, 3, false, "\n", ALL_SCROLLED, 25, 3, 24, 1, "YYY"},
    {"CR LF on row 25 starts a blank bottom row", 25, 3, false, "\r\nmsg",
     "BCDEFGHIJKLMNOPQRSTUVWXYm", 25, 4, 25, 1, "msg "},
    {"a byte in column 80 runs on to the next row", 7, 80, false, "xy", pattern_with(8, 'y'), 8, 2,
     7, 80, "x"},
    {"a byte in the last cell scrolls the whole screen", 25, 80, false, "x", ALL_SCROLLED, 25, 1,
     24, 80, "x"},
    {"a report after a pending wrap starts on the row below", 3, 80, true, "\r\nE",
     pattern_with(4, 'E'), 4, 2, 4, 1, "ED"},
    {"a byte after a pending wrap goes to the next row", 3, 80, true, "z", pattern_with(4, 'z'), 4,
     2, 4, 1, "zD"},
    {"codes below 32 other than CR, LF and BEL are stored", 9, 1, false, "\x01\x1b",
     pattern_with(9, '\x01'), 9, 3, 9, 1, "\x01\x1bI"},
};

} // namespace

TEST_F(ConsoleTest, TeletypeWritesAtTheTextCursor) {
    for (const TeletypeCase& c : TELETYPE_CASES) {
        SCOPED_TRACE(c.name);
        set_up_pattern_screen();
        place_cursor(c.row, c.col, 1);
        if (c.pending_wrap) {
            print_text("p");
        }
        teletype_write(c.text);
        EXPECT_EQ(screen_signature(), c.signature);
        EXPECT_EQ(console().cursor_row, c.end_row);
        EXPECT_EQ(console().cursor_col, c.end_col);
        EXPECT_EQ(row_text(c.text_row, c.text_col, c.expected.size()), c.expected);
    }
}

TEST_F(ConsoleTest, TeletypeUsesTheCurrentAttributeAndRingsTheBell) {
    place_cursor(2, 2, 0);
    set_colour(2, 0);
    teletype_write("q\a");
    EXPECT_EQ(cell_attribute(2, 2), 2);
    EXPECT_EQ(row_text(2, 2, 2), "qB");
    EXPECT_EQ(console().bells, 1);
}

TEST_F(ConsoleTest, CommandOutputEndingOnRow25IsBroughtBackIntoTheTextWindow) {
    place_cursor(25, 1, 1);
    teletype_write("1 file(s) copied");
    finish_command_output();
    EXPECT_EQ(console().cursor_row, 24);
    EXPECT_EQ(console().cursor_col, 1);
    EXPECT_EQ(screen_signature(), "BCDEFGHIJKLMNOPQRSTUVWX 1");

    set_up_pattern_screen();
    place_cursor(10, 1, 1);
    teletype_write("1 file(s) copied\r\n");
    finish_command_output();
    EXPECT_EQ(console().cursor_row, 11);
    EXPECT_EQ(screen_signature(), "ABCDEFGHI1KLMNOPQRSTUVWXY");
}
