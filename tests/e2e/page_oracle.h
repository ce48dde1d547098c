// What the editor's screen must show, worked out from a file's bytes: the cell of each byte,
// the page view's cells, the markers of block fill, where the page view leaves the visible
// cursor, and the PC attributes that a terminal's colours stand for. The glyphs come from the
// tests' own code page 437 table (tests/support/cp437_oracle.h), an independent source.
//
// Cells are in reading order, index (row - 1) x 80 + (col - 1); file positions are 1-based,
// page p showing positions (p - 1) x 2000 + 1 to p x 2000. Attributes are the PC's: 7 light
// grey, 1 blue, 2 green, each on black.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tests/support/cp437_oracle.h"
#include "tests/support/pane_capture.h"

// The editor's screen.
constexpr int ROWS = 25;
constexpr int COLS = 80;
constexpr int PAGE_CELLS = ROWS * COLS;
constexpr int GREY = 7;
constexpr int BLUE = 1;
constexpr int GREEN = 2;

struct ExpectedCell {
    std::string glyph = " ";
    int attribute = GREY;
};

struct ExpectedScreen {
    std::array<ExpectedCell, PAGE_CELLS> cells;
};

struct Position {
    int row;
    int col;
};

// The cell that shows a byte drawn by the editor (a blue or green "0" for 0 and 255).
ExpectedCell cell_for_byte(std::uint8_t byte, GlyphSet glyphs);

// The page view of page `page` of a file whose known length is `known_length`: every cell
// drawn from the file's bytes (zero past its end) up to and including the cell at
// `known_length`, blanks after it.
ExpectedScreen expected_page(const std::string& file, long page, long known_length,
                             GlyphSet glyphs = GlyphSet::UTF8);

// 2000 markers of one colour, as block fill leaves the screen.
ExpectedScreen marker_screen(int attribute);

// Puts the cell for a byte into an expected screen at (row, col).
void put_byte(ExpectedScreen& screen, int row, int col, std::uint8_t byte,
              GlyphSet glyphs = GlyphSet::UTF8);

// Where the page view leaves the visible cursor: one cell right of the last marker it drew
// (on it in column 80), or row 1, column 1 when it drew none.
Position cursor_after_page(const std::string& file, long page, long known_length);

// The file position of a cell of a page.
long page_position(long page, int row, int col);

// The PC attribute (foreground + 16 x background) that a cell's colours stand for, -1 when they
// stand for none (a colour outside the 16 PC colours, an RGB colour, or the terminal's default
// colour, which may be anything: dark or light, depending on the user's theme). Bold raises one
// of the eight dark foregrounds to its bright form, and reverse video swaps the two.
int pc_attribute(const CellStyle& style);

// The PC colour that shows around a glyph (the background, or the foreground in reverse
// video), -1 when it is none of the eight dark PC colours, the terminal's default included. A
// blank shows nothing else.
int shown_background(const CellStyle& style);

// How a capture is read against the expected cells.
struct Reading {
    bool colours = true; // attributes are compared (else only the glyphs)
    // The terminal's clears fill with the background set (bce), which tmux's capture leaves
    // out: there a blank on the terminal's default background counts as one on black.
    bool cleared_black = false;
};

// Whether a captured cell shows what an expected cell does: the glyph, and with colours the
// attribute (for a blank only the colour around it).
bool cell_matches(const PaneCell& got, const ExpectedCell& want, Reading reading);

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

// The differences between a captured screen and the expected one, at most `limit` of them
// listed; empty when the screen matches (it must be 80 wide and at least 25 rows; rows under
// the page are not compared).
std::string screen_differences(const PaneScreen& screen, const ExpectedScreen& expected,
                               Reading reading, int limit = 12);

// The attribute of the information line's text: light grey on black in reverse video, which no
// page cell uses.
constexpr int INFORMATION_ATTRIBUTE = 0x70;

// The differences between the information line on row `row` (1-based) of a captured screen and
// `text` (empty when there is none): the text padded with blanks to the row's width, all of it
// in INFORMATION_ATTRIBUTE, or blanks in attribute 7 (never a bar) when there is no text.
// Without colours, the line is in reverse video and nothing else of it differs from the page's
// style. Empty when the line matches.
std::string information_differences(const PaneScreen& screen, int row, const std::string& text,
                                    Reading reading);

// On a terminal without colours (80 x 25 or more, as above): whether the cells of each expected
// attribute share one style and the styles of the attributes differ from one another, so that blue,
// green and grey cells stay apart. Empty when they do, else what is wrong.
std::string style_differences(const PaneScreen& screen, const ExpectedScreen& expected);
