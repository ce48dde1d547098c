// The expected screens of the page view and of block fill, the PC attributes of a terminal's
// colours, and the comparison of the two with a capture.
//
// The expected screens follow the editor's rules from outside: one cell per byte in reading
// order, bytes 0 and 255 as coloured "0" markers, the view stopping after the cell at the
// known length, the visible cursor beside the last marker drawn. The glyphs are those of the
// tests' own code page 437 table (tests/support/cp437_oracle.h).
#include "tests/e2e/page_oracle.h"

#include <array>
#include <map>
#include <sstream>

namespace {

// The byte of a file at a 1-based position; zero at and past the end.
std::uint8_t byte_at(const std::string& file, long position) {
    if (position < 1 || position > static_cast<long>(file.size())) {
        return 0;
    }
    return static_cast<std::uint8_t>(file[static_cast<std::size_t>(position - 1)]);
}

// Each cell of a page in reading order, with its position, until the view stops.
template <typename Visit>
void visit_page(long page, long known_length, Visit visit) {
    for (int index = 0; index < PAGE_CELLS; ++index) {
        long position = (page - 1) * PAGE_CELLS + index + 1;
        visit(index, position);
        if (position == known_length) {
            return;
        }
    }
}

// The ANSI colour numbers 0 to 7 as PC colour numbers.
constexpr int PC_OF_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A terminal colour as a PC colour 0 to 15, or -1 (the terminal's default colour among them).
int pc_colour(int colour) {
    if (colour < 0 || colour > 15) {
        return -1;
    }
    return PC_OF_ANSI[colour % 8] + (colour >= 8 ? 8 : 0);
}

// Whether a captured screen has the editor's width and at least its rows, so that its first
// cells line up with a page (rows under it show the information line).
bool is_page_sized(const PaneScreen& screen) {
    return screen.width == COLS && screen.height >= ROWS;
}

// The difference of a screen that is smaller than 80 x 25 or of another width.
std::string page_size_difference(const PaneScreen& screen) {
    return "the pane is " + std::to_string(screen.width) + " x " + std::to_string(screen.height) +
           "\n";
}

} // namespace

ExpectedCell cell_for_byte(std::uint8_t byte, GlyphSet glyphs) {
    if (byte == 0) {
        return {"0", BLUE};
    }
    if (byte == 255) {
        return {"0", GREEN};
    }
    return {expected_glyph(byte, glyphs), GREY};
}

ExpectedScreen expected_page(const std::string& file, long page, long known_length,
                             GlyphSet glyphs) {
    ExpectedScreen screen;
    visit_page(page, known_length, [&](int index, long position) {
        screen.cells[static_cast<std::size_t>(index)] =
            cell_for_byte(byte_at(file, position), glyphs);
    });
    return screen;
}

ExpectedScreen marker_screen(int attribute) {
    ExpectedScreen screen;
    screen.cells.fill(ExpectedCell{"0", attribute});
    return screen;
}

void put_byte(ExpectedScreen& screen, int row, int col, std::uint8_t byte, GlyphSet glyphs) {
    screen.cells[static_cast<std::size_t>((row - 1) * COLS + (col - 1))] =
        cell_for_byte(byte, glyphs);
}

Position cursor_after_page(const std::string& file, long page, long known_length) {
    Position cursor{1, 1};
    visit_page(page, known_length, [&](int index, long position) {
        std::uint8_t byte = byte_at(file, position);
        if (byte == 0 || byte == 255) {
            int col = index % COLS + 1;
            cursor = {index / COLS + 1, col == COLS ? COLS : col + 1};
        }
    });
    return cursor;
}

long page_position(long page, int row, int col) {
    return (page - 1) * PAGE_CELLS + (row - 1) * COLS + col;
}

int pc_attribute(const CellStyle& style) {
    int foreground = pc_colour(style.foreground);
    int background = pc_colour(style.background);
    if (foreground < 0 || background < 0 || background > 7) {
        return -1;
    }
    if (style.bold && foreground < 8) {
        foreground += 8;
    }
    if (style.reverse) {
        if (foreground > 7) {
            return -1;
        }
        std::swap(foreground, background);
    }
    return foreground + 16 * background;
}

int shown_background(const CellStyle& style) {
    const int colour = pc_colour(style.reverse ? style.foreground : style.background);
    return colour > 7 ? -1 : colour;
}

bool cell_matches(const PaneCell& got, const ExpectedCell& want, Reading reading) {
    if (got.glyph != want.glyph) {
        return false;
    }
    if (!reading.colours) {
        return true;
    }
    if (want.glyph == " ") {
        const bool cleared =
            reading.cleared_black && !got.style.reverse && got.style.background == DEFAULT_COLOUR;
        return (cleared ? 0 : shown_background(got.style)) == (want.attribute >> 4 & 7);
    }
    return pc_attribute(got.style) == want.attribute;
}

MonoStyle mono_style(const CellStyle& style) {
    return {style.bold, style.dim, style.underline, style.blink, style.reverse};
}

std::string screen_differences(const PaneScreen& screen, const ExpectedScreen& expected,
                               Reading reading, int limit) {
    if (!is_page_sized(screen)) {
        return page_size_difference(screen);
    }
    std::ostringstream text;
    int count = 0;
    for (int index = 0; index < PAGE_CELLS; ++index) {
        const PaneCell& got = screen.cells[static_cast<std::size_t>(index)];
        const ExpectedCell& want = expected.cells[static_cast<std::size_t>(index)];
        if (cell_matches(got, want, reading)) {
            continue;
        }
        int attribute = pc_attribute(got.style);
        if (++count <= limit) {
            text << "row " << index / COLS + 1 << " col " << index % COLS + 1 << ": shows \""
                 << got.glyph << "\" attribute " << attribute << " (" << describe_style(got.style)
                 << "), expected \"" << want.glyph << "\" attribute " << want.attribute << "\n";
        }
    }
    if (count > limit) {
        text << "... " << count - limit << " more cells differ\n";
    }
    return text.str();
}

std::string information_differences(const PaneScreen& screen, int row, const std::string& text,
                                    Reading reading) {
    if (screen.height < row) {
        return "the pane is " + std::to_string(screen.width) + " x " +
               std::to_string(screen.height) + ", with no row " + std::to_string(row) + "\n";
    }
    const int attribute = text.empty() ? GREY : INFORMATION_ATTRIBUTE;
    const MonoStyle plain = {};
    std::ostringstream differences;
    std::size_t at = 0;
    for (int col = 1; col <= screen.width; ++col) {
        const std::size_t length =
            at < text.size() ? utf8_length(static_cast<unsigned char>(text[at])) : 0;
        const ExpectedCell want{length > 0 ? text.substr(at, length) : " ", attribute};
        at += length;
        const PaneCell& got = cell_at(screen, row, col);
        MonoStyle mono = mono_style(got.style);
        const bool reverse = mono.reverse;
        mono.reverse = false;
        const bool same =
            reading.colours ? cell_matches(got, want, reading)
                            : got.glyph == want.glyph && mono == plain && reverse == !text.empty();
        if (!same) {
            differences << "|" << row_text(screen, row) << "\ninformation line col " << col
                        << ": shows \"" << got.glyph << "\" (" << describe_style(got.style)
                        << "), expected \"" << want.glyph << "\" attribute " << attribute << "\n";
            break;
        }
    }
    if (at < text.size()) {
        differences << "expected a line longer than the terminal's row: " << text << "\n";
    }
    return differences.str();
}

std::string style_differences(const PaneScreen& screen, const ExpectedScreen& expected) {
    if (!is_page_sized(screen)) {
        return page_size_difference(screen);
    }
    std::map<int, MonoStyle> styles;
    std::ostringstream text;
    for (int index = 0; index < PAGE_CELLS; ++index) {
        int attribute = expected.cells[static_cast<std::size_t>(index)].attribute;
        const CellStyle& style = screen.cells[static_cast<std::size_t>(index)].style;
        auto [known, added] = styles.emplace(attribute, mono_style(style));
        if (!added && !(known->second == mono_style(style))) {
            text << "row " << index / COLS + 1 << " col " << index % COLS + 1 << " ("
                 << describe_style(style) << ") differs from other cells of attribute " << attribute
                 << "\n";
            break;
        }
    }
    for (auto first = styles.begin(); first != styles.end(); ++first) {
        for (auto second = std::next(first); second != styles.end(); ++second) {
            if (first->second == second->second) {
                text << "attributes " << first->first << " and " << second->first
                     << " look the same\n";
            }
        }
    }
    return text.str();
}
