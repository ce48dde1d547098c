// Expected screens of the page view and block fill, and their comparison with a capture.
//
// The oracle follows the editor's rules from outside: one cell per byte in reading order,
// bytes 0 and 255 as coloured "0" markers, the view stopping after the cell at the known
// length, and the visible cursor left beside the last marker drawn.
#include "page_oracle.h"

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

std::string screen_differences(const Screen& screen, const ExpectedScreen& expected, bool colours,
                               int limit) {
    std::ostringstream text;
    int count = 0;
    for (int index = 0; index < PAGE_CELLS; ++index) {
        const Cell& got = screen.cells[static_cast<std::size_t>(index)];
        const ExpectedCell& want = expected.cells[static_cast<std::size_t>(index)];
        int attribute = pc_attribute(got.style);
        bool same = got.glyph == want.glyph && (!colours || attribute == want.attribute);
        if (same) {
            continue;
        }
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
