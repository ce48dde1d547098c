// The presenter: the console's cell memory shown on the terminal, in frames of its own making.
//
// The terminal shows a window onto the 80 x 25 screen (all of it when the terminal is large
// enough; view_window.h says which part otherwise): screen cell (r, c) goes to terminal line
// r - top, column c - left, both from 0. A terminal of 26 lines or more shows the information
// line under the page. A copy of what the terminal shows decides which cells are sent; a frame
// is the changed cells, the colour changes and cursor moves between them, the cursor's state,
// built from terminfo strings looked up once, and goes out in one write. Glyphs are code page
// 437 in UTF-8, or ASCII without UTF-8. Below the minimum size a one-line notice is shown.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/host.h"
#include "console/terminal/terminal_internal.h"
#include "console/view_window.h"
#include "system/failure.h"

namespace {

constexpr std::string_view SIZE_NOTICE = "quorvel needs a terminal of at least 20 x 3";
constexpr int CURSOR_UNDERLINE = 3;    // DECSCUSR: blinking underline, as the PC's cursor
constexpr int CURSOR_BLOCK = 1;        // DECSCUSR: blinking block
constexpr int INFORMATION_STYLE = 256; // the style of the information line, beside the 256
constexpr int STYLES = 257;            // attributes
constexpr std::uint32_t UNKNOWN_CELL = 0xffffffff;
constexpr std::size_t FRAME_RESERVE = 16384;
// More single-cell moves left than this cost more than one parameterised move.
constexpr int LARGEST_STEPS_LEFT = 4;

// The terminal colour of each of the eight PC base colours for setaf/setab, whose order is
// ANSI's (black, red, green, yellow, blue, magenta, cyan, white); setf/setb use the PC's own.
constexpr std::array<int, 8> ANSI_COLOURS = {0, 4, 2, 6, 1, 5, 3, 7};

// The modes of a style, one bit each, in the order of Strings::modes.
constexpr unsigned BOLD = 1;
constexpr unsigned BLINK = 2;
constexpr unsigned UNDERLINE = 4;
constexpr unsigned REVERSE = 8;

// What a cell looks like on the terminal: colours (-1: the terminal's default) and modes.
struct Style {
    int foreground = -1;
    int background = -1;
    unsigned modes = 0;
};

// The terminfo strings the frames are made of, padding removed; empty where the entry has none.
struct Strings {
    std::string cup, clear, sgr0, bel, civis, cnorm, cvvis, shape, reset_shape;
    std::string rmam, smam, cub1, cub, cuf;
    std::array<std::string, 4> modes;        // bold, blink, smul, rev by bit of Mode
    std::array<std::string, 16> foregrounds; // by PC colour
    std::array<std::string, 8> backgrounds;  // by PC colour
    bool auto_margins = false;               // am: writing the last column moves on
    bool wrap_deferred = false;              // xenl: ... only with the next character
    bool move_in_modes = false;              // msgr: moving keeps the modes intact
    bool ansi_cup = false;                   // cup is ESC [ row ; col H, formatted here
    bool ansi_cub = false;                   // cub is ESC [ n D
    bool ansi_cuf = false;                   // cuf is ESC [ n C
};

struct Glyph {
    char bytes[4] = {};
    std::uint8_t length = 0;
};

struct Presenter {
    bool active = false;
    Strings strings;
    bool colours = false;
    bool back_colour_erase = false; // bce: clearing fills with the background set
    std::array<Glyph, 256> glyphs = {};
    std::array<Style, STYLES> styles = {};
    int rows = 25; // the terminal's size
    int cols = 80;
    ViewWindow window;
    bool too_small = false;
    bool redraw_all = true; // the next frame starts by clearing the terminal
    // What the terminal shows: code | style << 8 per cell of the window, the information line
    // as one more row, UNKNOWN_CELL where it is not known.
    std::array<std::uint32_t, (SCREEN_ROWS + 1)* SCREEN_COLS> shown = {};
    Style style; // the terminal's current style
    bool style_known = false;
    int at_row = -1;       // the terminal's cursor; -1 when not known
    int at_col = -1;       // cols: the deferred wrap after the last column
    int bells = 0;         // bells already rung
    int cursor_mode = -1;  // 0 hidden, 1 normal, 2 very visible; -1 not known
    int cursor_shape = -1; // the DECSCUSR shape last sent
    std::string frame;
};

Presenter presenter;

// ---- Terminfo strings

std::string string_capability(const char* name) {
    return terminfo_string(name);
}

std::string parameterised(const std::string& text, int value) {
    return terminfo_parameterised(text, value, 0);
}

void load_colours(Strings& s) {
    const std::string setaf = string_capability("setaf");
    const std::string setab = string_capability("setab");
    const std::string setf = string_capability("setf");
    const std::string setb = string_capability("setb");
    const bool ansi = !setaf.empty();
    const std::string& foreground = ansi ? setaf : setf;
    const std::string& background = ansi ? setab : setb;
    const bool bright = terminfo_number("colors") >= 16;
    for (int colour = 0; colour < 16; ++colour) {
        const int base = ansi ? ANSI_COLOURS[static_cast<std::size_t>(colour & 7)] : colour & 7;
        // Without 16 colours a bright colour is its dark one in bold (see style_of).
        const int value = colour >= 8 && bright ? base + 8 : base;
        s.foregrounds[static_cast<std::size_t>(colour)] = parameterised(foreground, value);
        if (colour < 8) {
            s.backgrounds[static_cast<std::size_t>(colour)] = parameterised(background, base);
        }
    }
    presenter.colours =
        terminfo_number("colors") >= 8 && !s.foregrounds[7].empty() && !s.backgrounds[0].empty();
}

void load_strings() {
    Strings& s = presenter.strings;
    s.cup = string_capability("cup");
    s.clear = string_capability("clear");
    s.sgr0 = string_capability("sgr0");
    s.bel = string_capability("bel");
    s.civis = string_capability("civis");
    s.cnorm = string_capability("cnorm");
    s.cvvis = string_capability("cvvis");
    s.shape = string_capability("Ss");
    s.reset_shape = string_capability("Se");
    s.rmam = string_capability("rmam");
    s.smam = string_capability("smam");
    s.cub1 = string_capability("cub1");
    s.cub = string_capability("cub");
    s.cuf = string_capability("cuf");
    s.modes = {string_capability("bold"), string_capability("blink"), string_capability("smul"),
               string_capability("rev")};
    s.auto_margins = terminfo_flag("am");
    s.wrap_deferred = terminfo_flag("xenl");
    s.move_in_modes = terminfo_flag("msgr");
    s.ansi_cup = s.cup == "\x1b[%i%p1%d;%p2%dH";
    s.ansi_cub = s.cub == "\x1b[%p1%dD";
    s.ansi_cuf = s.cuf == "\x1b[%p1%dC";
    presenter.back_colour_erase = terminfo_flag("bce");
    load_colours(s);
}

// ---- Glyphs and styles

Glyph utf8_glyph(char32_t point) {
    Glyph glyph;
    auto put = [&glyph](unsigned value) { glyph.bytes[glyph.length++] = static_cast<char>(value); };
    if (point < 0x80) {
        put(point);
    } else if (point < 0x800) {
        put(0xc0 | (point >> 6));
        put(0x80 | (point & 0x3f));
    } else {
        put(0xe0 | (point >> 12));
        put(0x80 | ((point >> 6) & 0x3f));
        put(0x80 | (point & 0x3f));
    }
    return glyph;
}

// The bytes shown for each code: its code page 437 character in UTF-8 where the locale can show
// it in one column, else its ASCII substitute.
void choose_glyphs(bool utf8) {
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        const char32_t point = cp437_glyph(byte);
        Glyph glyph = utf8_glyph(static_cast<unsigned char>(ascii_glyph(byte)));
        if (utf8 && point == U'\u00A0') {
            glyph = utf8_glyph(U' '); // the no-break space of code 255 is the blank it shows
        } else if (utf8 && wcwidth(static_cast<wchar_t>(point)) == 1) {
            glyph = utf8_glyph(point);
        }
        presenter.glyphs[static_cast<std::size_t>(code)] = glyph;
    }
}

