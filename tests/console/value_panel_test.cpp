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
// cursor on index `cursor`; the value texts name their place.
ValuePanel sample_panel(int cursor, int on_disk) {
    ValuePanel panel;
    panel.shown = true;
    panel.first_offset = 0x1000;
    for (int index = 0; index < PANEL_BYTES; ++index) {
        panel.bytes[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(0x10 + index);
    }
    panel.on_disk = on_disk;
    panel.cursor = cursor;
    const auto set = [&panel](int value, const std::string& text) {
        std::copy(text.begin(), text.end(), panel.texts[static_cast<std::size_t>(value)].begin());
    };
    set(PANEL_U8, "208");
    set(PANEL_I8, "-48");
    set(PANEL_BINARY, "11010000");
    for (int value = 0; value < PANEL_ORDER_VALUES; ++value) {
        set(PANEL_LITTLE + value, std::string(value % 2 == 0 ? "1" : "-1") + "234567890");
        set(PANEL_BIG + value, "past end");
    }
    set(PANEL_LITTLE + 4, "18446744073709551615");
    set(PANEL_LITTLE + 7, "-1.7976931348623157e+308");
    return panel;
}

std::vector<std::string> padded(const std::vector<std::string>& rows, std::size_t cols) {
    std::vector<std::string> out;
    for (const std::string& row : rows) {
        out.push_back(row + std::string(cols - row.size(), ' '));
    }
    return out;
}

TEST(ValuePanelPicture, RightOfThePageInRowsOfEight) {
    // The cursor at offset 0x1013: its row of 8 is the second shown.
    const PanelPicture picture =
        panel_picture(sample_panel(0x13, 0x1e), {PanelSide::RIGHT, 0, 80, 23, 40});
    const std::vector<std::string> expected = padded(
        {
            "00001008 18 19 1A 1B 1C 1D 1E 1F",
            "00001010 20 21 22 23 24 25 26 27",
            "00001018 28 29 2A 2B 2C 2D -- --",
            "00001020 -- -- -- -- -- -- -- --",
            "",
            "u8  208        i8  -48",
            "bin 11010000",
            "little-endian",
            "u16 1234567890 i16 -1234567890",
            "u32 1234567890 i32 -1234567890",
            "u64 18446744073709551615",
            "i64 -1234567890",
            "f32 1234567890",
            "f64 -1.7976931348623157e+308",
            "big-endian",
            "u16 past end   i16 past end",
            "u32 past end   i32 past end",
            "u64 past end",
            "i64 past end",
            "f32 past end",
            "f64 past end",
            "",
            "",
        },
        40);
    EXPECT_EQ(picture.rows, expected);
    EXPECT_EQ(picture.mark_row, 1);
    EXPECT_EQ(picture.mark_col, 18);
}

TEST(ValuePanelPicture, RowsOfSixteenWhereTheyFitAndRowsCutWhereTheTerminalEnds) {
    const PanelPicture picture =
        panel_picture(sample_panel(0x10, 64), {PanelSide::RIGHT, 0, 80, 6, 56});
    ASSERT_EQ(picture.rows.size(), 6u);
    EXPECT_EQ(picture.rows[0].substr(0, 12), "00001000 10 ");
    EXPECT_EQ(picture.rows[1], "00001010 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F");
    EXPECT_EQ(picture.rows[3].substr(0, 12), "00001030 40 ");
    EXPECT_EQ(picture.rows[5].substr(0, 22), "u8  208        i8  -48");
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
            "00001010 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F  u8  208  i8  -48",
            "00001020 30 31 32 33 34 -- -- -- -- -- -- -- -- -- -- --  bin 11010000",
            "u16le 1234567890 i16le -1234567890      u16be past end   i16be past end",
            "u32le 1234567890 i32le -1234567890      u32be past end   i32be past end",
            "u64le 18446744073709551615              u64be past end",
            "i64le -1234567890                       i64be past end",
            "f32le 1234567890                        f32be past end",
            "f64le -1.7976931348623157e+308          f64be past end",
        },
        80);
    EXPECT_EQ(picture.rows, expected);
    EXPECT_EQ(picture.mark_row, 0);
    EXPECT_EQ(picture.mark_col, 36);
    // In the first half of its row the row before is shown too.
    const PanelPicture before =
        panel_picture(sample_panel(0x12, 64), {PanelSide::UNDER, 26, 0, 8, 80});
    EXPECT_EQ(before.rows[0].substr(0, 11), "00001000 10");
    EXPECT_EQ(before.mark_row, 1);
}

TEST(ValuePanelPicture, NoneWhereThereIsNoRoom) {
    EXPECT_TRUE(panel_picture(sample_panel(0, 64), {}).rows.empty());
}

} // namespace
