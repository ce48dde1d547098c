// quorvel-bench-floor: the least a page view can cost, to time the editor's PgDn against.
//
// Usage: quorvel-bench-floor [--colours] FILE. It shows page 0 of the file (2000 bytes, one per
// cell of an 80 x 25 terminal, from the top left corner), and for every PgDn it reads the next
// page with one pread and writes its 2000 glyphs as UTF-8 after a cursor home, in one write:
// code page 437 glyphs, a byte 0 or 255 as "0", no colours, no cursor move after it. With
// --colours it writes the page as the byte floor counts it instead: also "ESC [ 3 n m" where
// a cell's colour differs from the one before it (grey 7, blue 4 for 0, green 2 for 255) and,
// after the page, the shortest cursor move to the cell right of the last marker. End (or q)
// ends it. The keys are those of xterm-256color, the benchmark's terminal.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bench/page_floor.h"

namespace {

constexpr std::size_t PAGE = 2000;
constexpr std::string_view PAGE_DOWN = "\x1b[6~";
constexpr std::string_view ENDS[] = {"\x1bOF", "\x1b[F", "\x1b[4~", "q"};
constexpr std::string_view HOME = "\x1b[H";

struct Glyph {
    char bytes[4];
    std::size_t length;
};

std::array<Glyph, 256> make_glyphs() {
    std::array<Glyph, 256> glyphs = {};
    for (int code = 0; code < 256; ++code) {
        const char32_t point = page_cell_char(static_cast<std::uint8_t>(code));
        Glyph& glyph = glyphs[static_cast<std::size_t>(code)];
        if (point < 0x80) {
            glyph = {{static_cast<char>(point)}, 1};
        } else if (point < 0x800) {
            glyph = {
                {static_cast<char>(0xc0 | (point >> 6)), static_cast<char>(0x80 | (point & 0x3f))},
                2};
        } else {
            glyph = {{static_cast<char>(0xe0 | (point >> 12)),
                      static_cast<char>(0x80 | ((point >> 6) & 0x3f)),
                      static_cast<char>(0x80 | (point & 0x3f))},
                     3};
        }
    }
    return glyphs;
}

// The ANSI colour a page cell is drawn in.
int cell_colour(std::uint8_t byte) {
    return byte == 0 ? 4 : byte == 255 ? 2 : 7;
}

// Reads page `page` and writes its glyphs in one write; `colour` is the terminal's colour
// (-1 while the page is written without colours).
void show(int fd, long page, const std::array<Glyph, 256>& glyphs, int& colour) {
    std::uint8_t bytes[PAGE] = {};
    const ssize_t got = pread(fd, bytes, PAGE, static_cast<off_t>(page) * static_cast<off_t>(PAGE));
    (void)got; // bytes past the end stay 0, as the editor shows them
    char out[HOME.size() + (3 + 5) * PAGE + 16];
    std::memcpy(out, HOME.data(), HOME.size());
    std::size_t length = HOME.size();
    std::size_t after_marker = 0; // the cell right of the last marker (its column 80 at most)
    for (std::size_t cell = 0; cell < PAGE; ++cell) {
        const std::uint8_t byte = bytes[cell];
        if (colour >= 0 && cell_colour(byte) != colour) {
            colour = cell_colour(byte);
            const char change[] = {'\x1b', '[', '3', static_cast<char>('0' + colour), 'm'};
            std::memcpy(out + length, change, sizeof change);
            length += sizeof change;
        }
        if (colour >= 0 && colour != 7) {
            after_marker = cell % 80 == 79 ? cell : cell + 1;
        }
        const Glyph& glyph = glyphs[byte];
        std::memcpy(out + length, glyph.bytes, 4);
        length += glyph.length;
    }
    if (colour >= 0) {
        const int row = static_cast<int>(after_marker / 80) + 1;
        const int col = static_cast<int>(after_marker % 80) + 1;
        const int move = row == 1 && col == 1 ? std::snprintf(out + length, 16, "\x1b[H")
                         : col == 1           ? std::snprintf(out + length, 16, "\x1b[%dH", row)
                                    : std::snprintf(out + length, 16, "\x1b[%d;%dH", row, col);
        length += static_cast<std::size_t>(move);
    }
    const ssize_t written = write(STDOUT_FILENO, out, length);
    (void)written;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

int main(int argc, char** argv) {
    const bool coloured = argc == 3 && std::string_view(argv[1]) == "--colours";
    if (argc != 2 && !coloured) {
        return 2;
    }
    const int fd = open(argv[argc - 1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 1;
    }
    struct termios modes = {};
    tcgetattr(STDIN_FILENO, &modes);
    struct termios raw = modes;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    const std::array<Glyph, 256> glyphs = make_glyphs();
    long page = 0;
    // The terminal's colour is not known at first: the first cell sets it.
    int colour = coloured ? 0 : -1;
    show(fd, page, glyphs, colour);
    char input[256];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, input, sizeof input);
        if (got <= 0) {
            break;
        }
        const std::string_view keys(input, static_cast<std::size_t>(got));
        bool ends = false;
        for (std::string_view end : ENDS) {
            ends = ends || contains(keys, end);
        }
        if (ends) {
            break;
        }
        std::size_t presses = 0;
        for (std::size_t at = keys.find(PAGE_DOWN); at != std::string_view::npos;
             at = keys.find(PAGE_DOWN, at + PAGE_DOWN.size())) {
            ++presses;
        }
        if (presses > 0) {
            page += static_cast<long>(presses);
            show(fd, page, glyphs, colour);
        }
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    return 0;
}
