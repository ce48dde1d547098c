// Block fill: Alt-C fills the current page with byte 0 and Alt-B with byte 255, in the file
// and as 2000 markers on the screen, and sets the known length to the end of the page, which
// then decides where PgDn stops and where the page view ends.
//
// After a fill the visible cursor stands on row 25, column 80 while the editor's cursor has
// not moved, so the next typed byte lands where the cursor was before the fill.
#include <gtest/gtest.h>

#include "tests/e2e/expectations.h"

namespace {

// The file with a byte run put in at a 1-based position, lengthened with zeros as needed.
std::string with_bytes(std::string file, long position, const std::string& bytes) {
    std::size_t end = static_cast<std::size_t>(position - 1) + bytes.size();
    if (file.size() < end) {
        file.resize(end, '\0');
    }
    file.replace(static_cast<std::size_t>(position - 1), bytes.size(), bytes);
    return file;
}

} // namespace

TEST(BlockFill, AltCOnPageOneLowersTheKnownLength) {
    std::string file = plain_pattern(10000);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "TEN.BIN", file));
    ASSERT_TRUE(screen_shows(session, expected_page(file, 1, 10000)));
    send_repeated(session, "Down", 3);
    send_repeated(session, "Right", 8);
    ASSERT_TRUE(cursor_shown_at(session, 4, 9));

    send_bytes(session, ALT_C);
    file = with_bytes(file, 1, std::string(2000, '\0'));
    EXPECT_TRUE(file_holds(session.work / "TEN.BIN", file));
    EXPECT_TRUE(screen_shows(session, marker_screen(BLUE)));
    EXPECT_TRUE(cursor_shown_at(session, 25, 80));

    // The known length is now 2000: PgDn does nothing, and typing goes on at row 4, column 9.
    send_keys(session, {"PageDown"});
    send_text(session, "Q");
    file = with_bytes(file, 249, "Q");
    EXPECT_TRUE(file_holds(session.work / "TEN.BIN", file));
    ExpectedScreen typed = marker_screen(BLUE);
    put_byte(typed, 4, 9, 'Q');
    EXPECT_TRUE(screen_shows(session, typed));
    EXPECT_TRUE(cursor_shown_at(session, 25, 80));

    // Ctrl-PgDn still goes on, and the later pages are drawn in full from the file.
    send_keys(session, {"C-PageDown"});
    EXPECT_TRUE(screen_shows(session, expected_page(file, 2, 2000)));
    send_keys(session, {"PageDown", "C-PageDown", "C-PageDown", "C-PageDown"});
    EXPECT_TRUE(screen_shows(session, expected_page(file, 5, 2000)));
}

TEST(BlockFill, AltBOnPageThreeOfAnEmptyFileRaisesTheKnownLength) {
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "EMPTY.BIN", ""));
    send_keys(session, {"C-PageDown", "C-PageDown"});
    send_bytes(session, ALT_B);
    std::string file = with_bytes("", 4001, std::string(2000, '\xff'));
    EXPECT_TRUE(file_holds(session.work / "EMPTY.BIN", file));
    EXPECT_TRUE(screen_shows(session, marker_screen(GREEN)));
    EXPECT_TRUE(cursor_shown_at(session, 25, 80));

    // Back on page 1 the gap reads as zero bytes; PgDn now reaches page 3 and stops there.
    send_keys(session, {"PageUp", "PageUp"});
    EXPECT_TRUE(screen_shows(session, expected_page(file, 1, 6000)));
    send_keys(session, {"PageDown", "PageDown", "PageDown"});
    EXPECT_TRUE(screen_shows(session, marker_screen(GREEN)));
    send_text(session, "S");
    EXPECT_TRUE(file_holds(session.work / "EMPTY.BIN", with_bytes(file, 4001, "S")));
}

TEST(BlockFill, AltBOnThePageWithTheEndOfTheFileFillsItsBlankCells) {
    std::string file = plain_pattern(2500);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "PART.BIN", file));
    send_keys(session, {"PageDown"});
    ASSERT_TRUE(screen_shows(session, expected_page(file, 2, 2500)));

    send_bytes(session, ALT_B);
    file = with_bytes(file, 2001, std::string(2000, '\xff'));
    EXPECT_TRUE(file_holds(session.work / "PART.BIN", file));
    EXPECT_TRUE(screen_shows(session, marker_screen(GREEN)));

    // The next view of page 2 is drawn to its end, and PgDn stops there (known length 4000).
    send_keys(session, {"PageUp"});
    EXPECT_TRUE(screen_shows(session, expected_page(file, 1, 4000)));
    send_keys(session, {"PageDown", "PageDown"});
    EXPECT_TRUE(screen_shows(session, marker_screen(GREEN)));
    send_text(session, "T");
    EXPECT_TRUE(file_holds(session.work / "PART.BIN", with_bytes(file, 2001, "T")));
}
