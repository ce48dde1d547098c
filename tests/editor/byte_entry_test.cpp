// Byte entry: the byte written at the editor's cursor, its echo, the cursor moved on across
// rows and into the next page, and known_length left alone.
#include <gtest/gtest.h>

#include <string>

#include "editor/byte_entry.h"
#include "editor/edit_state.h"
#include "editor/page_view.h"
#include "system/failure.h"
#include "tests/editor/editor_fixture.h"

namespace {

class ByteEntry : public EditorTest {
  protected:
    // Puts the editor's cursor on (row, col) and enters one byte there.
    static void enter_at(int row, int col, char byte) {
        edit_state().cursor_row = row;
        edit_state().cursor_col = col;
        edit_state().key_buffer = std::string(1, byte);
        enter_byte(edit_state());
    }
};

TEST_F(ByteEntry, TypedKeyIsWrittenEchoedAndTheCursorMovesOn) {
    start_on_file("f", std::string(2000, '.'));
    enter_at(3, 10, 'A');
    // Row 3, column 10 is offset 2 * 80 + 9 = 169.
    EXPECT_EQ(read_file(dir / "f")[169], 'A');
    EXPECT_EQ(picture_row(3), std::string(9, '.') + "A" + std::string(70, '.'));
    EXPECT_EQ(cell_attribute(3, 10), 7);
    EXPECT_EQ(edit_state().cursor_row, 3);
    EXPECT_EQ(edit_state().cursor_col, 11);
    // An ordinary character moves only the editor's cursor. The visible one is moved by a marker,
    // as the next test shows.
    EXPECT_EQ(visible_cursor(), "1,1");
}

TEST_F(ByteEntry, MarkerInColumnEightyKeepsTheVisibleCursorThere) {
    start_on_file("f", std::string(2000, '.'));
    enter_at(5, 80, '\0');
    EXPECT_EQ(read_file(dir / "f")[399], '\0');
    EXPECT_EQ(picture_row(5).back(), '~');
    // A marker puts the visible cursor one cell further on, but not past column 80: here it stays
    // on 5,80 while the editor's cursor wraps to 6,1.
    EXPECT_EQ(visible_cursor(), "5,80");
    EXPECT_EQ(edit_state().cursor_row, 6);
    EXPECT_EQ(edit_state().cursor_col, 1);

    enter_at(6, 1, '\xff');
    EXPECT_EQ(picture_row(6).substr(0, 2), "^.");
    EXPECT_EQ(visible_cursor(), "6,2");
}

TEST_F(ByteEntry, LastCellOfThePageRunsIntoTheNextPage) {
    start_on_file("f", std::string(2000, '.') + "NEXT");
    enter_at(25, 80, 'Z');
    std::string bytes = read_file(dir / "f");
    // Row 25, column 80 is offset 24 * 80 + 79 = 1999, the last of page 1. The next page is drawn
    // at once, so its first row shows the bytes that follow.
    EXPECT_EQ(bytes[1999], 'Z');
    EXPECT_EQ(edit_state().page, 2);
    EXPECT_EQ(edit_state().cursor_row, 1);
    EXPECT_EQ(edit_state().cursor_col, 1);
    EXPECT_EQ(picture_row(1), row_of("NEXT"));
    EXPECT_EQ(edit_state().key_buffer.size(), 1u);
}

TEST_F(ByteEntry, ControlKeysAreWrittenAsTheirCodes) {
    start_on_file("f", "abcd");
    for (char code : {'\r', '\b', '\t', '\x1b'}) {
        // Each code goes where the one before left the editor's cursor, so the four overwrite the
        // four letters in turn.
        enter_at(edit_state().cursor_row, edit_state().cursor_col, code);
    }
    EXPECT_EQ(read_file(dir / "f"), "\r\b\t\x1b");
    EXPECT_EQ(screen_row(1).substr(0, 4), "\r\b\t\x1b");
    // The codes become cells like other bytes; none is carried out as a return, backspace or tab,
    // which would move the console's cursor.
    EXPECT_EQ(console().cursor_row, 1);
    EXPECT_EQ(console().cursor_col, 1);
}

TEST_F(ByteEntry, WritingPastTheEndLeavesKnownLength) {
    start_on_file("f", letters(100));
    enter_at(2, 70, 'Q');
    EXPECT_EQ(read_file(dir / "f").size(), 150u);
    EXPECT_EQ(edit_state().known_length, 100);
    show_page(edit_state(), edit_state().key_buffer);
    EXPECT_EQ(picture_row(2), row_of(letters(100).substr(80)));
}

TEST_F(ByteEntry, TypingIntoANewFileReplacesBlueMarkers) {
    start_on_file("f", "");
    enter_at(1, 1, 'H');
    enter_at(1, 2, 'I');
    EXPECT_EQ(read_file(dir / "f"), "HI");
    EXPECT_EQ(picture_row(1), "HI" + std::string(78, '~'));
    EXPECT_EQ(edit_state().known_length, 0);
}

// With the file size limited to 1600 bytes, writing position 1601 (row 21, column 1) fails
// as a full medium does; the report goes below the visible cursor on (1, 1).
TEST_F(ByteEntry, FailedWriteShowsNothingAndKeepsTheCursor) {
    start_on_file("f", std::string(1600, '.'));
    ProgramExit exit = run_with_file_size_limit(1600, [] { enter_at(21, 1, 'W'); });
    EXPECT_EQ(exit.code, ERR_DISK_FULL);
    EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
    EXPECT_EQ(picture_row(20), std::string(80, '.'));
    EXPECT_EQ(picture_row(21), row_of(""));
    // The write comes before the echo and the cursor move, so a failed write leaves the cell, the
    // cursor and the file as they were.
    EXPECT_EQ(edit_state().cursor_row, 21);
    EXPECT_EQ(edit_state().cursor_col, 1);
    EXPECT_EQ(read_file(dir / "f"), std::string(1600, '.'));
}

} // namespace
