// What the editor's screen must show, worked out from a file's bytes: the glyph of each byte,
// the page view's cells, the markers of block fill, and where the page view leaves the
// visible cursor. The glyphs come from a code page 437 table of the tests' own, so that the
// program is judged by an independent source; a locale without UTF-8 shows printable ASCII as
// itself and one substitute character for every other code.
//
// Cells are in reading order, index (row - 1) x 80 + (col - 1); file positions are 1-based,
// page p showing positions (p - 1) x 2000 + 1 to p x 2000. Attributes are the PC's: 7 light
// grey, 1 blue, 2 green, each on black.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen_capture.h"

// Which glyphs the terminal is expected to show.
enum class GlyphSet { UTF8, ASCII };

// The substitute that a locale without UTF-8 shows for codes outside printable ASCII.
constexpr char ASCII_STAND_IN = '.';

// The Unicode code point of a code in code page 437 (0 and 255 are blanks).
char32_t cp437_code_point(std::uint8_t code);

// A code point as UTF-8 bytes.
std::string utf8_of(char32_t code_point);

// The glyph (UTF-8 text of one cell) that a byte of value code shows when drawn as an ordinary
// byte: a blank for 32, the code page 437 glyph or the ASCII view for the rest.
std::string expected_glyph(std::uint8_t code, GlyphSet glyphs);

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

// The differences between a captured screen and the expected one, at most `limit` of them
// listed; empty when the screen matches. Attributes are compared when `colours` is set.
std::string screen_differences(const Screen& screen, const ExpectedScreen& expected, bool colours,
                               int limit = 12);

// On a terminal without colours: whether the cells of each expected attribute share one style
// and the styles of the attributes differ from one another, so that blue, green and grey cells
// stay apart. Empty when they do, else what is wrong.
std::string style_differences(const Screen& screen, const ExpectedScreen& expected);
