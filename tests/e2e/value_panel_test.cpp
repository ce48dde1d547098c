// The value panel and the values on the information line as the real terminal shows them: right
// of the page at 120 x 40, under it at 80 x 40, nowhere at 80 x 24, 80 x 25 and 100 x 30, across
// resizes between them with nothing left behind; the cursor's byte marked; Alt-I at exactly 25
// rows; Alt-W from the keyboard.
//
// The file's bytes at 0x10 to 0x2F are those of an x86-64 ELF header; the expected texts were
// worked out by hand from them (0xD0 0x61 is 25040 little-endian, 53345 big-endian).
#include <gtest/gtest.h>

#include "tests/e2e/expectations.h"
#include "tests/e2e/information_line.h"

namespace {

const std::string ALT_I = "\033i";
const std::string ALT_W = "\033w";

std::string header_file() {
    std::string file = plain_pattern(3000);
    file.replace(0x10, 32,
                 std::string("\x03\x00\x3e\x00\x01\x00\x00\x00\xd0\x61\x00\x00\x00\x00\x00\x00"
                             "\x40\x00\x00\x00\x00\x00\x00\x00\x70\x47\x02\x00\x00\x00\x00\x00",
                             32));
    return file;
}

// The panel right of the page with the cursor on 0x18, 40 columns wide.
const std::vector<std::string> RIGHT_PANEL = {
    "00000010 03 00 3E 00 01 00 00 00",
    "00000018 D0 61 00 00 00 00 00 00",
    "00000020 40 00 00 00 00 00 00 00",
    "00000028 70 47 02 00 00 00 00 00",
    "",
    "u8  i8   bin",
    "208 -48  11010000",
    "little-endian",
    "u16   i16    u32        i32",
    "25040 = u16  25040      = u32",
    "u64                  f32",
    "25040                3.50885e-41",
    "i64 = u64",
    "f64 1.23714037718648e-319",
    "big-endian",
    "u16   i16    u32        i32",
    "53345 -12191 3496017920 -798949376",
    "u64                  f32",
    "15015282632629944320 -1.5099494e+10",
    "i64 -3431461441079607296",
    "f64 -1.5747724136275003e+79",
};

// The same under the page, 80 columns wide.
const std::vector<std::string> UNDER_PANEL = {
    "00000010 03 00 3E 00 01 00 00 00 D0 61 00 00 00 00 00 00  u8  208  i8  -48",
    "00000020 40 00 00 00 00 00 00 00 70 47 02 00 00 00 00 00  bin 11010000",
    "u16le 25040      i16le = u16le          u16be 53345      i16be -12191",
    "u32le 25040      i32le = u32le          u32be 3496017920 i32be -798949376",
    "u64le 25040                             u64be 15015282632629944320",
    "i64le = u64le                           i64be -3431461441079607296",
    "f32le 3.50885e-41                       f32be -1.5099494e+10",
    "f64le 1.23714037718648e-319             f64be -1.5747724136275003e+79",
};

// The pane's text from (row, col) on, `width` cells, trailing blanks dropped.
std::string text_at(const PaneScreen& screen, int row, int col, int width) {
    std::string text;
    for (int at = col; at < col + width; ++at) {
        text += cell_at(screen, row, at).glyph;
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Whether the pane comes to show the panel's rows from (top, left), `width` cells each, every
// cell in the information line's style but the cursor's byte (mark_row, mark_col: two cells),
// which is in the page's normal one.
::testing::AssertionResult panel_shows(const TmuxSession& session,
                                       const std::vector<std::string>& rows, int top, int left,
                                       int width, int mark_row, int mark_col) {
    std::string differences;
    const bool shown = wait_until([&] {
        const PaneScreen screen = capture_pane(session);
        differences.clear();
        if (screen.width < left + width - 1 ||
            screen.height < top + static_cast<int>(rows.size()) - 1) {
            differences = "the pane is too small";
            return false;
        }
        for (std::size_t index = 0; index < rows.size(); ++index) {
            const int row = top + static_cast<int>(index);
            const std::string text = text_at(screen, row, left, width);
            if (text != rows[index]) {
                differences += "row " + std::to_string(row) + ": \"" + text + "\"\n";
            }
            for (int col = left; col < left + width; ++col) {
                const bool marked = row == mark_row && (col == mark_col || col == mark_col + 1);
                const int attribute = pc_attribute(cell_at(screen, row, col).style);
                if (attribute != (marked ? 7 : INFORMATION_ATTRIBUTE)) {
                    differences += "row " + std::to_string(row) + " col " + std::to_string(col) +
                                   ": attribute " + std::to_string(attribute) + "\n";
                    break;
                }
            }
        }
        return differences.empty();
    });
    if (shown) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << differences << session_report(session);
}

// Whether the pane comes to show nothing but blanks in the page's style from (top, left) on, down
// to row `bottom` (0: the last).
::testing::AssertionResult nothing_from(const TmuxSession& session, int top, int left,
                                        int bottom = 0) {
    int bad_row = 0;
    int bad_col = 0;
    const bool clean = wait_until([&] {
        const PaneScreen screen = capture_pane(session);
        for (int row = top; row <= (bottom > 0 ? bottom : screen.height); ++row) {
            for (int col = left; col <= screen.width; ++col) {
                const PaneCell& cell = cell_at(screen, row, col);
                if (cell.glyph != " " || cell.style.reverse) {
                    bad_row = row;
                    bad_col = col;
                    return false;
                }
            }
        }
        return true;
    });
    if (clean) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "something shows at row " << bad_row << " col " << bad_col << "\n"
           << session_report(session);
}

} // namespace

TEST(ValuePanel, RightOfThePageUnderItOrNoneAsTheWindowSizeAllows) {
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "ELF.BIN", header_file(),
                                           with_arguments({"-R", "+0x18", "ELF.BIN"})));
    resize_window(session, 120, 40);
    EXPECT_TRUE(panel_shows(session, RIGHT_PANEL, 1, 81, 40, 2, 90));
    // The information line as wide as the window, the name in full, the place in the columns of
    // its widest text on the page.
    EXPECT_TRUE(information_reads(
        session, "offset 0x18 = 24     page 1 row 1 col 25   read-only  byte 208 = "
                 "0xD0 '\u2568'  length 3000  ELF.BIN"));
    EXPECT_TRUE(nothing_from(session, 27, 1));
    // Under the page at 80 x 40, nothing right of it.
    resize_window(session, 80, 40);
    EXPECT_TRUE(panel_shows(session, UNDER_PANEL, 27, 1, 80, 27, 34));
    EXPECT_TRUE(nothing_from(session, 35, 1));
    // None at 100 x 30: too narrow for the right, too short for under.
    resize_window(session, 100, 30);
    EXPECT_TRUE(nothing_from(session, 27, 1));
    EXPECT_TRUE(nothing_from(session, 1, 81, 25));
    resize_window(session, 80, 24);
    EXPECT_TRUE(information_reads(session,
                                  "offset 0x18 = 24  page 1 row 1 col 25  read-only  "
                                  "byte 208 = 0xD0 '\u2568'",
                                  24));
    // Back at 120 x 40 it is there again, and follows the cursor.
    resize_window(session, 120, 40);
    EXPECT_TRUE(panel_shows(session, RIGHT_PANEL, 1, 81, 40, 2, 90));
    send_keys(session, {"Right"});
    std::vector<std::string> moved = RIGHT_PANEL;
    moved[6] = "97  = u8 01100001";
    EXPECT_TRUE(wait_until([&] {
        const PaneScreen screen = capture_pane(session);
        return text_at(screen, 6, 81, 40) == moved[5] && text_at(screen, 7, 81, 40) == moved[6];
    })) << session_report(session);
    EXPECT_TRUE(panel_shows(session, {moved[0], moved[1]}, 1, 81, 40, 2, 93));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

// At exactly 25 rows there is no line: Alt-I shows the values on the last row until the next key.
TEST(ValuePanel, AltIAtExactly25RowsShowsTheValuesUntilTheNextKey) {
    const std::string file = header_file();
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(
        open_in_editor(session, "ELF.BIN", file, with_arguments({"+0x18", "ELF.BIN"})));
    send_bytes(session, ALT_I);
    EXPECT_TRUE(information_reads(
        session, "0x18 le  u16 25040  u32 25040  i32 25040  u64 25040  f32 3.50885e-41", 25));
    send_keys(session, {"Right"});
    EXPECT_TRUE(wait_until([&] {
        return row_text(capture_pane(session), 25) == file.substr(24 * 80, 80);
    })) << session_report(session);
    // At 80 x 24 the line follows the cursor in big-endian order after the second Alt-I.
    resize_window(session, 80, 24);
    send_bytes(session, ALT_I);
    EXPECT_TRUE(information_reads(
        session, "0x19 be  u16 24832  u32 1627389952  i32 1627389952  u64 6989586621679009856",
        24));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

// A resize is no key: at exactly 25 rows the terminal shows the page's last row after it, also
// where the values were chosen at another size or shown over that row before it; the next Alt-I
// shows them there again. The window reaches 25 rows from 24, so that its last row is blank until
// the editor draws it; the row is read once it is drawn whole, as the page's row or the values
// (a frame reaches the terminal in more than one read, and the row may show half-drawn between).
TEST(ValuePanel, AResizeTo25RowsShowsThePagesLastRowNotTheValues) {
    const std::string file = header_file();
    const std::string page_row = file.substr(24 * 80, 80);
    const std::string little =
        "0x18 le  u16 25040  u32 25040  i32 25040  u64 25040  f32 3.50885e-41";
    const std::string big =
        "0x18 be  u16 53345  u32 3496017920  i32 -798949376  u64 15015282632629944320";
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(
        open_in_editor(session, "ELF.BIN", file, with_arguments({"+0x18", "ELF.BIN"})));
    const auto grow_to_25_rows = [&](const std::string& line) {
        resize_window(session, 80, 24);
        EXPECT_TRUE(information_reads(session, line, 24));
        resize_window(session, 80, 25);
        std::string last_row;
        EXPECT_TRUE(wait_until([&] {
            last_row = row_text(capture_pane(session), 25);
            return last_row == page_row || last_row == line;
        })) << "row 25 shows neither the page's last row nor the values whole\n"
            << session_report(session);
        return last_row;
    };
    resize_window(session, 80, 26);
    send_bytes(session, ALT_I);
    EXPECT_TRUE(information_reads(session, little, 26));
    EXPECT_EQ(grow_to_25_rows(little), page_row) << session_report(session);
    send_bytes(session, ALT_I);
    EXPECT_TRUE(information_reads(session, big, 25));
    EXPECT_EQ(grow_to_25_rows(big), page_row) << session_report(session);
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

// The example of the README: u32 0x401000 written over the value at 0x18 in 14 keys.
TEST(ValuePanel, AltWWritesTheValueTypedAtTheCursor) {
    std::string file = header_file();
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(
        open_in_editor(session, "ELF.BIN", file, with_arguments({"+0x18", "ELF.BIN"})));
    resize_window(session, 120, 40);
    send_bytes(session, ALT_W + "u32 0x401000\r");
    file.replace(0x18, 4, std::string("\x00\x10\x40\x00", 4));
    EXPECT_TRUE(file_holds(session.work / "ELF.BIN", file));
    EXPECT_TRUE(information_reads(session,
                                  "offset 0x1C = 28     page 1 row 1 col 29   byte 0 = 0x00  "
                                  "      length 3000  ELF.BIN  1 change"));
    EXPECT_TRUE(wait_until([&] {
        return text_at(capture_pane(session), 2, 81, 40) == "00000018 00 10 40 00 00 00 00 00";
    })) << session_report(session);
    // An answer that names no value writes nothing and says why; the page, row and column make
    // room for the name beside it.
    send_bytes(session, ALT_W + "u8 300\r");
    EXPECT_TRUE(information_reads(session,
                                  "not written: 300 is out of range for u8 (0 to 255)  offset 0x1C "
                                  "= 28     byte 0 = 0x00        length 3000  ELF.BIN",
                                  26));
    EXPECT_TRUE(file_holds(session.work / "ELF.BIN", file));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}
