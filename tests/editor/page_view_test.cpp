// The page view: bytes to cells, markers and their colours, the stop after known_length, the
// visible cursor left after the last marker, and positions beyond the 32-bit range.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/editing_loop.h"
#include "editor/page_view.h"
#include "system/channel.h"
#include "system/failure.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/file_host_stand_ins.h"

namespace {

class PageView : public EditorTest {};

const std::string BLUE_ROW(80, '~');

TEST_F(PageView, ZeroFortyEightAndTwoFiftyFiveDifferOnlyInColour) {
    open_edit_file("f", std::string("\0"
                                    "0\xff"
                                    "A",
                                    4));
    show_page(edit_state(), edit_state().key_buffer);
    EXPECT_EQ(picture_row(1), row_of("~0^A"));
    EXPECT_EQ(cell_attribute(1, 1), 1);
    EXPECT_EQ(cell_attribute(1, 2), 7);
    EXPECT_EQ(cell_attribute(1, 3), 2);
    EXPECT_EQ(screen_row(1).substr(0, 4), "000A");
    EXPECT_EQ(visible_cursor(), "1,4");
    EXPECT_EQ(console().attribute, 7);
}

// Markers in every column of a row, alone and side by side, at the ends of rows and of the
// words the view searches eight bytes at a time, and a last row that stops in a word's
// middle: each cell holds what its byte alone would give.
TEST_F(PageView, EachCellShowsItsOwnByteWhereverTheMarkersFall) {
    std::string bytes;
    unsigned seed = 12345;
    for (int index = 0; index < PAGE_BYTES; ++index) {
        seed = seed * 1103515245 + 12345;
        const unsigned pick = (seed >> 16) % 8;
        bytes += pick == 0 ? '\0' : pick == 1 ? '\xff' : static_cast<char>(1 + (seed >> 20) % 254);
    }
    open_edit_file("f", bytes);
    edit_state().known_length = 1995; // row 25 stops at column 75
    show_page(edit_state(), edit_state().key_buffer);
    int last_marker = -1;
    for (int index = 0; index < PAGE_BYTES; ++index) {
        const int row = index / SCREEN_COLS + 1;
        const int col = index % SCREEN_COLS + 1;
        const auto byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(index)]);
        SCOPED_TRACE(testing::Message() << "row " << row << " col " << col);
        const char shown = screen_row(row)[static_cast<std::size_t>(col - 1)];
        if (index >= 1995) {
            EXPECT_EQ(shown, ' ');
            continue;
        }
        if (byte == 0 || byte == 255) {
            last_marker = index;
        }
        EXPECT_EQ(static_cast<unsigned char>(shown), byte == 0 || byte == 255 ? '0' : byte);
        EXPECT_EQ(cell_attribute(row, col), byte == 0 ? 1 : byte == 255 ? 2 : 7);
    }
    ASSERT_GE(last_marker, 0);
    // The cursor stands right of the last marker (shown on column 80 after one there).
    EXPECT_EQ(visible_cursor(),
              std::to_string(last_marker / SCREEN_COLS + 1) + "," +
                  std::to_string(std::min(last_marker % SCREEN_COLS + 2, SCREEN_COLS)));
}

TEST_F(PageView, ControlCodesShowAsGlyphsWithoutMovingAnything) {
    open_edit_file("f", std::string("\x07\x0a\x0d\x08"
                                    "B",
                                    5));
    show_page(edit_state(), edit_state().key_buffer);
    EXPECT_EQ(screen_row(1).substr(0, 5), std::string("\x07\x0a\x0d\x08"
                                                      "B",
                                                      5));
    EXPECT_EQ(console().cursor_row, 1);
    EXPECT_EQ(console().cursor_col, 1);
    EXPECT_EQ(memory_host().output, "");
}

