// Code page 437: the glyph of each of the 256 codes as a Unicode code point, and back.
//
// Codes 0, 32 and 255 look empty (U+0020, U+0020, U+00A0 shown as a blank); 1 to 31 and 127
// are the PC graphic glyphs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The Unicode code point shown for each code.
extern const std::array<char32_t, 256> CP437_GLYPHS;

// The glyph of a code as a code point.
char32_t cp437_glyph(std::uint8_t code);

// The ASCII character shown for a code where the locale has no UTF-8: printable ASCII as
// itself, 0, 32 and 255 as a blank, every other code as ASCII_SUBSTITUTE.
constexpr char ASCII_SUBSTITUTE = '.';
char ascii_glyph(std::uint8_t code);

// The code of a typed Unicode character, nothing when code page 437 lacks it. The letters,
// digits and punctuation of ASCII come back as themselves; control characters are not looked
// up here.
std::optional<std::uint8_t> cp437_code(char32_t character);