// The terminal style of a PC attribute. Without colours, blue text (the 0 marker) is
// underlined and green text (the 255 marker) bold, so that 0, 48 and 255 stay apart.
Style style_of(int attribute) {
    const int foreground = attribute & 0x0f;
    const int background = (attribute >> 4) & 0x07;
    Style style;
    style.modes = (attribute & 0x80) != 0 ? BLINK : 0u;
    if (presenter.colours) {
        style.foreground = foreground;
        style.background = background;
        if (foreground >= 8 && terminfo_number("colors") < 16) {
            style.modes |= BOLD;
        }
        return style;
    }
    style.modes |= background != 0 ? REVERSE : 0u;
    style.modes |= (foreground & 7) == 1 ? UNDERLINE : 0u;
    style.modes |= (foreground & 7) == 2 || foreground >= 8 ? BOLD : 0u;
    return style;
}

void make_styles() {
    for (int attribute = 0; attribute < 256; ++attribute) {
        presenter.styles[static_cast<std::size_t>(attribute)] = style_of(attribute);
    }
    // The information line: light grey on black in reverse video, which no page cell uses.
    Style information = style_of(NORMAL_ATTRIBUTE);
    information.modes |= REVERSE;
    presenter.styles[INFORMATION_STYLE] = information;
}

