// Finding one's way in the real binary, at 80 x 24 (the line on the last row, 23 rows of the
// page above it) and at 80 x 26 (the line under the page): +OFFSET on the command line, the
// go-to (Alt-G), the find (Alt-F) and a file opened only to look (-R). Each case checks the
// information line, where the visible cursor stands and, by typing there, where the next byte
// goes on disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/e2e/expectations.h"
#include "tests/e2e/information_line.h"

namespace {

struct LineSize {
    const char* what;
    int rows;
    int line_row; // the pane row of the information line
};

const LineSize LINE_SIZES[] = {
    {"80 x 24", 24, 24},
    {"80 x 26", 26, 26},
};

class Navigation : public ::testing::TestWithParam<LineSize> {};

void PrintTo(const LineSize& c, std::ostream* out) {
    *out << c.what;
}

const std::string ALT_F = "\033f";
const std::string ALT_G = "\033g";

// The line's parts for a cursor at `offset` of page `page`, row and column as the offset says,
// on a file of plain letters, without the name (which has no room beside them at 80 columns),
// and without the length where a message or "read-only" leaves it no room either.
std::string line_at(const std::string& file, long offset, const char* extra = "",
                    bool with_length = true) {
    const long index = offset % 2000;
    char text[160];
    std::snprintf(text, sizeof text, "offset 0x%lX = %ld  page %ld row %ld col %ld%s", offset,
                  offset, offset / 2000 + 1, index / 80 + 1, index % 80 + 1, extra);
    std::string line = text;
    const auto byte = static_cast<unsigned char>(file[static_cast<std::size_t>(offset)]);
    std::snprintf(text, sizeof text, "  byte %u = 0x%02X '%c'", byte, byte, byte);
    line += text;
    std::snprintf(text, sizeof text, "  length %zu", file.size());
    return with_length ? line + text : line;
}

// The pane row of a screen row while the window starts at the top.
int pane_row(long offset) {
    return static_cast<int>(offset % 2000 / 80 + 1);
}

int pane_col(long offset) {
    return static_cast<int>(offset % 80 + 1);
}

} // namespace

TEST_P(Navigation, PlusOffsetOpensOnTheOffsetsByte) {
    const LineSize& size = GetParam();
    std::string file = plain_pattern(0x10000 + 3000);
    TmuxSession session;
    SessionOptions options = with_arguments({"+0x10000", "IMAGE.BIN"});
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "IMAGE.BIN", file, options));
    resize_window(session, 80, size.rows);
    EXPECT_TRUE(information_reads(session, line_at(file, 0x10000), size.line_row));
    EXPECT_TRUE(cursor_shown_at(session, pane_row(0x10000), pane_col(0x10000)));
    send_text(session, "K");
    file[0x10000] = 'K';
    EXPECT_TRUE(file_holds(session.work / "IMAGE.BIN", file));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

TEST_P(Navigation, AltGAsksOnTheLineAndGoes) {
    const LineSize& size = GetParam();
    std::string file = plain_pattern(5000);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "GO.BIN", file));
    resize_window(session, 80, size.rows);
    send_bytes(session, ALT_G);
    EXPECT_TRUE(information_reads(session, "go to offset:", size.line_row));
    send_text(session, "11444");
    send_keys(session, {"BSpace"});
    EXPECT_TRUE(information_reads(session, "go to offset: 1144", size.line_row));
    EXPECT_TRUE(cursor_shown_at(session, size.line_row, 19));
    send_keys(session, {"Enter"});
    EXPECT_TRUE(information_reads(session, line_at(file, 1144), size.line_row));
    EXPECT_TRUE(cursor_shown_at(session, pane_row(1144), pane_col(1144)));
    send_bytes(session, ALT_G);
    send_text(session, "+0x10");
    send_keys(session, {"Enter"});
    EXPECT_TRUE(information_reads(session, line_at(file, 1160), size.line_row));
    // Not a number: said on the line, nothing moves.
    send_bytes(session, ALT_G);
    send_text(session, "12z");
    send_keys(session, {"Enter"});
    EXPECT_TRUE(information_reads(
        session, "not an offset: decimal, 0x hex, +N or -N  offset 0x488 = 1160", size.line_row));
    // Esc cancels.
    send_bytes(session, ALT_G);
    send_text(session, "99");
    send_keys(session, {"Escape"});
    EXPECT_TRUE(information_reads(session, line_at(file, 1160), size.line_row));
    send_text(session, "Q");
    file[1160] = 'Q';
    EXPECT_TRUE(file_holds(session.work / "GO.BIN", file));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

