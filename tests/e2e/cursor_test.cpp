// The visible cursor: the page view leaves it one cell right of the last marker it drew (on
// the marker in column 80, at row 1, column 1 when there is none); a cursor key puts it on the
// editor's cursor; typing ordinary bytes leaves it where it was. The cursor keys stop at the
// screen's edges and never change the page.
#include <gtest/gtest.h>

#include "tests/e2e/expectations.h"

namespace {

// A page of the test file and the cell of its last marker (row 0: the page has none).
struct MarkerPage {
    long page;
    Position last_marker;
    Position visible;
};

const MarkerPage MARKER_PAGES[] = {
    {1, {10, 5}, {10, 6}},
    {2, {3, 80}, {3, 80}},
    {3, {0, 0}, {1, 1}},
    {4, {25, 80}, {25, 80}},
};

// A plain file of five pages with a few markers: some early on each page and the last one
// where the table says.
std::string marker_file() {
    std::string file = plain_pattern(5 * PAGE_CELLS);
    for (const MarkerPage& page : MARKER_PAGES) {
        if (page.last_marker.row == 0) {
            continue;
        }
        file[static_cast<std::size_t>(page_position(page.page, 1, 3) - 1)] = '\xff';
        file[static_cast<std::size_t>(page_position(page.page, 2, 70) - 1)] = '\0';
        long last = page_position(page.page, page.last_marker.row, page.last_marker.col);
        file[static_cast<std::size_t>(last - 1)] = page.page % 2 == 0 ? '\0' : '\xff';
    }
    return file;
}

} // namespace

TEST(VisibleCursor, StandsBesideTheLastMarkerOfEachPage) {
    std::string file = marker_file();
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "MARKS.BIN", file));
    for (const MarkerPage& page : MARKER_PAGES) {
        SCOPED_TRACE("page " + std::to_string(page.page));
        if (page.page > 1) {
            send_keys(session, {"PageDown"});
        }
        EXPECT_TRUE(screen_shows(session, expected_page(file, page.page, 5 * PAGE_CELLS)));
        EXPECT_TRUE(cursor_shown_at(session, page.visible.row, page.visible.col));
    }
}

TEST(VisibleCursor, FollowsTheCursorKeysButNotTyping) {
    std::string file = marker_file();
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "MARKS.BIN", file));
    ASSERT_TRUE(cursor_shown_at(session, 10, 6));

    // Down puts the visible cursor on the editor's cursor; typing leaves it there.
    send_keys(session, {"Down"});
    EXPECT_TRUE(cursor_shown_at(session, 2, 1));
    send_text(session, "abc");
    file.replace(80, 3, "abc");
    EXPECT_TRUE(file_holds(session.work / "MARKS.BIN", file));
    EXPECT_TRUE(cursor_shown_at(session, 2, 1));

    // Right stops at column 80, where typing then runs over into the next row.
    send_repeated(session, "Right", 85);
    EXPECT_TRUE(cursor_shown_at(session, 2, 80));
    send_text(session, "x");
    file[159] = 'x';
    EXPECT_TRUE(file_holds(session.work / "MARKS.BIN", file));
    EXPECT_TRUE(cursor_shown_at(session, 2, 80));

    // Up and Left stop at row 1 and column 1; Down stops at row 25 on the same page.
    send_repeated(session, "Up", 5);
    send_repeated(session, "Left", 3);
    EXPECT_TRUE(cursor_shown_at(session, 1, 1));
    send_text(session, "y");
    send_repeated(session, "Down", 30);
    EXPECT_TRUE(cursor_shown_at(session, 25, 2));
    send_text(session, "z");
    file[0] = 'y';
    file[static_cast<std::size_t>(page_position(1, 25, 2) - 1)] = 'z';
    EXPECT_TRUE(file_holds(session.work / "MARKS.BIN", file));
    ExpectedScreen screen = expected_page(file, 1, 5 * PAGE_CELLS);
    EXPECT_TRUE(screen_shows(session, screen));
}