// ---- Frame building

void add(std::string_view bytes) {
    presenter.frame.append(bytes);
}

void add_number(int value) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (length > 0) {
        presenter.frame.push_back(digits[--length]);
    }
}

// Changes the terminal's style to `style`; modes can only be switched off all at once (sgr0),
// which also puts the colours back to the terminal's default.
void set_style(int style_index) {
    const Style& wanted = presenter.styles[static_cast<std::size_t>(style_index)];
    Style& now = presenter.style;
    const Strings& s = presenter.strings;
    if (!presenter.style_known || (now.modes & ~wanted.modes) != 0) {
        add(s.sgr0);
        now = Style{};
        presenter.style_known = true;
    }
    for (unsigned bit = 0; bit < 4; ++bit) {
        if ((wanted.modes & ~now.modes & (1u << bit)) != 0) {
            add(s.modes[bit]);
        }
    }
    now.modes = wanted.modes;
    if (wanted.foreground != now.foreground && wanted.foreground >= 0) {
        add(s.foregrounds[static_cast<std::size_t>(wanted.foreground)]);
        now.foreground = wanted.foreground;
    }
    if (wanted.background != now.background && wanted.background >= 0) {
        add(s.backgrounds[static_cast<std::size_t>(wanted.background)]);
        now.background = wanted.background;
    }
}

bool same_style(int style_index) {
    const Style& wanted = presenter.styles[static_cast<std::size_t>(style_index)];
    const Style& now = presenter.style;
    return presenter.style_known && wanted.modes == now.modes &&
           wanted.foreground == now.foreground && wanted.background == now.background;
}

void add_cup(int row, int col) {
    const Strings& s = presenter.strings;
    if (s.ansi_cup) {
        add("\x1b[");
        add_number(row + 1);
        add(";");
        add_number(col + 1);
        add("H");
    } else {
        add(terminfo_parameterised(s.cup, row, col));
    }
}

// A move along the row by `steps` (negative: to the left); false when the terminal has none.
bool add_move_along_row(int steps) {
    const Strings& s = presenter.strings;
    if (steps < 0 && -steps <= LARGEST_STEPS_LEFT && !s.cub1.empty()) {
        for (int step = 0; step < -steps; ++step) {
            add(s.cub1);
        }
        return true;
    }
    const bool ansi = steps < 0 ? s.ansi_cub : s.ansi_cuf;
    if (!ansi) {
        return false;
    }
    add("\x1b[");
    add_number(std::abs(steps));
    add(steps < 0 ? "D" : "C");
    return true;
}

// Moves the terminal's cursor to (row, col), in the fewest bytes this knows of.
void move_to(int row, int col) {
    Presenter& p = presenter;
    if (p.at_row == row && p.at_col == col) {
        return;
    }
    if (!p.strings.move_in_modes && p.style.modes != 0) {
        add(p.strings.sgr0);
        p.style = Style{};
    }
    const bool deferred_wrap = p.at_col == p.cols;
    if (deferred_wrap && p.strings.auto_margins && p.strings.wrap_deferred && col == 0 &&
        row == p.at_row + 1) {
        // The next character goes to the start of the next line by itself.
    } else if (p.at_row != row || p.at_col < 0 || deferred_wrap ||
               !add_move_along_row(col - p.at_col)) {
        add_cup(row, col);
    }
    p.at_row = row;
    p.at_col = col;
}

