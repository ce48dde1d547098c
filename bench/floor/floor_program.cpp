// quorvel-bench-floor: the least a page view can cost, to time the editor's PgDn against.
//
// Usage: quorvel-bench-floor FILE. It shows page 0 of the file (2000 bytes, one per cell of an
// 80 x 25 terminal, from the top left corner), and for every PgDn it reads the next page with
// one pread and writes its 2000 glyphs as UTF-8 after a cursor home, in one write: code page
// 437 glyphs, a byte 0 or 255 as "0", no colours, no cursor move after it. End (or q) ends it.
// The keys are those of xterm-256color, the benchmark's terminal.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "page_floor.h"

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

// Reads page `page` and writes its glyphs in one write.
void show(int fd, long page, const std::array<Glyph, 256>& glyphs) {
    std::uint8_t bytes[PAGE] = {};
    const ssize_t got = pread(fd, bytes, PAGE, static_cast<off_t>(page) * static_cast<off_t>(PAGE));
    (void)got; // bytes past the end stay 0, as the editor shows them
    char out[HOME.size() + 3 * PAGE];
    std::memcpy(out, HOME.data(), HOME.size());
    std::size_t length = HOME.size();
    for (const std::uint8_t byte : bytes) {
        const Glyph& glyph = glyphs[byte];
        std::memcpy(out + length, glyph.bytes, 4);
        length += glyph.length;
    }
    const ssize_t written = write(STDOUT_FILENO, out, length);
    (void)written;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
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
    show(fd, page, glyphs);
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
            show(fd, page, glyphs);
        }
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    return 0;
}
