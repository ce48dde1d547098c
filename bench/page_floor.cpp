// The code page 437 glyph table and the byte floor of one page.
//
// The table is the benchmark's own, written from the code page, so that the floor and the
// check that a page is on the screen do not depend on the program being measured.
#include "bench/page_floor.h"

#include <array>
#include <string>

namespace {

// Codes 0 to 31: the PC graphic glyphs (code 0 shows empty).
constexpr std::array<char32_t, 32> LOW_GLYPHS = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Codes 128 to 255: letters, box drawing, Greek and mathematical signs.
constexpr std::array<char32_t, 128> HIGH_GLYPHS = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr long COLOUR_CHANGE_BYTES = 5;
constexpr int GREY = 7;

int cell_colour(std::uint8_t byte) {
    return byte == 0 ? 1 : byte == 255 ? 2 : GREY;
}

// The bytes of the shortest cursor move to a 1-based cell: ESC [ H, ESC [ r H or ESC [ r ; c H.
long cursor_move_bytes(int row, int col) {
    if (row == 1 && col == 1) {
        return 3;
    }
    long bytes = 3 + static_cast<long>(std::to_string(row).size());
    if (col != 1) {
        bytes += 1 + static_cast<long>(std::to_string(col).size());
    }
    return bytes;
}

} // namespace

char32_t cp437_char(std::uint8_t code) {
    if (code < 32) {
        return LOW_GLYPHS[code];
    }
    if (code == 127) {
        return 0x2302;
    }
    return code < 128 ? code : HIGH_GLYPHS[code - 128u];
}

int utf8_length(char32_t character) {
    return character < 0x80 ? 1 : character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
}

char32_t page_cell_char(std::uint8_t byte) {
    return byte == 0 || byte == 255 ? U'0' : cp437_char(byte);
}

PageFloor page_floor(std::span<const std::uint8_t> page) {
    PageFloor floor;
    int colour = GREY;
    int cursor_row = 1;
    int cursor_col = 1;
    for (std::size_t i = 0; i < page.size(); ++i) {
        std::uint8_t byte = page[i];
        floor.glyph_bytes += utf8_length(page_cell_char(byte));
        if (cell_colour(byte) != colour) {
            colour = cell_colour(byte);
            floor.colour_bytes += COLOUR_CHANGE_BYTES;
        }
        if (colour != GREY) {
            int col = static_cast<int>(i % 80) + 1;
            cursor_row = static_cast<int>(i / 80) + 1;
            cursor_col = col < 80 ? col + 1 : 80;
        }
    }
    floor.cursor_bytes = cursor_move_bytes(1, 1) + cursor_move_bytes(cursor_row, cursor_col);
    return floor;
}
