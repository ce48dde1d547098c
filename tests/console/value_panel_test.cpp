// The value panel's place at each terminal size and its layout as rows of text: right of the
// page in rows of 8 and of 16 bytes, under it, the cursor's byte marked, bytes past the end of
// the file as "--", and rows cut where the terminal has fewer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/value_panel.h"
#include "console/view_window.h"

namespace {

struct PlaceCase {
    int cols;
    int rows;
    PanelPlace place;
};

const PlaceCase PLACE_CASES[] = {
    {80, 24, {}},
    {80, 25, {}},
    {100, 30, {}},
    {111, 33, {}},
    {80, 34, {PanelSide::UNDER, 26, 0, 8, 80}},
    {80, 40, {PanelSide::UNDER, 26, 0, 8, 80}},
    {80, 50, {PanelSide::UNDER, 26, 0, 8, 80}},
    {111, 40, {PanelSide::UNDER, 26, 0, 8, 80}},
    {79, 40, {}},
    {112, 25, {PanelSide::RIGHT, 0, 80, 25, 32}},
    {120, 40, {PanelSide::RIGHT, 0, 80, 25, 40}},
    {120, 24, {PanelSide::RIGHT, 0, 80, 23, 40}},
    {200, 60, {PanelSide::RIGHT, 0, 80, 25, 56}},
};

TEST(ValuePanelPlace, RightWhereColumnsAreFreeElseUnderElseNone) {
    for (const PlaceCase& c : PLACE_CASES) {
        const TerminalLayout layout = terminal_layout(c.rows, true, false);
        EXPECT_EQ(panel_place(c.rows, c.cols, layout), c.place) << c.cols << " x " << c.rows;
    }
}

// The bytes 0x10 to 0x4F at offsets 0x1000 on, the file ending after `on_disk` of them, the
// cursor on index `cursor`.
ValuePanel sample_panel(int cursor, int on_disk) {
    ValuePanel panel;
    panel.shown = true;
    panel.first_offset = 0x1000;
    for (int index = 0; index < PANEL_BYTES; ++index) {
        panel.bytes[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(0x10 + index);
    }
    panel.on_disk = on_disk;
    panel.cursor = cursor;
    return panel;
}

std::vector<std::string> rows_of(const PanelPicture& picture) {
    std::vector<std::string> rows;
    for (int row = 0; row < picture.rows; ++row) {
        rows.emplace_back(picture.row(row));
    }
    return rows;
}

std::vector<std::string> padded(const std::vector<std::string>& rows, std::size_t cols) {
    std::vector<std::string> out;
    for (const std::string& row : rows) {
        out.push_back(row + std::string(cols - row.size(), ' '));
    }
    return out;
}

TEST(ValuePanelPicture, RightOfThePageInRowsOfEight) {
    // The cursor at offset 0x1013: its row of 8 is the second shown. The file ends four bytes
    // after it: the values of 8 bytes run past the end.
    const PanelPicture picture =
        panel_picture(sample_panel(0x13, 0x17), {PanelSide::RIGHT, 0, 80, 23, 40});
    const std::vector<std::string> expected = padded(
        {
            "00001008 18 19 1A 1B 1C 1D 1E 1F",
            "00001010 20 21 22 23 24 25 26 --",
            "00001018 -- -- -- -- -- -- -- --",
            "00001020 -- -- -- -- -- -- -- --",
            "",
            "u8  i8   bin",
            "35  = u8 00100011",
            "little-endian",
            "u16   i16    u32        i32",
            "9251  = u16  639968291  = u32",
            "u64                  f32",
            "past end             5.729485e-16",
            "i64 past end",
            "f64 past end",
            "big-endian",
            "u16   i16    u32        i32",
            "8996  = u16  589571366  = u32",
            "u64                  f32",
            "past end             8.898324e-18",
            "i64 past end",
            "f64 past end",
            "",
            "",
        },
        40);
    EXPECT_EQ(rows_of(picture), expected);
    EXPECT_EQ(picture.mark_row, 1);
    EXPECT_EQ(picture.mark_col, 18);
}

TEST(ValuePanelPicture, RowsOfSixteenWhereTheyFitAndRowsCutWhereTheTerminalEnds) {
    const PanelPicture picture =
        panel_picture(sample_panel(0x10, 64), {PanelSide::RIGHT, 0, 80, 6, 56});
    ASSERT_EQ(picture.rows, 6);
    EXPECT_EQ(rows_of(picture)[0].substr(0, 12), "00001000 10 ");
    EXPECT_EQ(rows_of(picture)[1], "00001010 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F");
    EXPECT_EQ(rows_of(picture)[3].substr(0, 12), "00001030 40 ");
    EXPECT_EQ(rows_of(picture)[5].substr(0, 13), "u8  i8   bin ");
    EXPECT_EQ(picture.mark_row, 1);
    EXPECT_EQ(picture.mark_col, 9);
    // A cursor whose row is not shown has no mark.
    EXPECT_EQ(panel_picture(sample_panel(0x10, 64), {PanelSide::RIGHT, 0, 80, 1, 56}).mark_row, -1);
}

TEST(ValuePanelPicture, UnderThePageWithBothOrdersSideBySide) {
    // The cursor at 0x1019, in the second half of its row of 16: that row and the next.
    const PanelPicture picture =
        panel_picture(sample_panel(0x19, 0x25), {PanelSide::UNDER, 26, 0, 8, 80});
    const std::vector<std::string> expected = padded(
        {
            "00001010 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F  u8  41   i8  = u8",
            "00001020 30 31 32 33 34 -- -- -- -- -- -- -- -- -- -- --  bin 00101001",
            "u16le 10793      i16le = u16le          u16be 10538      i16be = u16be",
            "u32le 741026345  i32le = u32le          u32be 690629420  i32be = u32be",
            "u64le 3472044609275374121               u64be 2966230773313449776",
            "i64le = u64le                           i64be = u64be",
            "f32le 2.4323965e-12                     f32be 3.778503e-14",
            "f64le 1.346394947337809e-76             f64be 2.1762701218027049e-110",
        },
        80);
    EXPECT_EQ(rows_of(picture), expected);
    EXPECT_EQ(picture.mark_row, 0);
    EXPECT_EQ(picture.mark_col, 36);
    // In the first half of its row the row before is shown too.
    const PanelPicture before =
        panel_picture(sample_panel(0x12, 64), {PanelSide::UNDER, 26, 0, 8, 80});
    EXPECT_EQ(rows_of(before)[0].substr(0, 11), "00001000 10");
    EXPECT_EQ(before.mark_row, 1);
}

// A signed value shows its number only where it differs from the unsigned one's; where the two
// agree (every value of text does) it says so, and where the file ends it says that.
TEST(ValuePanelPicture, SignedValuesShowWhereTheyDifferFromTheUnsigned) {
    ValuePanel panel = sample_panel(0x10, 0x1e);
    // 0x80 at the cursor, then 0x01 bytes: negative as i8 and as big-endian i16 to i64 only
    // (the numbers from Python's struct module).
    panel.bytes[0x10] = 0x80;
    for (int index = 0x11; index < 0x18; ++index) {
        panel.bytes[static_cast<std::size_t>(index)] = 0x01;
    }
    const std::vector<std::string> rows =
        rows_of(panel_picture(panel, {PanelSide::RIGHT, 0, 80, 23, 40}));
    const struct {
        int row;
        const char* text;
    } cases[] = {
        {6, "128 -128 10000000"},
        {9, "384   = u16  16843136   = u32"},
        {11, "72340172838076800"},
        {12, "i64 = u64"},
        {16, "32769 -32767 2147549441 -2147417855"},
        {18, "9223654615654924545"},
        {19, "i64 -9223089458054627071"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows[static_cast<std::size_t>(c.row)].substr(0, std::string(c.text).size() + 1),
                  std::string(c.text) + " ")
            << c.row;
    }
    // Past the end both say so.
    panel.on_disk = 0x14;
    const std::vector<std::string> short_rows =
        rows_of(panel_picture(panel, {PanelSide::RIGHT, 0, 80, 23, 40}));
    EXPECT_EQ(short_rows[12].substr(0, 13), "i64 past end ");
}

// Right of the page the shorter values stand side by side under their names: the widest texts
// end a blank before the next value's column, in the narrowest panel (32 columns, where i32
// goes under u16) too, and where the 16-bit values run past the end the unsigned one says so
// for both.
TEST(ValuePanelPicture, ValuesSideBySideNeverRunIntoEachOther) {
    ValuePanel panel = sample_panel(0x10, 64);
    // 00 80 00 C0 at the cursor: little-endian i16 -32768 and i32 -1073709056, the widest of
    // their kind (the numbers from Python's struct module).
    const std::uint8_t bytes[] = {0x00, 0x80, 0x00, 0xC0, 0x01, 0x02, 0x03, 0x04};
    std::copy(std::begin(bytes), std::end(bytes), panel.bytes.begin() + 0x10);
    const std::vector<std::string> rows =
        rows_of(panel_picture(panel, {PanelSide::RIGHT, 0, 80, 23, 32}));
    EXPECT_EQ(rows[8], padded({"u16   i16    u32"}, 32)[0]);
    EXPECT_EQ(rows[9], padded({"32768 -32768 3221258240"}, 32)[0]);
    EXPECT_EQ(rows[10], padded({"i32         f32"}, 32)[0]);
    EXPECT_EQ(rows[11], padded({"-1073709056 -2.0078125"}, 32)[0]);
    EXPECT_EQ(rows[17], padded({"128   = u16  8388800"}, 32)[0]);
    EXPECT_EQ(rows[19], padded({"= u32       1.1755213e-38"}, 32)[0]);
    // In 36 columns i32 stands beside u32, f32 beside u64.
    const std::vector<std::string> wide =
        rows_of(panel_picture(panel, {PanelSide::RIGHT, 0, 80, 23, 36}));
    EXPECT_EQ(wide[8], padded({"u16   i16    u32        i32"}, 36)[0]);
    EXPECT_EQ(wide[9], padded({"32768 -32768 3221258240 -1073709056"}, 36)[0]);
    EXPECT_EQ(wide[10], padded({"u64                  f32"}, 36)[0]);
    EXPECT_EQ(wide[11], padded({"289077007621324800   -2.0078125"}, 36)[0]);
    // One byte left: every value of an order past the end, the 16-bit ones said once.
    panel.on_disk = 0x11;
    const std::vector<std::string> short_rows =
        rows_of(panel_picture(panel, {PanelSide::RIGHT, 0, 80, 23, 32}));
    EXPECT_EQ(short_rows[6].substr(0, 18), "0   = u8 00000000 ");
    EXPECT_EQ(short_rows[9], padded({"past end     past end"}, 32)[0]);
    EXPECT_EQ(short_rows[11], padded({"past end    past end"}, 32)[0]);
}

TEST(ValuePanelPicture, NoneWhereThereIsNoRoom) {
    EXPECT_EQ(panel_picture(sample_panel(0, 64), {}).rows, 0);
}

} // namespace