TEST_F(PageView, StopsAfterTheCellOfKnownLength) {
    open_edit_file("f", letters(5000));
    edit_state().known_length = 2500;
    edit_state().page = 2;
    show_page(edit_state(), edit_state().key_buffer);
    std::string shown = letters(2500).substr(2000);
    // Position 2500 is row 7, column 20; every later cell stays blank.
    EXPECT_EQ(picture_row(7), row_of(shown.substr(480, 20)));
    EXPECT_EQ(picture_row(1), shown.substr(0, 80));
    EXPECT_EQ(picture_row(8), row_of(""));
    EXPECT_EQ(picture_row(25), row_of(""));
    EXPECT_EQ(visible_cursor(), "off");
}

TEST_F(PageView, BytesBeyondKnownLengthStayBlank) {
    open_edit_file("f", letters(100));
    edit_state().known_length = 50;
    show_page(edit_state(), edit_state().key_buffer);
    EXPECT_EQ(picture_row(1), row_of(letters(50)));
}

struct WholePageCase {
    const char* name;
    std::size_t file_length;
    std::int64_t known_length;
    std::int64_t page;
    char every_cell; // the picture character of all 2000 cells
    const char* cursor;
};

// Pages wholly before or after known_length are drawn in full: the stop tests equality only.
const WholePageCase WHOLE_PAGE_CASES[] = {
    {"new empty file", 0, 0, 1, '~', "25,80"},
    {"page after the end", 100, 100, 3, '~', "25,80"},
    {"known length ends the page before", 2000, 2000, 2, '~', "25,80"},
    {"known length ends this page", 4000, 4000, 2, 'X', "off"},
    {"page before known length", 6000, 6000, 2, 'X', "off"},
};

TEST_F(PageView, PagesWithoutAStopAreDrawnInFull) {
    for (const WholePageCase& entry : WHOLE_PAGE_CASES) {
        SCOPED_TRACE(entry.name);
        reset_program_state_with_screen();
        open_edit_file(entry.name, std::string(entry.file_length, 'X'));
        edit_state().known_length = entry.known_length;
        edit_state().page = entry.page;
        show_page(edit_state(), edit_state().key_buffer);
        std::string expected;
        for (int row = 1; row <= SCREEN_ROWS; ++row) {
            expected += std::string(80, entry.every_cell) + "\n";
        }
        EXPECT_EQ(picture(), expected);
        EXPECT_EQ(visible_cursor(), entry.cursor);
    }
}

struct CursorCase {
    const char* name;
    int marker_row; // the last zero byte of the page; 0 for none
    int marker_col;
    const char* cursor;
};

const CursorCase CURSOR_CASES[] = {
    {"no marker", 0, 0, "1,1"},
    {"marker in the middle", 10, 5, "10,6"},
    {"marker in column 80", 3, 80, "3,80"},
    {"marker in the last cell", 25, 80, "25,80"},
};

// After restart_page the visible cursor stands on (1, 1) before the view begins.
TEST_F(PageView, VisibleCursorEndsRightOfTheLastMarker) {
    for (const CursorCase& entry : CURSOR_CASES) {
        SCOPED_TRACE(entry.name);
        reset_program_state_with_screen();
        std::string bytes = letters(2000);
        bytes[0] = '\xff'; // an earlier marker, so that only the last one counts
        if (entry.marker_row > 0) {
            bytes[static_cast<std::size_t>((entry.marker_row - 1) * 80 + entry.marker_col - 1)] =
                '\0';
        } else {
            bytes[0] = 'A';
        }
        start_on_file(entry.name, bytes);
        EXPECT_EQ(visible_cursor(), entry.cursor);
        EXPECT_EQ(edit_state().cursor_row, 1);
        EXPECT_EQ(edit_state().cursor_col, 1);
    }
}

// A cell-by-cell view leaves in key_buffer what the read for the last cell gave, with the
// buffer's own length; the page view keeps that so the later key tests see the same length.
TEST_F(PageView, KeyBufferKeepsItsLengthAndHoldsTheLastCellsBytes) {
    open_edit_file("f", "ABCDEFGH");
    edit_state().known_length = 2;
    edit_state().key_buffer = std::string("xyz");
    show_page(edit_state(), edit_state().key_buffer);
    EXPECT_EQ(edit_state().key_buffer, "BCD");
    EXPECT_EQ(picture_row(1), row_of("AB"));

    edit_state().known_length = 7;
    show_page(edit_state(), edit_state().key_buffer);
    EXPECT_EQ(edit_state().key_buffer, std::string("GH\0", 3));
    EXPECT_EQ(picture_row(1), row_of("ABCDEFG"));

    edit_state().key_buffer = std::string{'\0', static_cast<char>(SCAN_PGDN)};
    edit_state().known_length = 0;
    show_page(edit_state(), edit_state().key_buffer);
    EXPECT_EQ(edit_state().key_buffer, std::string(2, '\0'));
}

