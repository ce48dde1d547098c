// The glyphs that the screen must show for each byte value, kept apart from the program's own
// table so that the end-to-end tests judge the program by an independent source.
//
// Code page 437 as Unicode code points (the usual mapping of the PC character set, with the
// graphic glyphs for the codes 1 to 31 and 127), and the ASCII view of a locale without UTF-8:
// printable ASCII as itself and every other code as one substitute character.
#pragma once

#include <cstdint>
#include <string>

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