// The terminal's cursor after a character was written in its last column.
void after_last_column() {
    Presenter& p = presenter;
    if (!p.strings.auto_margins) {
        p.at_col = p.cols - 1;
    } else if (p.strings.wrap_deferred) {
        p.at_col = p.cols;
    } else {
        ++p.at_row;
        p.at_col = 0;
    }
}

// The terminal's last cell, where an automatic margin without deferred wrap would scroll: it
// is written with the margin switched off, or left as it is when the terminal cannot do that.
bool put_corner_cell(int row, int col, std::uint8_t code, int style_index) {
    Presenter& p = presenter;
    if (row != p.rows - 1 || col != p.cols - 1 || !p.strings.auto_margins ||
        p.strings.wrap_deferred) {
        return false;
    }
    if (!p.strings.rmam.empty() && !p.strings.smam.empty()) {
        move_to(row, col);
        set_style(style_index);
        add(p.strings.rmam);
        const Glyph& glyph = p.glyphs[code];
        p.frame.append(glyph.bytes, glyph.length);
        add(p.strings.smam);
    }
    p.at_row = -1;
    return true;
}

// Sends one cell at terminal line row, column col.
void put_cell(int row, int col, std::uint8_t code, int style_index) {
    if (put_corner_cell(row, col, code, style_index)) {
        return;
    }
    move_to(row, col);
    if (!same_style(style_index)) {
        set_style(style_index);
    }
    const Glyph& glyph = presenter.glyphs[code];
    presenter.frame.append(glyph.bytes, glyph.length);
    if (++presenter.at_col == presenter.cols) {
        after_last_column();
    }
}

std::uint32_t packed(std::uint8_t code, int style_index) {
    return static_cast<std::uint32_t>(code) | static_cast<std::uint32_t>(style_index) << 8;
}

int view_rows() {
    return std::min(presenter.rows, SCREEN_ROWS);
}

int view_cols() {
    return std::min(presenter.cols, SCREEN_COLS);
}

// Sends the cells of the window that differ from what the terminal shows.
void put_changed_cells(const ConsoleState& state) {
    Presenter& p = presenter;
    const int rows = view_rows();
    const int cols = view_cols();
    for (int row = 0; row < rows; ++row) {
        const ScreenCell* cells = &state.cells[static_cast<std::size_t>(
            (p.window.top - 1 + row) * SCREEN_COLS + p.window.left - 1)];
        std::uint32_t* shown = &p.shown[static_cast<std::size_t>(row * SCREEN_COLS)];
        for (int col = 0; col < cols; ++col) {
            const std::uint32_t wanted = packed(cells[col].code, cells[col].attribute);
            if (shown[col] != wanted) {
                put_cell(row, col, cells[col].code, cells[col].attribute);
                shown[col] = wanted;
            }
        }
    }
}

// Sends what changed on the information line, the line under the page, padded with blanks.
void put_information_line(const ConsoleState& state) {
    Presenter& p = presenter;
    if (p.rows < INFORMATION_LINE_ROWS) {
        return;
    }
    const std::string& text = state.information_line;
    std::uint32_t* shown = &p.shown[static_cast<std::size_t>(SCREEN_ROWS * SCREEN_COLS)];
    const int style_index = text.empty() ? NORMAL_ATTRIBUTE : INFORMATION_STYLE;
    for (int col = 0; col < view_cols(); ++col) {
        const auto index = static_cast<std::size_t>(col);
        const auto code = static_cast<std::uint8_t>(index < text.size() ? text[index] : ' ');
        const std::uint32_t wanted = packed(code, style_index);
        if (shown[col] != wanted) {
            put_cell(SCREEN_ROWS, col, code, style_index);
            shown[col] = wanted;
        }
    }
}

// Shows, hides, shapes and places the terminal's cursor on the visible cursor; a visible cursor
// outside the window cannot be shown.
void put_cursor(const ConsoleState& state) {
    Presenter& p = presenter;
    const Strings& s = p.strings;
    // The pending wrap (column 81) keeps the cursor on column 80, as the PC shows it.
    const int row = state.cursor_row - p.window.top;
    const int col = std::min(state.cursor_col, SCREEN_COLS) - p.window.left;
    const bool in_view = row >= 0 && row < view_rows() && col >= 0 && col < view_cols();
    const bool shown = state.cursor_visible && in_view;
    const bool block = state.cursor_shape == CursorShape::HALF_BLOCK;
    if (shown && !s.shape.empty()) {
        const int shape = block ? CURSOR_BLOCK : CURSOR_UNDERLINE;
        if (shape != p.cursor_shape) {
            add(parameterised(s.shape, shape));
            p.cursor_shape = shape;
        }
    }
    int mode = 0;
    if (shown) {
        mode = block && s.shape.empty() && !s.cvvis.empty() ? 2 : 1;
    }
    if (mode != p.cursor_mode) {
        add(mode == 0 ? s.civis : mode == 1 ? s.cnorm : s.cvvis);
        p.cursor_mode = mode;
    }
    if (shown) {
        move_to(row, col);
    }
}