TEST_P(Navigation, AltFFindsTextAndHexAndSaysNotFound) {
    const LineSize& size = GetParam();
    std::string file = plain_pattern(9000);
    file.replace(7777, 6, "needle");
    file.replace(3333, 2, "\x4d\x5a");
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "FIND.BIN", file));
    resize_window(session, 80, size.rows);
    send_bytes(session, ALT_F);
    EXPECT_TRUE(information_reads(session, "find (text, or #hex):", size.line_row));
    send_text(session, "needle");
    send_keys(session, {"Enter"});
    EXPECT_TRUE(information_reads(session, line_at(file, 7777), size.line_row));
    EXPECT_TRUE(cursor_shown_at(session, pane_row(7777), pane_col(7777)));
    // An empty answer looks for the same bytes after this match: there are none, so the find
    // goes round from the start and comes back to it.
    send_bytes(session, ALT_F);
    send_keys(session, {"Enter"});
    EXPECT_TRUE(
        information_reads(session, "wrapped  " + line_at(file, 7777, "", false), size.line_row));
    send_bytes(session, ALT_F);
    send_text(session, "nowhere");
    send_keys(session, {"Enter"});
    EXPECT_TRUE(
        information_reads(session, "not found  " + line_at(file, 7777, "", false), size.line_row));
    // From the start, in hex.
    send_bytes(session, ALT_G);
    send_text(session, "0");
    send_keys(session, {"Enter"});
    send_bytes(session, ALT_F);
    send_text(session, "#4D5A");
    send_keys(session, {"Enter"});
    EXPECT_TRUE(information_reads(session, line_at(file, 3333), size.line_row));
    EXPECT_TRUE(cursor_shown_at(session, pane_row(3333), pane_col(3333)));
    send_text(session, "x");
    file[3333] = 'x';
    EXPECT_TRUE(file_holds(session.work / "FIND.BIN", file));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

TEST_P(Navigation, ReadOnlyRefusesEveryWriteAndMakesNoBackup) {
    const LineSize& size = GetParam();
    const std::string file = plain_pattern(5000);
    TmuxSession session;
    SessionOptions options = with_arguments({"-R", "LOOK.BIN"});
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "LOOK.BIN", file, options));
    resize_window(session, 80, size.rows);
    EXPECT_TRUE(information_reads(session, line_at(file, 0, "  read-only"), size.line_row));
    send_text(session, "q");
    send_bytes(session, "\033");
    send_bytes(session, ALT_C);
    send_bytes(session, ALT_B);
    send_bytes(session, ALT_N);
    send_text(session, "65");
    send_keys(session, {"Enter", "Right", "NPage"});
    EXPECT_TRUE(
        information_reads(session, line_at(file, 2000, "  read-only", false), size.line_row));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
    EXPECT_TRUE(file_holds(session.work / "LOOK.BIN", file));
    EXPECT_FALSE(std::filesystem::exists(session.work / "LOOK.BAK"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Navigation, ::testing::ValuesIn(LINE_SIZES), CaseName());

TEST(Navigation, AtExactlyTwentyFiveRowsTheQuestionAndItsAnswerTakeTheLastRowAndGiveItBack) {
    const std::string file = plain_pattern(3000);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "EXACT.BIN", file));
    send_bytes(session, ALT_G);
    EXPECT_TRUE(information_reads(session, "go to offset:", 25));
    send_keys(session, {"Escape"});
    EXPECT_TRUE(screen_shows(session, expected_page(file, 1, 3000)));
    send_bytes(session, ALT_G);
    send_text(session, "1999");
    send_keys(session, {"Enter"});
    EXPECT_TRUE(screen_shows(session, expected_page(file, 1, 3000)));
    EXPECT_TRUE(cursor_shown_at(session, 25, 80));
    // An answer that names no offset is told where the question was, until the next key.
    send_bytes(session, ALT_G);
    send_text(session, "x");
    send_keys(session, {"Enter"});
    EXPECT_TRUE(information_reads(
        session, "not an offset: decimal, 0x hex, +N or -N  offset 0x7CF = 1999", 25));
    send_keys(session, {"Left"});
    EXPECT_TRUE(screen_shows(session, expected_page(file, 1, 3000)));
    EXPECT_TRUE(cursor_shown_at(session, 25, 79));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

TEST(Navigation, AGoToOntoRow25At80x24MovesTheWindowToTheByte) {
    std::string file = plain_pattern(5000);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "LOW.BIN", file));
    resize_window(session, 80, 24);
    send_bytes(session, ALT_G);
    send_text(session, "3990");
    send_keys(session, {"Enter"});
    // Page 2, row 25, column 71: the 23 rows of the window are rows 3 to 25.
    EXPECT_TRUE(information_reads(session, line_at(file, 3990), 24));
    EXPECT_TRUE(cursor_shown_at(session, 23, 71));
    EXPECT_TRUE(wait_until([&] {
        return row_text(capture_pane(session), 23) == file.substr(3920, 80);
    })) << session_report(session);
    send_text(session, "W");
    file[3990] = 'W';
    EXPECT_TRUE(file_holds(session.work / "LOW.BIN", file));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}
