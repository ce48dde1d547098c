// Undo and redo in the real binary at 80 x 26, where the information line stands under the page:
// a page filled by mistake taken back with one Alt-U leaves the file byte for byte as its backup,
// as does any mix of keys undone to the start; Alt-R does the fill again.
#include <gtest/gtest.h>

#include <filesystem>

#include "expectations.h"
#include "information_line.h"

namespace {

const std::string ALT_R = "\033r";
const std::string ALT_U = "\033u";

} // namespace

TEST(Undo, OneAltUTakesBackAFillAndTheFileIsItsBackupAgain) {
    const std::string file = plain_pattern(10000);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "TEN.BIN", file));
    resize_window(session, 80, 26);
    ASSERT_TRUE(file_holds(session.work / "TEN.BAK", file));
    send_keys(session, {"PageDown"});
    send_bytes(session, ALT_C);
    EXPECT_TRUE(screen_shows(session, marker_screen(BLUE)));
    send_bytes(session, ALT_U);
    EXPECT_TRUE(file_holds(session.work / "TEN.BIN", file));
    EXPECT_TRUE(screen_shows(session, expected_page(file, 2, 10000)));
    EXPECT_TRUE(cursor_shown_at(session, 1, 1));
    EXPECT_TRUE(information_reads(
        session, "undone: page 2 filled with 0  offset 0x7D0 = 2000  page 2 row 1 col 1"));

    // Redo fills the page again; PgDn then stops there, as after the fill itself.
    send_bytes(session, ALT_R);
    EXPECT_TRUE(screen_shows(session, marker_screen(BLUE)));
    std::string filled = file;
    filled.replace(2000, 2000, std::string(2000, '\0'));
    EXPECT_TRUE(file_holds(session.work / "TEN.BIN", filled));
    send_keys(session, {"PageDown"});
    EXPECT_TRUE(screen_shows(session, marker_screen(BLUE)));
    EXPECT_TRUE(cursor_shown_at(session, 1, 1));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

TEST(Undo, AnyMixOfKeysUndoneToTheStartLeavesTheBackup) {
    const std::string file = plain_pattern(3000);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "MIX.BIN", file));
    resize_window(session, 80, 26);
    send_text(session, "hello");
    send_bytes(session, ALT_N);
    send_text(session, "255\r");
    send_keys(session, {"C-PageDown", "C-PageDown"});
    send_bytes(session, ALT_B);
    send_text(session, "past the end");
    send_keys(session, {"PageUp"});
    send_bytes(session, ALT_C);
    // 20 changes, and one Alt-U more.
    for (int undo = 0; undo < 21; ++undo) {
        send_bytes(session, ALT_U);
    }
    EXPECT_TRUE(file_holds(session.work / "MIX.BIN", file));
    EXPECT_TRUE(file_holds(session.work / "MIX.BAK", file));
    EXPECT_TRUE(information_reads(
        session, "nothing to undo  offset 0x0 = 0  page 1 row 1 col 1  byte 65 = 0x41 'A'"));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}
