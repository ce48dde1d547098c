// Code page 437: the glyph of every code as a Unicode code point, and the way back.
//
// CP437_GLYPHS is indexed by the code 0 to 255. Codes 1 to 31 and 127 are the PC's graphic
// glyphs, 128 to 254 its letters, box drawing and symbols. Codes 0, 32 and 255 all look empty:
// 0 and 32 are a blank, 255 is the no-break space, which a terminal shows as a blank. The way
// back (typed characters to codes) searches the same table, so the two cannot disagree.
#include "console/cp437.h"

#include <algorithm>

namespace {

constexpr char32_t NO_BREAK_SPACE = U'\u00A0';
constexpr std::uint8_t NO_BREAK_SPACE_CODE = 255;

bool is_printable_ascii(char32_t character) {
    return character >= 32 && character <= 126;
}

} // namespace

// Eight codes a row; the comment is the first code of the row.
// clang-format off
const std::array<char32_t, 256> CP437_GLYPHS = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', // 0
    U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼', // 8
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', // 16
    U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼', // 24
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', // 32
    U'(', U')', U'*', U'+', U',', U'-', U'.', U'/', // 40
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', // 48
    U'8', U'9', U':', U';', U'<', U'=', U'>', U'?', // 56
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', // 64
    U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O', // 72
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', // 80
    U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_', // 88
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', // 96
    U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o', // 104
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', // 112
    U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂', // 120
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', // 128
    U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å', // 136
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', // 144
    U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ', // 152
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', // 160
    U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»', // 168
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', // 176
    U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐', // 184
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', // 192
    U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧', // 200
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', // 208
    U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀', // 216
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', // 224
    U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩', // 232
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', // 240
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0', // 248
};
// clang-format on

char32_t cp437_glyph(std::uint8_t code) {
    return CP437_GLYPHS[code];
}

char ascii_glyph(std::uint8_t code) {
    if (code == 0 || code == NO_BREAK_SPACE_CODE) {
        return ' ';
    }
    if (is_printable_ascii(code)) {
        return static_cast<char>(code);
    }
    return ASCII_SUBSTITUTE;
}

// ASCII comes back as itself and the no-break space as 255; anything else is searched among
// the graphic codes, so a blank typed never becomes code 0.
std::optional<std::uint8_t> cp437_code(char32_t character) {
    if (is_printable_ascii(character)) {
        return static_cast<std::uint8_t>(character);
    }
    if (character == NO_BREAK_SPACE) {
        return NO_BREAK_SPACE_CODE;
    }
    if (character < 32 || character == 127) {
        return std::nullopt;
    }
    auto found = std::find(CP437_GLYPHS.begin() + 1, CP437_GLYPHS.end(), character);
    if (found == CP437_GLYPHS.end()) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(found - CP437_GLYPHS.begin());
}
