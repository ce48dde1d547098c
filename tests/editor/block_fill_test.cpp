// Block fill: every position of the current page written with the fill byte, every cell
// marked, known_length set to the page's end, and a failing write stopping it midway.
#include <gtest/gtest.h>

#include <string>

#include "editor/block_fill.h"
#include "editor/edit_state.h"
#include "editor/editing_loop.h"
#include "editor/page_view.h"
#include "system/failure.h"
#include "tests/editor/editor_fixture.h"

namespace {

class BlockFill : public EditorTest {};

// Builds the same layout that picture() is compared with: 25 rows of 80 equal cells, each row
// ended by a line break, the last one too.
std::string whole_screen(char cell) {
    std::string text;
    for (int row = 1; row <= 25; ++row) {
        text += std::string(80, cell) + "\n";
    }
    return text;
}

TEST_F(BlockFill, ZeroFillOnPageOneOfALongerFileLowersKnownLength) {
    std::string bytes = letters(10000);
    start_on_file("f", bytes);
    edit_state().cursor_row = 4;
    edit_state().cursor_col = 9;
    fill_page(edit_state(), 0);
    std::string after = read_file(dir / "f");
    EXPECT_EQ(after.substr(0, 2000), std::string(2000, '\0'));
    EXPECT_EQ(after.substr(2000), bytes.substr(2000));
    EXPECT_EQ(edit_state().known_length, 2000);
    EXPECT_EQ(picture(), whole_screen('~'));
    EXPECT_EQ(visible_cursor(), "25,80");
    EXPECT_EQ(edit_state().cursor_row, 4);
    EXPECT_EQ(edit_state().cursor_col, 9);
    EXPECT_EQ(edit_state().page, 1);
    EXPECT_EQ(edit_state().key_buffer, std::string(1, '\0'));
}

TEST_F(BlockFill, FullFillOnPageThreeOfAnEmptyFileLengthensIt) {
    open_edit_file("f", "");
    edit_state().page = 3;
    restart_page(edit_state(), edit_state().key_buffer);
    fill_page(edit_state(), 255);
    std::string after = read_file(dir / "f");
    ASSERT_EQ(after.size(), 6000u);
    EXPECT_EQ(after.substr(4000), std::string(2000, '\xff'));
    EXPECT_EQ(edit_state().known_length, 6000);
    EXPECT_EQ(picture(), whole_screen('^'));
    EXPECT_EQ(edit_state().key_buffer, "\xff");
}

TEST_F(BlockFill, FillOfAZeroPageStillSetsKnownLength) {
    start_on_file("f", std::string(3000, '\0'));
    fill_page(edit_state(), 0);
    EXPECT_EQ(read_file(dir / "f"), std::string(3000, '\0'));
    EXPECT_EQ(edit_state().known_length, 2000);
    EXPECT_EQ(picture(), whole_screen('~'));
}

TEST_F(BlockFill, FillOnThePageOfTheEndMakesTheWholePageShown) {
    open_edit_file("f", letters(2500));
    edit_state().page = 2;
    restart_page(edit_state(), edit_state().key_buffer);
    EXPECT_EQ(picture_row(8), row_of(""));
    fill_page(edit_state(), 255);
    EXPECT_EQ(picture_row(8), std::string(80, '^'));
    show_page(edit_state(), edit_state().key_buffer);
    EXPECT_EQ(picture(), whole_screen('^'));
}

// With the file size limited to 3000 bytes, the fill of page 2 writes positions 2001 to
// 3000, marks their 1000 cells (up to row 13, column 40) and fails at position 3001.
TEST_F(BlockFill, ShortWriteStopsAfterTheLastWrittenPosition) {
    open_edit_file("f", "");
    edit_state().page = 2;
    restart_page(edit_state(), edit_state().key_buffer);
    ProgramExit exit = run_with_file_size_limit(3000, [] { fill_page(edit_state(), 255); });
    EXPECT_EQ(exit.code, ERR_DISK_FULL);
    EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
    std::string after = read_file(dir / "f");
    ASSERT_EQ(after.size(), 3000u);
    EXPECT_EQ(after.substr(2000), std::string(1000, '\xff'));
    EXPECT_EQ(picture_row(12), std::string(80, '^'));
    EXPECT_EQ(picture_row(13), std::string(40, '^') + std::string(40, '~'));
    EXPECT_EQ(edit_state().known_length, 0);
}

} // namespace
