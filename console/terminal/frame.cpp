// The frame writer: terminfo strings, glyphs and styles, and the bytes of each frame.
//
// Colours come from setaf/setab (ANSI order) or setf/setb (the PC's order), bright ones as
// bold where the terminal has only 8; without colours blue text (the 0 marker) is underlined
// and green text (the 255 marker) bold. A move costs a cursor address, a few cub1, or ESC [ n
// C/D; after the last column a terminal with a deferred wrap goes on to the next line by
// itself, and the terminal's last cell is written with the automatic margin off where it has no
// deferred wrap, so that nothing ever scrolls.
#include "console/terminal/frame.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "console/cp437.h"
#include "console/screen.h"
#include "console/terminal/terminal_internal.h"

namespace {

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

FrameWriter frame_writer_state;

// A string with one parameter filled in; empty for an empty one.
std::string parameterised(const std::string& text, int value) {
    return terminfo_parameterised(text, value, 0);
}

// The strings of the 16 PC foregrounds and 8 backgrounds; the terminal counts as one with
// colours when it has at least 8 and both kinds of string.
void load_colours(Strings& s) {
    const std::string setaf = terminfo_string("setaf");
    const std::string setab = terminfo_string("setab");
    const std::string setf = terminfo_string("setf");
    const std::string setb = terminfo_string("setb");
    const bool ansi = !setaf.empty();
    const std::string& foreground = ansi ? setaf : setf;
    const std::string& background = ansi ? setab : setb;
    const int colours = terminfo_number("colors");
    const bool bright = colours >= 16;
    for (int colour = 0; colour < 16; ++colour) {
        const int base = ansi ? ANSI_COLOURS[static_cast<std::size_t>(colour & 7)] : colour & 7;
        // Without 16 colours a bright colour is its dark one in bold (see style_of).
        const int value = colour >= 8 && bright ? base + 8 : base;
        s.foregrounds[static_cast<std::size_t>(colour)] = parameterised(foreground, value);
        if (colour < 8) {
            s.backgrounds[static_cast<std::size_t>(colour)] = parameterised(background, base);
        }
    }
    frame_writer_state.colours =
        colours >= 8 && !s.foregrounds[7].empty() && !s.backgrounds[0].empty();
    frame_writer_state.bright_colours = bright;
}

// Every string the frames use, and the flags that decide how the cursor may move. Run once at
// start-up, so compiled for size in this file of hot code.
[[gnu::cold]] void load_strings() {
    Strings& s = frame_writer_state.strings;
    s.cup = terminfo_string("cup");
    s.clear = terminfo_string("clear");
    s.sgr0 = terminfo_string("sgr0");
    s.bel = terminfo_string("bel");
    s.civis = terminfo_string("civis");
    s.cnorm = terminfo_string("cnorm");
    s.cvvis = terminfo_string("cvvis");
    s.shape = terminfo_string("Ss");
    s.rmam = terminfo_string("rmam");
    s.smam = terminfo_string("smam");
    s.cub1 = terminfo_string("cub1");
    s.ich1 = terminfo_string("ich1");
    s.ich = terminfo_string("ich");
    s.smir = terminfo_string("smir");
    s.rmir = terminfo_string("rmir");
    s.save_cursor = terminfo_string("sc");
    s.restore_cursor = terminfo_string("rc");
    // Where leaving the alternate screen restores a cursor saved on entering it, the one saved
    // cursor is not the presenter's to use.
    if (!s.restore_cursor.empty() &&
        terminfo_string("rmcup").find(s.restore_cursor) != std::string::npos) {
        s.save_cursor.clear();
        s.restore_cursor.clear();
    }
    s.modes = {terminfo_string("bold"), terminfo_string("blink"), terminfo_string("smul"),
               terminfo_string("rev")};
    s.auto_margins = terminfo_flag("am");
    s.wrap_deferred = terminfo_flag("xenl");
    s.move_in_modes = terminfo_flag("msgr");
    s.ansi_cup = s.cup == "\x1b[%i%p1%d;%p2%dH";
    s.ansi_cub = terminfo_string("cub") == "\x1b[%p1%dD";
    s.ansi_cuf = terminfo_string("cuf") == "\x1b[%p1%dC";
    frame_writer_state.back_colour_erase = terminfo_flag("bce");
    load_colours(s);
}

// The UTF-8 bytes of a code point below U+10000.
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
        frame_writer_state.glyphs[static_cast<std::size_t>(code)] = glyph;
    }
}

