// Reading the glyphs and colours of the pane off its capture, and comparing them with the
// model's screen.
//
// Only the foreground colour tells the page's cells apart here (grey bytes, blue and green
// markers), so the background and the styles of a cell are not looked at. Every glyph of code
// page 437 is one cell wide.
#include "tests/reliability/terminal_screen.h"

#include <cctype>
#include <sstream>

#include "tests/support/cp437_oracle.h"

namespace {

// A palette colour as the PC colour that it shows: both intensities of blue, green and grey
// alike, since the page uses only the dark three.
int pc_colour(int palette) {
    if (palette == DEFAULT_COLOUR || palette == 7 || palette == 15) {
        return 7;
    }
    if (palette == 4 || palette == 12) {
        return 1;
    }
    if (palette == 2 || palette == 10) {
        return 2;
    }
    return 100 + palette;
}

} // namespace

TerminalScreen terminal_screen(const PaneScreen& pane) {
    TerminalScreen screen;
    screen.width = pane.width;
    screen.height = pane.height;
    for (const PaneCell& cell : pane.cells) {
        screen.glyphs.push_back(cell.glyph == "\xc2\xa0" ? " " : cell.glyph);
        screen.colours.push_back(pc_colour(cell.style.foreground));
    }
    screen.cursor_row = pane.cursor.row;
    screen.cursor_col = pane.cursor.col;
    screen.cursor_visible = pane.cursor.visible;
    return screen;
}

std::string screen_text(const TerminalScreen& screen) {
    std::string text;
    for (int index = 0; index < screen.width * screen.height; ++index) {
        text += screen.glyphs[static_cast<std::size_t>(index)];
        if (index % screen.width == screen.width - 1) {
            text += '\n';
        }
    }
    return text;
}

bool screen_shows(const TerminalScreen& screen, const std::string& text) {
    return screen_text(screen).find(text) != std::string::npos;
}

std::string glyph_text(std::uint8_t code) {
    return expected_glyph(code, GlyphSet::UTF8);
}

// A cell matches when glyph and colour agree; a call-site cell of a report matches any
// hexadecimal digit or the colon.
std::string terminal_difference(const TerminalScreen& screen, const EditModel& model) {
    if (screen.width != MODEL_COLS || screen.height != MODEL_ROWS) {
        return "the pane is " + std::to_string(screen.width) + " x " +
               std::to_string(screen.height) + "\n";
    }
    std::ostringstream out;
    int differences = 0;
    for (int index = 0; index < MODEL_CELLS; ++index) {
        const ModelCell& expected = model.cells[static_cast<std::size_t>(index)];
        const std::string& glyph = screen.glyphs[static_cast<std::size_t>(index)];
        int colour = screen.colours[static_cast<std::size_t>(index)];
        bool same = expected.is_call_site
                        ? glyph.size() == 1 && (std::isxdigit(glyph[0]) != 0 || glyph[0] == ':')
                        : glyph == glyph_text(expected.code) &&
                              (glyph == " " || colour == expected.attribute);
        if (!same && ++differences <= 5) {
            out << "cell (" << index / MODEL_COLS + 1 << ", " << index % MODEL_COLS + 1 << "): \""
                << glyph << "\" colour " << colour << ", model \"" << glyph_text(expected.code)
                << "\" colour " << int(expected.attribute) << "\n";
        }
    }
    bool cursor_same = screen.cursor_visible && screen.cursor_row == model.text_row &&
                       screen.cursor_col == shown_cursor_col(model);
    if (!cursor_same) {
        out << "cursor (" << screen.cursor_row << ", " << screen.cursor_col << ")"
            << (screen.cursor_visible ? "" : " hidden") << ", model (" << model.text_row << ", "
            << shown_cursor_col(model) << ")\n";
    }
    if (differences > 0 || !cursor_same) {
        out << differences << " cells differ\nscreen:\n"
            << screen_text(screen) << "model:\n"
            << model_screen_text(model);
    }
    return out.str();
}
