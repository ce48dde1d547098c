// What a page of 2000 bytes must cost at least on an xterm-256color terminal.
//
// The floor of one page is the UTF-8 bytes of its 2000 glyphs (code page 437; bytes 0 and 255
// show as a coloured "0"), one colour change of 5 bytes ("ESC [ 3 n m") wherever the colour
// differs from the cell before (grey, blue for 0, green for 255, starting from grey), one cursor
// home before the first cell and one cursor move to where the visible cursor ends: one cell
// after the last marker, or the first cell when the page has none.
#pragma once

#include <cstdint>
#include <span>

// The Unicode character that code page 437 shows for a code.
char32_t cp437_char(std::uint8_t code);

// The number of bytes of a character in UTF-8.
int utf8_length(char32_t character);

// The character that the editor's page shows in the cell of a byte.
char32_t page_cell_char(std::uint8_t byte);

struct PageFloor {
    long glyph_bytes = 0;
    long colour_bytes = 0;
    long cursor_bytes = 0;
};

// The floor of the page that shows these bytes (at most 2000; cells in reading order).
PageFloor page_floor(std::span<const std::uint8_t> page);

inline long floor_total(const PageFloor& floor) {
    return floor.glyph_bytes + floor.colour_bytes + floor.cursor_bytes;
}
