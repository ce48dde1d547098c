// The value panel: the bytes around the editor's cursor in hex and the values that start there,
// shown beside or under the page where the terminal has room, never on it.
//
// The editor hands the console the panel's content as plain data (ValuePanel, part of the
// console state): 64 bytes from an offset that is a multiple of 16, how many of them the file
// holds, and the cursor's index among them (at most 31, so that the longest value's bytes are
// there). The values are made from them only where the panel is shown. Where it goes and how it
// is laid out follows from the terminal's size alone, so that a resize shows it again without
// the editor: right of the page where 32 columns or more are free there (rows of 8 bytes, or 16
// where 56 columns are free), else under the page and its line where 8 rows are free and the
// terminal is 80 columns wide or more; otherwise nowhere. Rows and columns are the terminal's,
// from 0; offsets count from 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct TerminalLayout;

constexpr int PANEL_BYTES = 64;
// Free columns right of the page that the panel needs, and that rows of 16 bytes need.
constexpr int PANEL_RIGHT_COLS = 32;
constexpr int PANEL_WIDE_COLS = 56;
// Free rows under the page and its line that the panel needs there, and the columns.
constexpr int PANEL_UNDER_ROWS = 8;
constexpr int PANEL_UNDER_COLS = 80;

struct ValuePanel {
    bool shown = false;            // the editor has a cursor to tell about
    std::int64_t first_offset = 0; // the offset of bytes[0], a multiple of 16
    std::array<std::uint8_t, PANEL_BYTES> bytes = {};
    int on_disk = 0; // bytes[0 .. on_disk) lie within the file's length on disk
    int cursor = 0;  // the index in bytes of the editor's cursor, 0 to 31
    bool operator==(const ValuePanel&) const = default;
};

enum class PanelSide { NONE, RIGHT, UNDER };

// Where the panel stands on the terminal.
struct PanelPlace {
    PanelSide side = PanelSide::NONE;
    int top = 0;
    int left = 0;
    int rows = 0;
    int cols = 0;
    [[gnu::hot]] bool operator==(const PanelPlace&) const = default;
};

// The panel's place on a terminal of rows x cols whose rows are shared as `layout` says.
PanelPlace panel_place(int rows, int cols, const TerminalLayout& layout);

// The panel as rows of text (code page 437, `rows` of `cols` cells, in reading order) and the two
// cells of the cursor's byte, which show in the other style; mark_row -1 when the byte is not
// shown.
struct PanelPicture {
    int rows = 0;
    int cols = 0;
    std::string cells;
    int mark_row = -1;
    int mark_col = -1;
    std::string_view row(int index) const;
};

PanelPicture panel_picture(const ValuePanel& panel, const PanelPlace& place);
