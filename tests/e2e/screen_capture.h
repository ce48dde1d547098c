// The terminal's screen as the end-to-end tests see it: 25 rows of 80 cells, each with the
// glyph shown there and its colours and styles, parsed from tmux's "capture-pane -p -e" text.
//
// Rows and columns are 1-based as on the editor's screen. Colours are kept as the terminal
// stated them (the default colour, an index of the 256-colour palette, or an RGB value) and
// translated into the PC's colour numbers only when compared.
#pragma once

#include <array>
#include <string>
#include <vector>

constexpr int ROWS = 25;
constexpr int COLS = 80;

// The terminal's default colour, and the bit that marks an RGB colour.
constexpr int DEFAULT_COLOUR = -1;
constexpr int RGB_COLOUR = 1 << 24;

struct CellStyle {
    int foreground = DEFAULT_COLOUR;
    int background = DEFAULT_COLOUR;
    bool bold = false;
    bool dim = false;
    bool italic = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool hidden = false;
    bool strike = false;
};

struct Cell {
    std::string glyph = " ";
    CellStyle style;
};

struct Screen {
    std::array<Cell, ROWS * COLS> cells;
};

// The cell at row r, column c (1-based).
const Cell& cell_at(const Screen& screen, int row, int col);

// Parses the text of "capture-pane -p -e -N": SGR sequences set the style of the cells that
// follow, every other escape sequence is skipped, each UTF-8 character fills one cell.
Screen parse_capture(const std::string& text);

// The glyphs of a row, trailing blanks removed.
std::string row_text(const Screen& screen, int row);

// All rows, one per line, for failure messages.
std::string screen_text(const Screen& screen);

// The 1-based row on which a text appears, 0 when it is nowhere on the screen.
int row_of(const Screen& screen, const std::string& text);

// The PC attribute (foreground + 16 x background) that a cell's colours stand for, -1 when they
// stand for none (a colour outside the 16 PC colours, or an RGB colour). The terminal's default
// colours count as light grey on black; bold raises one of the eight dark foregrounds to its
// bright form, and reverse video swaps the two.
int pc_attribute(const CellStyle& style);

// A short description of a cell's style, for failure messages.
std::string describe_style(const CellStyle& style);

// The styles that tell cells apart on a terminal without colours.
struct MonoStyle {
    bool bold;
    bool dim;
    bool underline;
    bool blink;
    bool reverse;
    bool operator==(const MonoStyle&) const = default;
};
MonoStyle mono_style(const CellStyle& style);