// Starts a frame on a cleared terminal: the terminal may have moved or dropped what it showed.
// Where clearing fills with the background set (or there are no colours), the cleared cells
// are known blanks; elsewhere every cell is sent.
void start_from_cleared_terminal() {
    Presenter& p = presenter;
    set_style(NORMAL_ATTRIBUTE);
    add(p.strings.clear);
    p.at_row = 0;
    p.at_col = 0;
    const bool blanks_known = p.back_colour_erase || !p.colours;
    std::fill(p.shown.begin(), p.shown.end(),
              blanks_known ? packed(' ', NORMAL_ATTRIBUTE) : UNKNOWN_CELL);
    p.redraw_all = false;
}

void put_size_notice() {
    Presenter& p = presenter;
    move_to(0, 0);
    add(SIZE_NOTICE.substr(0, static_cast<std::size_t>(std::max(0, p.cols - 1))));
    p.at_row = -1;
    if (p.cursor_mode != 0) {
        add(p.strings.civis);
        p.cursor_mode = 0;
    }
}

// The cell that the window keeps in view.
void follow(const ConsoleState& state) {
    Presenter& p = presenter;
    int row = state.cursor_row;
    int col = std::min(state.cursor_col, SCREEN_COLS);
    if (state.focus_row > 0) {
        row = state.focus_row;
        col = state.focus_col;
    }
    const ViewWindow window = follow_focus(p.window, p.rows, p.cols, row, col);
    if (window != p.window) {
        p.window = window;
        p.redraw_all = true;
    }
}

// Takes the terminal's size; the next frame sends everything again.
void measure_terminal() {
    struct winsize size = {};
    Presenter& p = presenter;
    if (ioctl(terminal_state().tty_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
        p.rows = size.ws_row;
        p.cols = size.ws_col;
    } else {
        p.rows = std::max(1, terminfo_number("lines"));
        p.cols = std::max(1, terminfo_number("cols"));
    }
    p.too_small = is_too_small_for_view(p.rows, p.cols);
    p.redraw_all = true;
}

} // namespace

void start_presenter(bool utf8) {
    load_strings();
    choose_glyphs(utf8);
    make_styles();
    presenter.frame.reserve(FRAME_RESERVE);
    presenter.active = true;
    measure_terminal();
}

void present_after_resize() {
    if (presenter.active) {
        measure_terminal();
        host_present(console());
    }
}

bool presenter_shows_notice() {
    return presenter.active && presenter.too_small;
}

void ring_bell_now() {
    if (presenter.active) {
        write_fully(terminal_state().tty_fd, presenter.strings.bel);
    }
}

void host_present(const ConsoleState& state) {
    Presenter& p = presenter;
    if (!p.active) {
        return;
    }
    p.frame.clear();
    if (!p.too_small) {
        follow(state);
    }
    if (p.redraw_all) {
        start_from_cleared_terminal();
        if (p.too_small) {
            put_size_notice();
        }
    }
    if (!p.too_small) {
        put_information_line(state);
        put_changed_cells(state);
        put_cursor(state);
    }
    if (state.bells != p.bells) {
        add(p.strings.bel);
        p.bells = state.bells;
    }
    write_fully(terminal_state().tty_fd, p.frame);
}

// Leaves the terminal as it was found: normal cursor, plain style, keypad strings off, the
// normal screen back (cleared when the terminal has no alternate one), the modes found.
void host_restore_terminal() {
    if (!presenter.active) {
        return;
    }
    presenter.active = false;
    write_fully(terminal_state().tty_fd, terminal_restore_bytes());
    restore_terminal_modes();
    emergency_terminal_restore = nullptr; // the terminal is given back already
}
