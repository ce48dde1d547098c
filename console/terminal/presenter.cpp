// The presenter: the console's cell memory shown on the terminal through ncursesw.
//
// The 80 x 25 cells go to the top left of the terminal, cell (r, c) to line r - 1, column
// c - 1. A copy of what was last shown decides which cells are sent: a present writes only
// changed cells into curses, a run of neighbours at a time, then one doupdate sends them. PC
// colours become colour pairs made when first needed (light grey on black is curses' own pair
// 0); the glyphs are code page 437 in Unicode, or ASCII without UTF-8, and the curses cells of
// an attribute's 256 codes are built once, when the attribute is first shown.
// A terminal under 80 x 25 shows a one-line notice instead, until it is large enough again.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <string>

#define NCURSES_NOMACROS
#include <curses.h>

#include "console/cp437.h"
#include "console/host.h"
#include "console/terminal/terminal_internal.h"
#include "system/failure.h"

namespace {

constexpr const char* SIZE_NOTICE = "quorvel needs a terminal of at least 80 x 25";
constexpr int CURSOR_UNDERLINE = 3; // DECSCUSR: blinking underline, as the PC's cursor
constexpr int CURSOR_BLOCK = 1;     // DECSCUSR: blinking block
constexpr int LIGHT_GREY = 7;
// Attributes whose curses cells are kept built; a screen shows few (the page three).
constexpr std::size_t BUILT_ATTRIBUTES = 8;

// The curses colour of each of the eight PC base colours (black, blue, green, cyan, red,
// magenta, brown, light grey).
constexpr std::array<short, 8> CURSES_COLOURS = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                 COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                 COLOR_YELLOW, COLOR_WHITE};

struct Presenter {
    bool active = false;
    bool colours = false;        // the terminal has colours
    bool bright_colours = false; // colours 8 to 15 exist; else bright is bold
    std::array<wchar_t, 256> glyphs = {};
    std::array<short, 128> pairs = {}; // by background * 16 + foreground; 0 not yet made
    short next_pair = 1;
    // By attribute: 1 + the index of its row in built_cells; 0 while it has none.
    std::array<std::uint8_t, 256> built_row = {};
    std::size_t built_rows = 0;
    std::array<ScreenCell, SCREEN_CELLS> shown = {};
    bool shown_valid = false; // false: every cell is sent at the next present
    bool too_small = false;
    bool redraw_all = true;  // the next present starts from an erased terminal
    int bells = 0;           // bells already rung
    int cursor_mode = -1;    // the curs_set value last sent
    int cursor_shape = -1;   // the DECSCUSR shape last sent
    std::string set_shape;   // terminfo Ss, empty when the shape cannot be set
    std::string reset_shape; // terminfo Se
};

Presenter presenter;
// The curses cell of every code in each of the first BUILT_ATTRIBUTES attributes shown.
std::array<std::array<cchar_t, 256>, BUILT_ATTRIBUTES> built_cells;

std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
}

// The glyph shown for each code: its code page 437 character where the locale can show it in
// one column, else its ASCII substitute.
void choose_glyphs(bool utf8) {
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        const char32_t glyph = cp437_glyph(byte);
        wchar_t shown = static_cast<wchar_t>(ascii_glyph(byte));
        if (utf8 && glyph == U'\u00A0') {
            shown = L' '; // the no-break space of code 255 is shown as the blank it is
        } else if (utf8 && wcwidth(static_cast<wchar_t>(glyph)) == 1) {
            shown = static_cast<wchar_t>(glyph);
        }
        presenter.glyphs[static_cast<std::size_t>(code)] = shown;
    }
}