// The terminal style of a PC attribute. Without colours, blue text (the 0 marker) is
// underlined and green text (the 255 marker) bold, so that 0, 48 and 255 stay apart.
Style style_of(int attribute) {
    const int foreground = attribute & 0x0f;
    const int background = (attribute >> 4) & 0x07;
    Style style;
    style.modes = (attribute & 0x80) != 0 ? BLINK : 0u;
    if (frame_writer_state.colours) {
        style.foreground = foreground;
        style.background = background;
        if (foreground >= 8 && !frame_writer_state.bright_colours) {
            style.modes |= BOLD;
        }
        return style;
    }
    style.modes |= background != 0 ? REVERSE : 0u;
    style.modes |= (foreground & 7) == 1 ? UNDERLINE : 0u;
    style.modes |= (foreground & 7) == 2 || foreground >= 8 ? BOLD : 0u;
    return style;
}

// The style of every attribute, and of the information line.
void make_styles() {
    for (int attribute = 0; attribute < 256; ++attribute) {
        frame_writer_state.styles[static_cast<std::size_t>(attribute)] = style_of(attribute);
    }
    // The information line: light grey on black in reverse video, which no page cell uses.
    Style information = style_of(NORMAL_ATTRIBUTE);
    information.modes |= REVERSE;
    frame_writer_state.styles[INFORMATION_STYLE] = information;
}

// A whole number in decimal, without the C library's formatting.
void add_number(int value) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (length > 0) {
        frame_writer_state.frame.push_back(digits[--length]);
    }
}

// Whether the terminal is already in this style.
bool same_style(int style_index) {
    const Style& wanted = frame_writer_state.styles[static_cast<std::size_t>(style_index)];
    const Style& now = frame_writer_state.style;
    return frame_writer_state.style_known && wanted.modes == now.modes &&
           wanted.foreground == now.foreground && wanted.background == now.background;
}

// A cursor address, formatted here when it has the ANSI form.
void add_cup(int row, int col) {
    const Strings& s = frame_writer_state.strings;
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
    const Strings& s = frame_writer_state.strings;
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

// The terminal's cursor after a character was written in its last column.
void after_last_column() {
    FrameWriter& p = frame_writer_state;
    if (!p.strings.auto_margins) {
        p.at_col = p.cols - 1;
    } else if (p.strings.wrap_deferred) {
        p.at_col = p.cols;
    } else {
        ++p.at_row;
        p.at_col = 0;
    }
}

// Writes a glyph where the cursor stands in the style, and follows the cursor.
void put_glyph(std::uint8_t code, int style_index) {
    FrameWriter& p = frame_writer_state;
    if (!same_style(style_index)) {
        set_style(style_index);
    }
    const Glyph& glyph = p.glyphs[code];
    p.frame.append(glyph.bytes, glyph.length);
}

// Whether the terminal can insert a character, pushing the rest of the line right.
bool can_insert() {
    const Strings& s = frame_writer_state.strings;
    return !s.ich1.empty() || !s.ich.empty() || (!s.smir.empty() && !s.rmir.empty());
}

// Inserts a glyph at the cursor, pushing the rest of the line right (can_insert must hold).
void insert_glyph(std::uint8_t code, int style_index) {
    const Strings& s = frame_writer_state.strings;
    if (!s.ich1.empty() || !s.ich.empty()) {
        add(s.ich1.empty() ? terminfo_parameterised(s.ich, 1, 0) : s.ich1);
        put_glyph(code, style_index);
        return;
    }
    add(s.smir);
    put_glyph(code, style_index);
    add(s.rmir);
}

// Whether writing the cell at (row, col) would scroll the terminal: its last cell, with an
// automatic margin and no deferred wrap.
bool is_scrolling_corner(int row, int col) {
    const FrameWriter& p = frame_writer_state;
    return row == p.rows - 1 && col == p.cols - 1 && p.strings.auto_margins &&
           !p.strings.wrap_deferred;
}

// Sends that last cell without scrolling: with the automatic margin switched off, else written
// one cell to the left and pushed into place by inserting the cell on its left (left_code in
// left_style) before it; left as it is when the terminal can do neither.
void put_corner_cell(int row, int col, std::uint8_t code, int style_index, std::uint8_t left_code,
                     int left_style) {
    FrameWriter& p = frame_writer_state;
    const Strings& s = p.strings;
    if (!s.rmam.empty() && !s.smam.empty()) {
        move_to(row, col);
        add(s.rmam);
        put_glyph(code, style_index);
        add(s.smam);
    } else if (col > 0 && can_insert()) {
        move_to(row, col - 1);
        put_glyph(code, style_index);
        p.at_col = col;
        move_to(row, col - 1);
        insert_glyph(left_code, left_style);
    }
    p.at_row = -1;
}

} // namespace