TEST_F(PageView, EachViewReadsTheFileAfresh) {
    open_edit_file("f", "ABC");
    show_page(edit_state(), edit_state().key_buffer);
    write_file(dir / "f", "XYZ");
    show_page(edit_state(), edit_state().key_buffer);
    EXPECT_EQ(picture_row(1), row_of("XYZ"));
}

// A file one byte longer than 16,777,216: exact lengths show its last byte, at position
// 16,777,217 on page 8389, row 16, column 17.
// A file system that gives fewer bytes than asked at each read: the page, the line's byte and a
// find see the file's bytes all the same.
TEST_F(PageView, ReadsThatGiveFewerBytesShowTheWholePage) {
    std::string file = letters(4500);
    file.replace(3900, 6, "NEEDLE");
    open_edit_file("SHORT.BIN", file);
    const ShortReads reads(3);
    show_page(edit_state(), edit_state().key_buffer);
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        EXPECT_EQ(picture_row(row), file.substr(static_cast<std::size_t>(row - 1) * 80, 80)) << row;
    }
    type_keys("<PgDn><Down><A-f>NEEDLE<ret>");
    run_until_exit([] { editing_loop(edit_state()); });
    const EditState& state = edit_state();
    EXPECT_EQ(state.line_message, "");
    EXPECT_EQ(page_position(state.page, state.cursor_row, state.cursor_col), 3901);
    EXPECT_EQ(shown_information_text(state).substr(0, 61),
              "offset 0xF3C = 3900  page 2 row 24 col 61  byte 78 = 0x4E 'N'");
}

TEST_F(PageView, FileLongerThanSingleFloatPrecisionShowsItsLastByte) {
    const std::int64_t length = 16777217;
    int handle = ::open((dir / "big").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(::pwrite(handle, "Z", 1, length - 1), 1);
    ::close(handle);
    EditState& state = edit_state();
    state.key_buffer = std::string(1, 'k');
    open_binary("big", EDIT_CHANNEL);
    state.known_length = file_length(EDIT_CHANNEL);
    ASSERT_EQ(state.known_length, length);
    state.page = 8388;
    dispatch_key(state, scan_key(SCAN_PGDN));
    EXPECT_EQ(state.page, 8389);
    EXPECT_EQ(picture_row(15), BLUE_ROW);
    EXPECT_EQ(picture_row(16), std::string(16, '~') + row_of("Z").substr(0, 64));
    EXPECT_EQ(picture_row(17), row_of(""));
    EXPECT_EQ(visible_cursor(), "16,17");
}

// Page 1,073,742 holds positions 2,147,482,001 to 2,147,484,000: the cells up to the last
// 32-bit position (row 21, column 47) are drawn, then the next one ends the program.
TEST_F(PageView, PositionBeyondThirtyTwoBitsEndsWithOverflow) {
    open_edit_file("f", "");
    edit_state().page = 1073742;
    ProgramExit exit = run_until_exit([] { show_page(edit_state(), edit_state().key_buffer); });
    EXPECT_EQ(exit.code, ERR_OVERFLOW);
    EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
    EXPECT_EQ(picture_row(20), BLUE_ROW);
    EXPECT_EQ(picture_row(21).substr(0, 47), std::string(47, '~'));

    reset_program_state_with_screen();
    open_edit_file("g", "");
    edit_state().page = 1073743;
    exit = run_until_exit([] { show_page(edit_state(), edit_state().key_buffer); });
    EXPECT_EQ(exit.code, ERR_OVERFLOW);
    EXPECT_EQ(picture_row(1).substr(0, 1), " ");
}

} // namespace
