// The terminal's screen as the terminal tests see it, and its comparison with the model.
//
// A screen is width x height cells in reading order, each a glyph (UTF-8, blanks as " ", a
// no-break space too) and a PC foreground colour: 1 blue, 2 green, 7 light grey (also the
// terminal's default colour), 100 + n for any other colour n. The cursor is 1-based. The
// expected glyphs come from the tests' own code page 437 table, never from the program's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/reliability/edit_model.h"
#include "tests/support/pane_capture.h"

struct TerminalScreen {
    int width = 0;
    int height = 0;
    std::vector<std::string> glyphs;
    std::vector<int> colours;
    int cursor_row = 0;
    int cursor_col = 0;
    bool cursor_visible = false;
};

// The glyphs and foreground colours of a captured pane, and its cursor.
TerminalScreen terminal_screen(const PaneScreen& pane);

// The rows as text, one per line.
std::string screen_text(const TerminalScreen& screen);

// Whether a text stands anywhere on the screen.
bool screen_shows(const TerminalScreen& screen, const std::string& text);

// The glyph a cell of the given code shows, as UTF-8.
std::string glyph_text(std::uint8_t code);

// What differs between the pane and the model's screen and visible cursor; empty when
// nothing does. Blank cells are compared by glyph only, since a blank shows no colour.
std::string terminal_difference(const TerminalScreen& screen, const EditModel& model);