// The colour pair of a foreground (0 to 15) on a background (0 to 7), made when first used;
// pair 0 (the terminal's default colours) when the terminal has run out of pairs. Light grey
// on black is pair 0 itself: without use_default_colors curses sends pair 0 as white on
// black, and it returns to pair 0 after every update, so grey text then needs no colours.
short colour_pair(int foreground, int background) {
    if (foreground == LIGHT_GREY && background == 0) {
        return 0;
    }
    short& pair = presenter.pairs[static_cast<std::size_t>(background * 16 + foreground)];
    if (pair == 0 && presenter.next_pair < COLOR_PAIRS) {
        short curses_foreground = CURSES_COLOURS[static_cast<std::size_t>(foreground & 7)];
        if (foreground >= 8 && presenter.bright_colours) {
            curses_foreground = static_cast<short>(curses_foreground + 8);
        }
        init_pair(presenter.next_pair, curses_foreground,
                  CURSES_COLOURS[static_cast<std::size_t>(background)]);
        pair = presenter.next_pair++;
    }
    return pair;
}

// The curses attributes of a PC attribute byte. Without colours, blue text (the 0 marker) is
// underlined and green text (the 255 marker) bold, so that 0, 48 and 255 stay apart.
attr_t cell_attributes(std::uint8_t attribute, short& pair) {
    const int foreground = attribute & 0x0f;
    const int background = (attribute >> 4) & 0x07;
    attr_t attributes = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
    pair = 0;
    if (presenter.colours) {
        pair = colour_pair(foreground, background);
        if (foreground >= 8 && !presenter.bright_colours) {
            attributes |= A_BOLD;
        }
        return attributes;
    }
    if (background != 0) {
        attributes |= A_REVERSE;
    }
    if ((foreground & 7) == 1) {
        attributes |= A_UNDERLINE;
    }
    if ((foreground & 7) == 2 || foreground >= 8) {
        attributes |= A_BOLD;
    }
    return attributes;
}

// The curses cell of a code in an attribute, built from scratch.
cchar_t make_cell(std::uint8_t code, std::uint8_t attribute) {
    short pair = 0;
    const attr_t attributes = cell_attributes(attribute, pair);
    const wchar_t text[2] = {presenter.glyphs[code], L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attributes, pair, nullptr);
    return cell;
}

// The curses cell of a screen cell: from the built cells of its attribute, built now when the
// attribute is new and there is room for it.
cchar_t curses_cell(ScreenCell cell) {
    std::uint8_t& row = presenter.built_row[cell.attribute];
    if (row == 0 && presenter.built_rows < BUILT_ATTRIBUTES) {
        std::array<cchar_t, 256>& cells = built_cells[presenter.built_rows++];
        for (int code = 0; code < 256; ++code) {
            cells[static_cast<std::size_t>(code)] =
                make_cell(static_cast<std::uint8_t>(code), cell.attribute);
        }
        row = static_cast<std::uint8_t>(presenter.built_rows);
    }
    if (row == 0) {
        return make_cell(cell.code, cell.attribute);
    }
    return built_cells[static_cast<std::size_t>(row - 1)][cell.code];
}

// Notes a cell as shown; true when it differs from what is shown.
bool take_changed_cell(const ConsoleState& state, std::size_t index) {
    const ScreenCell cell = state.cells[index];
    ScreenCell& shown = presenter.shown[index];
    if (presenter.shown_valid && cell == shown) {
        return false;
    }
    shown = cell;
    return true;
}

// Copies the changed cells of one row into curses, each run of neighbours in one call; true
// when any changed.
bool draw_changed_row(const ConsoleState& state, int row) {
    std::array<cchar_t, SCREEN_COLS> run;
    int run_start = 0;
    int run_length = 0;
    bool changed = false;
    for (int col = 0; col <= SCREEN_COLS; ++col) {
        const auto index = static_cast<std::size_t>(row * SCREEN_COLS + col);
        if (col < SCREEN_COLS && take_changed_cell(state, index)) {
            run_start = run_length == 0 ? col : run_start;
            run[static_cast<std::size_t>(run_length++)] = curses_cell(state.cells[index]);
        } else if (run_length > 0) {
            // Copying cells in leaves the curses cursor alone and never wraps or scrolls.
            mvwadd_wchnstr(stdscr, row, run_start, run.data(), run_length);
            run_length = 0;
            changed = true;
        }
    }
    return changed;
}

