// The tests' own table of code page 437, an oracle independent of the program's: the glyph
// that each of the 256 codes shows, as a Unicode code point and as the text of a cell (in a
// UTF-8 locale, or the ASCII view of one without), and the UTF-8 forms of the screen's text.
//
// Codes 32 to 126 are ASCII; 0 to 31 and 127 are the PC graphic glyphs, 128 to 255 letters,
// box drawing, Greek and mathematical signs. Codes 0 and 255 look empty (U+0020, U+00A0), so
// their cells, like that of 32, show a blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The Unicode code point of a code in code page 437.
char32_t cp437_code_point(std::uint8_t code);

// A code point as UTF-8 bytes.
std::string utf8_of(char32_t code_point);

// Which glyphs the terminal is expected to show.
enum class GlyphSet { UTF8, ASCII };

// The substitute that a locale without UTF-8 shows for codes outside printable ASCII.
constexpr char ASCII_STAND_IN = '.';

// The glyph (UTF-8 text of one cell) that a code shows when drawn as an ordinary byte: a blank
// for 0, 32 and 255, the code page 437 glyph or the ASCII view for the rest.
std::string expected_glyph(std::uint8_t code, GlyphSet glyphs = GlyphSet::UTF8);

// The length of the UTF-8 character that begins with this byte (1 for a stray byte).
std::size_t utf8_length(unsigned char lead);