void add(std::string_view bytes) {
    frame_writer_state.frame.append(bytes);
}

// Changes the terminal's style to `style`; modes can only be switched off all at once (sgr0),
// which also puts the colours back to the terminal's default.
void set_style(int style_index) {
    const Style& wanted = frame_writer_state.styles[static_cast<std::size_t>(style_index)];
    Style& now = frame_writer_state.style;
    const Strings& s = frame_writer_state.strings;
    if (!frame_writer_state.style_known || (now.modes & ~wanted.modes) != 0) {
        add(s.sgr0);
        now = Style{};
        frame_writer_state.style_known = true;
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

// Moves the terminal's cursor to (row, col), in the fewest bytes this knows of.
void move_to(int row, int col) {
    FrameWriter& p = frame_writer_state;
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

// The terminal's last cell goes by put_corner_cell. put_glyph's steps are written out here:
// this runs for every cell of a page, and the call is not inlined.
void put_cell(int row, int col, std::uint8_t code, int style_index, std::uint8_t left_code,
              int left_style) {
    if (is_scrolling_corner(row, col)) {
        put_corner_cell(row, col, code, style_index, left_code, left_style);
        return;
    }
    if (frame_writer_state.at_row != row || frame_writer_state.at_col != col) {
        move_to(row, col);
    }
    if (!same_style(style_index)) {
        set_style(style_index);
    }
    const Glyph& glyph = frame_writer_state.glyphs[code];
    frame_writer_state.frame.append(glyph.bytes, glyph.length);
    if (++frame_writer_state.at_col == frame_writer_state.cols) {
        after_last_column();
    }
}

// A frame of a few cells away from a cursor that stays (typing beside it) ends with a jump back
// to where it started, saved at its start (sc) and restored (rc), which also restores the style:
// four bytes, where moving back across rows costs a cursor address of six or more.
void return_to(int row, int col) {
    FrameWriter& p = frame_writer_state;
    const Strings& s = p.strings;
    const std::size_t jump = s.save_cursor.size() + s.restore_cursor.size();
    const bool worth_it = p.at_row != row || p.at_col < 0 || p.at_col == p.cols;
    if (worth_it && row == p.start_row && col == p.start_col && !s.save_cursor.empty() &&
        !s.restore_cursor.empty() && jump < 6 && p.frame.size() < FRAME_RESERVE / 64) {
        p.frame.insert(0, s.save_cursor);
        add(s.restore_cursor);
        p.at_row = row;
        p.at_col = col;
        p.style = p.start_style;
        return;
    }
    move_to(row, col);
}

FrameWriter& frame_writer() {
    return frame_writer_state;
}

void start_frames(bool utf8) {
    load_strings();
    choose_glyphs(utf8);
    make_styles();
    frame_writer_state.frame.reserve(FRAME_RESERVE);
}

void begin_frame() {
    FrameWriter& p = frame_writer_state;
    p.frame.clear();
    p.start_row = p.at_row;
    p.start_col = p.at_col;
    p.start_style = p.style;
}

bool clear_terminal() {
    FrameWriter& p = frame_writer_state;
    set_style(NORMAL_ATTRIBUTE);
    add(p.strings.clear);
    p.at_row = 0;
    p.at_col = 0;
    p.start_row = -1;
    return p.back_colour_erase || !p.colours;
}