// Sends the cells that differ from what is shown; true when any did.
bool draw_changed_cells(const ConsoleState& state) {
    bool changed = false;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        changed = draw_changed_row(state, row) || changed;
    }
    presenter.shown_valid = true;
    return changed;
}

// Shows, hides and places the terminal's cursor, and gives the bytes of a new cursor shape
// in shape_bytes; true when anything changed.
bool place_terminal_cursor(const ConsoleState& state, std::string& shape_bytes) {
    const bool block = state.cursor_shape == CursorShape::HALF_BLOCK;
    bool changed = false;
    if (!presenter.set_shape.empty()) {
        const int shape = block ? CURSOR_BLOCK : CURSOR_UNDERLINE;
        if (state.cursor_visible && shape != presenter.cursor_shape) {
            shape_bytes = tiparm(presenter.set_shape.c_str(), shape);
            presenter.cursor_shape = shape;
            changed = true;
        }
    }
    int mode = 0;
    if (state.cursor_visible) {
        mode = block && presenter.set_shape.empty() ? 2 : 1;
    }
    if (mode != presenter.cursor_mode) {
        curs_set(mode);
        presenter.cursor_mode = mode;
        changed = true;
    }
    // The pending wrap (column 81) keeps the cursor on column 80, as the PC shows it.
    const int column = std::min(state.cursor_col, SCREEN_COLS);
    int line = 0, col = 0;
    getyx(stdscr, line, col);
    if (line != state.cursor_row - 1 || col != column - 1) {
        wmove(stdscr, state.cursor_row - 1, column - 1);
        changed = true;
    }
    return changed;
}

void show_size_notice() {
    mvwaddnstr(stdscr, 0, 0, SIZE_NOTICE, COLS);
    curs_set(0);
    presenter.cursor_mode = 0;
}

// Takes the terminal's size; the next present sends everything again.
void measure_terminal() {
    struct winsize size = {};
    if (ioctl(terminal_state().tty_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
    }
    presenter.too_small = LINES < SCREEN_ROWS || COLS < SCREEN_COLS;
    presenter.redraw_all = true;
}

// Starts a present of everything: the terminal may have moved or dropped what it showed.
void start_full_redraw() {
    werase(stdscr);
    clearok(curscr, TRUE);
    presenter.shown_valid = false;
    presenter.cursor_mode = -1;
    presenter.redraw_all = false;
    if (presenter.too_small) {
        show_size_notice();
    }
}

} // namespace

void start_presenter(bool utf8) {
    presenter.colours = has_colors();
    if (presenter.colours) {
        start_color();
        presenter.bright_colours = COLORS >= 16;
    }
    choose_glyphs(utf8);
    presenter.set_shape = capability("Ss");
    presenter.reset_shape = capability("Se");
    presenter.active = true;
    measure_terminal();
}

void present_after_resize() {
    if (presenter.active) {
        measure_terminal();
        host_present(console());
    }
}

void host_present(const ConsoleState& state) {
    if (!presenter.active) {
        return;
    }
    bool changed = presenter.redraw_all;
    if (presenter.redraw_all) {
        start_full_redraw();
    }
    std::string shape_bytes;
    if (!presenter.too_small) {
        changed = draw_changed_cells(state) || changed;
        changed = place_terminal_cursor(state, shape_bytes) || changed;
    }
    if (state.bells != presenter.bells) {
        beep();
        presenter.bells = state.bells;
        changed = true;
    }
    if (changed) {
        wnoutrefresh(stdscr);
        doupdate();
    }
    // putp would send these to standard output; they belong on the terminal, after the update.
    write_fully(terminal_state().tty_fd, shape_bytes);
}

void host_restore_terminal() {
    if (!presenter.active) {
        return;
    }
    presenter.active = false;
    curs_set(1);
    write_fully(terminal_state().tty_fd, presenter.reset_shape);
    endwin(); // leaves the alternate screen, keypad strings off, modes as found
    emergency_terminal_restore = nullptr; // the terminal is given back already
}
