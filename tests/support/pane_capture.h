// A tmux pane's screen as the tests see it: width x height cells, each with the glyph shown
// there and its colours and styles, parsed from tmux's "capture-pane -p -e -N" text, and the
// pane's cursor.
//
// Rows and columns are 1-based as on the editor's screen; cells are in reading order. Colours
// are kept as the terminal stated them (the default colour, an index of the 256-colour palette,
// or an RGB value); what they stand for on the PC is each suite's own reading.
#pragma once

#include <string>
#include <vector>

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

struct PaneCell {
    std::string glyph = " ";
    CellStyle style;
};

// The pane's cursor, 1-based, and whether it is shown.
struct PaneCursor {
    int row = 0;
    int col = 0;
    bool visible = false;
    bool operator==(const PaneCursor&) const = default;
};

struct PaneScreen {
    int width = 0;
    int height = 0;
    std::vector<PaneCell> cells; // width x height, in reading order
    PaneCursor cursor;
};

// Parses the text of "capture-pane -p -e -N" into a screen of the given size: SGR sequences
// set the style of the cells that follow (across line ends too), every other escape sequence
// is skipped, each UTF-8 character fills one cell; cells the text does not reach stay blank.
PaneScreen parse_capture(const std::string& text, int width, int height);

// The cell at row r, column c (1-based, within the screen).
const PaneCell& cell_at(const PaneScreen& screen, int row, int col);

// The glyphs of a row, trailing blanks removed; empty for a row outside the screen.
std::string row_text(const PaneScreen& screen, int row);

// All rows, one per line after a "|", for failure messages.
std::string screen_text(const PaneScreen& screen);

// The 1-based row on which a text appears, 0 when it is nowhere on the screen.
int row_of(const PaneScreen& screen, const std::string& text);

// A short description of a cell's style, for failure messages.
std::string describe_style(const CellStyle& style);
