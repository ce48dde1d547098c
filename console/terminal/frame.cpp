// The frame writer: terminfo strings, glyphs and styles, the cells the terminal shows, and the
// bytes of each frame.
//
// Colours come from setaf/setab (ANSI order) or setf/setb (the PC's order), bright ones as bold
// where the terminal has only 8. Without colours the two markers take two modes the entry has
// (underline or else dim, reverse, standout, blink for the 0; bold or else reverse, standout,
// blink for the 255). A style is one number (StyleKey), so that a cell's style costs one
// compare. Glyphs are ready UTF-8 bytes. The terminal's last cell never scrolls it.
#include "console/terminal/frame.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "console/cp437.h"
#include "console/terminal/terminal_internal.h"

namespace {

// More single-cell moves left than this cost more than one parameterised move.
constexpr int LARGEST_STEPS_LEFT = 4;
// A frame smaller than this that ends where it began returns there with sc and rc.
constexpr std::size_t SMALL_FRAME = 256;
// Room kept free after every addition to a frame: the glyphs of one whole line.
constexpr std::size_t LINE_ROOM = 4 * DRAWN_COLS;
constexpr std::uint32_t UNKNOWN_CELL = 0xffffffff;
// Marks a shown cell of the host's text, beside its character; no code and style has it.
constexpr std::uint32_t HOST_CELL = 1u << 30;
// A terminal without ed is cleared line by line at the end, at most this many.
constexpr int LARGEST_CLEARED_LINES = 40;
constexpr int CURSOR_UNDERLINE = 3; // DECSCUSR: blinking underline, as the PC's cursor
constexpr int CURSOR_BLOCK = 1;     // DECSCUSR: blinking block

// The terminal colour of each of the eight PC base colours for setaf/setab, whose order is
// ANSI's (black, red, green, yellow, blue, magenta, cyan, white); setf/setb use the PC's own.
constexpr std::array<int, 8> ANSI_COLOURS = {0, 4, 2, 6, 1, 5, 3, 7};

// The modes of a style, with the terminfo strings that switch each on and (where the entry has
// one) off alone.
enum Mode { BOLD, DIM, BLINK, UNDERLINE, REVERSE, STANDOUT, MODES };
constexpr std::array<const char*, MODES> MODE_ON = {"bold", "dim", "blink", "smul", "rev", "smso"};
constexpr std::array<const char*, MODES> MODE_OFF = {"", "", "", "rmul", "", "rmso"};
// The modes tried for the markers on a terminal without colours, the first one it has first.
constexpr std::array<Mode, MODES> ZERO_MARKER_MODES = {UNDERLINE, DIM,   REVERSE,
                                                       STANDOUT,  BLINK, BOLD};
constexpr std::array<Mode, MODES> FF_MARKER_MODES = {BOLD,  REVERSE,   STANDOUT,
                                                     BLINK, UNDERLINE, DIM};

// A style as one number: foreground field (0 the terminal's default, 1 to 16 the PC colours,
// UNKNOWN_COLOUR), background field likewise, and one bit per Mode.
using StyleKey = std::uint32_t;
constexpr StyleKey UNKNOWN_STYLE = 0xffffffff;
constexpr unsigned DEFAULT_COLOUR = 0;
constexpr unsigned UNKNOWN_COLOUR = 15;
constexpr unsigned COLOUR_BITS = 5;
constexpr unsigned COLOUR_MASK = (1u << COLOUR_BITS) - 1;
constexpr unsigned MODES_SHIFT = 2 * COLOUR_BITS;

constexpr StyleKey style_key(unsigned foreground, unsigned background, unsigned modes) {
    return foreground | background << COLOUR_BITS | modes << MODES_SHIFT;
}
constexpr unsigned foreground_of(StyleKey key) {
    return key & COLOUR_MASK;
}
constexpr unsigned background_of(StyleKey key) {
    return (key >> COLOUR_BITS) & COLOUR_MASK;
}
constexpr unsigned modes_of(StyleKey key) {
    return key >> MODES_SHIFT;
}
constexpr StyleKey PLAIN_STYLE = style_key(DEFAULT_COLOUR, DEFAULT_COLOUR, 0);

// The terminfo strings the frames are made of, padding removed; empty where the entry has none.
struct TerminalStrings {
    std::string cup, clear, sgr0, op, bel, civis, cnorm, cvvis, shape, el, ed;
    std::string rmam, smam, cub1, save_cursor, restore_cursor;
    std::string ich1, ich, smir, rmir;       // inserting a character
    std::string csr, ind, indn, ri, rin;     // scrolling a region
    std::string il1, il, dl1, dl;            // inserting and deleting lines
    std::array<std::string, MODES> mode_on;  // by Mode
    std::array<std::string, MODES> mode_off; // by Mode, where the entry has one
    std::array<std::string, 16> foregrounds; // by PC colour
    std::array<std::string, 8> backgrounds;  // by PC colour
    bool auto_margins = false;               // am: writing the last column moves on
    bool wrap_deferred = false;              // xenl: ... only with the next character
    bool move_in_modes = false;              // msgr: moving keeps the modes intact
    bool alternate_screen = false;           // smcup: the page has a screen of its own
    bool ansi_cup = false;                   // cup is ESC [ row ; col H, formatted here
    bool ansi_cub = false;                   // cub is ESC [ n D
    bool ansi_cuf = false;                   // cuf is ESC [ n C
};

// The strings looked up by name, by their place in TerminalStrings.
constexpr std::pair<std::string TerminalStrings::*, const char*> STRING_NAMES[] = {
    {&TerminalStrings::cup, "cup"},        {&TerminalStrings::clear, "clear"},
    {&TerminalStrings::sgr0, "sgr0"},      {&TerminalStrings::op, "op"},
    {&TerminalStrings::bel, "bel"},        {&TerminalStrings::civis, "civis"},
    {&TerminalStrings::cnorm, "cnorm"},    {&TerminalStrings::cvvis, "cvvis"},
    {&TerminalStrings::shape, "Ss"},       {&TerminalStrings::el, "el"},
    {&TerminalStrings::ed, "ed"},          {&TerminalStrings::rmam, "rmam"},
    {&TerminalStrings::smam, "smam"},      {&TerminalStrings::cub1, "cub1"},
    {&TerminalStrings::save_cursor, "sc"}, {&TerminalStrings::restore_cursor, "rc"},
    {&TerminalStrings::ich1, "ich1"},      {&TerminalStrings::ich, "ich"},
    {&TerminalStrings::smir, "smir"},      {&TerminalStrings::rmir, "rmir"},
    {&TerminalStrings::csr, "csr"},        {&TerminalStrings::ind, "ind"},
    {&TerminalStrings::indn, "indn"},      {&TerminalStrings::ri, "ri"},
    {&TerminalStrings::rin, "rin"},        {&TerminalStrings::il1, "il1"},
    {&TerminalStrings::il, "il"},          {&TerminalStrings::dl1, "dl1"},
    {&TerminalStrings::dl, "dl"},
};

// A glyph's UTF-8 bytes (at most three, for code page 437), its length in the last byte.
struct Glyph {
    char bytes[4] = {};
};

struct FrameWriter {
    TerminalStrings strings;
    bool colours = false;
    bool bright_colours = false;    // 16 colours or more: a bright colour is its own, not bold
    bool back_colour_erase = false; // bce: clearing fills with the background set
    std::array<Glyph, 256> glyphs = {};
    std::array<StyleKey, STYLES> styles = {};
    TerminalSize size;
    StyleKey style = UNKNOWN_STYLE; // the terminal's current style
    int at_row = -1;                // the terminal's cursor; at_col == cols: a wrap is pending
    int at_col = -1;
    bool cleared_once = false;
    int cursor_mode = -1;  // 0 hidden, 1 normal, 2 very visible; -1 not known
    int cursor_shape = -1; // the DECSCUSR shape last sent
    // What the terminal shows on the drawn area: code | style << 8, or UNKNOWN_CELL.
    std::array<std::uint32_t, DRAWN_ROWS* DRAWN_COLS> shown = {};
    std::vector<char> frame = std::vector<char>(16384);
    std::size_t length = 0; // of the frame so far
    // Where the frame started: the cursor and the style, for a return with sc and rc.
    int start_row = -1;
    int start_col = -1;
    StyleKey start_style = UNKNOWN_STYLE;
};

FrameWriter writer;

// Makes room for `count` more bytes and a line's glyphs after them.
void make_room(std::size_t count) {
    if (writer.length + count + LINE_ROOM > writer.frame.size()) {
        writer.frame.resize(std::max(2 * writer.frame.size(), writer.length + count + LINE_ROOM));
    }
}

void add(std::string_view bytes) {
    make_room(bytes.size());
    std::memcpy(writer.frame.data() + writer.length, bytes.data(), bytes.size());
    writer.length += bytes.size();
}

// A whole number in decimal, without the C library's formatting.
void add_number(int value) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    std::reverse(digits, digits + count);
    add(std::string_view(digits, static_cast<std::size_t>(count)));
}

// A string with one parameter filled in; empty for an empty one.
std::string parameterised(const std::string& text, int value) {
    return terminfo_parameterised(text, value, 0);
}

// Whether a mode can be used: switched on, and off again with sgr0 or its own ending string.
bool is_usable(const TerminalStrings& s, Mode mode) {
    return !s.mode_on[mode].empty() && (!s.sgr0.empty() || !s.mode_off[mode].empty());
}

// The strings of the 16 PC foregrounds and 8 backgrounds; the terminal counts as one with
// colours when it has at least 8 and both kinds of string.
void load_colours(TerminalStrings& s) {
    const std::string setaf = terminfo_string("setaf");
    const bool ansi = !setaf.empty();
    const std::string foreground = ansi ? setaf : terminfo_string("setf");
    const std::string background = terminfo_string(ansi ? "setab" : "setb");
    const int colours = terminfo_number("colors");
    const bool bright = colours >= 16;
    for (int colour = 0; colour < 16; ++colour) {
        const int base = ansi ? ANSI_COLOURS[static_cast<std::size_t>(colour & 7)] : colour & 7;
        // Without 16 colours a bright colour is its dark one in bold (see colour_style).
        const int value = colour >= 8 && bright ? base + 8 : base;
        s.foregrounds[static_cast<std::size_t>(colour)] = parameterised(foreground, value);
        if (colour < 8) {
            s.backgrounds[static_cast<std::size_t>(colour)] = parameterised(background, base);
        }
    }
    writer.bright_colours = bright;
    writer.colours = colours >= 8 && !s.foregrounds[7].empty() && !s.backgrounds[0].empty();
}

// Every string the frames use, and the flags that decide how the cursor may move. Run once at
// start-up, so compiled for size in this file of hot code.
[[gnu::cold]] void load_strings() {
    TerminalStrings& s = writer.strings;
    s = TerminalStrings{};
    for (const auto& [text, name] : STRING_NAMES) {
        s.*text = terminfo_string(name);
    }
    // Where leaving the alternate screen restores a cursor saved on entering it, the one saved
    // cursor is not the presenter's to use.
    const std::string rmcup = terminfo_string("rmcup");
    if (!s.restore_cursor.empty() && rmcup.find(s.restore_cursor) != std::string::npos) {
        s.save_cursor.clear();
        s.restore_cursor.clear();
    }
    for (int mode = 0; mode < MODES; ++mode) {
        s.mode_on[mode] = terminfo_string(MODE_ON[mode]);
        s.mode_off[mode] = *MODE_OFF[mode] == '\0' ? "" : terminfo_string(MODE_OFF[mode]);
    }
    s.auto_margins = terminfo_flag("am");
    s.wrap_deferred = terminfo_flag("xenl");
    s.move_in_modes = terminfo_flag("msgr");
    s.alternate_screen = !terminfo_string("smcup").empty();
    s.ansi_cup = s.cup == "\x1b[%i%p1%d;%p2%dH";
    s.ansi_cub = terminfo_string("cub") == "\x1b[%p1%dD";
    s.ansi_cuf = terminfo_string("cuf") == "\x1b[%p1%dC";
    writer.back_colour_erase = terminfo_flag("bce");
    load_colours(s);
}

// The glyph of a code point below U+10000 in UTF-8.
Glyph utf8_glyph(char32_t point) {
    Glyph glyph;
    int length = 0;
    auto put = [&](unsigned value) { glyph.bytes[length++] = static_cast<char>(value); };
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
    glyph.bytes[3] = static_cast<char>(length);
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
        writer.glyphs[static_cast<std::size_t>(code)] = glyph;
    }
}

// The first usable mode of `order` whose string differs from `taken`'s; -1 for none.
int first_usable_mode(const std::array<Mode, MODES>& order, int taken) {
    const TerminalStrings& s = writer.strings;
    for (Mode mode : order) {
        if (is_usable(s, mode) && (taken < 0 || s.mode_on[mode] != s.mode_on[taken])) {
            return mode;
        }
    }
    return -1;
}

// The mode where the entry can use it; -1 otherwise.
int usable_mode(Mode mode) {
    return is_usable(writer.strings, mode) ? mode : -1;
}

unsigned mode_bit(int mode) {
    return mode < 0 ? 0u : 1u << mode;
}

// Reverse video where the entry can, else standout.
unsigned reverse_bit() {
    return mode_bit(is_usable(writer.strings, REVERSE) ? REVERSE : usable_mode(STANDOUT));
}

// The style of a PC attribute on a terminal with colours.
StyleKey colour_style(int attribute) {
    const int foreground = attribute & 0x0f;
    const int background = (attribute >> 4) & 0x07;
    unsigned modes = (attribute & 0x80) != 0 ? mode_bit(usable_mode(BLINK)) : 0u;
    if (foreground >= 8 && !writer.bright_colours) {
        modes |= mode_bit(usable_mode(BOLD));
    }
    return style_key(static_cast<unsigned>(foreground) + 1, static_cast<unsigned>(background) + 1,
                     modes);
}

// The style of every attribute, and of the information line. Without colours, blue text (the
// 0 marker) and green text (the 255 marker) take two different modes where the entry has two,
// so that 0, 48 and 255 stay apart; an entry with only one shows both markers in it.
void make_styles() {
    const int zero_mode = first_usable_mode(ZERO_MARKER_MODES, -1);
    int ff_mode = first_usable_mode(FF_MARKER_MODES, zero_mode);
    ff_mode = ff_mode < 0 ? zero_mode : ff_mode;
    const int blink_mode = usable_mode(BLINK);
    for (int attribute = 0; attribute < 256; ++attribute) {
        StyleKey key = colour_style(attribute);
        if (!writer.colours) {
            const int foreground = attribute & 0x0f;
            unsigned modes = (attribute & 0x80) != 0 ? mode_bit(blink_mode) : 0u;
            modes |= (attribute & 0x70) != 0 ? reverse_bit() : 0u;
            modes |= (foreground & 7) == 1 ? mode_bit(zero_mode) : 0u;
            modes |= (foreground & 7) == 2 || foreground >= 8 ? mode_bit(ff_mode) : 0u;
            key = style_key(DEFAULT_COLOUR, DEFAULT_COLOUR, modes);
        }
        writer.styles[static_cast<std::size_t>(attribute)] = key;
    }
    // The information line: the normal style in reverse video, which no page cell uses.
    writer.styles[INFORMATION_STYLE] = writer.styles[NORMAL_ATTRIBUTE] | reverse_bit()
                                                                             << MODES_SHIFT;
}

// Switches every mode off: with sgr0, which also gives the colours back to the terminal's
// default, else with the ending strings of the modes (all usable ones when not known), after
// which the colours are the default again only where op says so.
void switch_modes_off() {
    FrameWriter& w = writer;
    const TerminalStrings& s = w.strings;
    if (!s.sgr0.empty()) {
        add(s.sgr0);
        w.style = PLAIN_STYLE;
        return;
    }
    const unsigned on = w.style == UNKNOWN_STYLE ? ~0u : modes_of(w.style);
    for (int mode = 0; mode < MODES; ++mode) {
        if ((on & mode_bit(mode)) != 0 && is_usable(s, static_cast<Mode>(mode))) {
            add(s.mode_off[mode]);
        }
    }
    unsigned colour = w.colours ? UNKNOWN_COLOUR : DEFAULT_COLOUR;
    if (w.colours && !s.op.empty()) {
        add(s.op);
        colour = DEFAULT_COLOUR;
    }
    w.style = style_key(colour, colour, 0);
}

// Changes the terminal's style to `wanted`; modes can only be switched off all at once.
[[gnu::noinline]] void change_style(StyleKey wanted) {
    FrameWriter& w = writer;
    const TerminalStrings& s = w.strings;
    if (w.style == UNKNOWN_STYLE || (modes_of(w.style) & ~modes_of(wanted)) != 0) {
        switch_modes_off();
    }
    const unsigned new_modes = modes_of(wanted) & ~modes_of(w.style);
    for (int mode = 0; new_modes != 0 && mode < MODES; ++mode) {
        if ((new_modes & mode_bit(mode)) != 0) {
            add(s.mode_on[mode]);
        }
    }
    const unsigned foreground = foreground_of(wanted);
    if (foreground != foreground_of(w.style) && foreground != DEFAULT_COLOUR) {
        add(s.foregrounds[foreground - 1]);
    }
    const unsigned background = background_of(wanted);
    if (background != background_of(w.style) && background != DEFAULT_COLOUR) {
        add(s.backgrounds[background - 1]);
    }
    w.style = wanted;
}

// A cursor address, formatted here when it has the ANSI form.
void add_cup(int row, int col) {
    const TerminalStrings& s = writer.strings;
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
    const TerminalStrings& s = writer.strings;
    if (steps < 0 && -steps <= LARGEST_STEPS_LEFT && !s.cub1.empty()) {
        for (int step = 0; step < -steps; ++step) {
            add(s.cub1);
        }
        return true;
    }
    if (!(steps < 0 ? s.ansi_cub : s.ansi_cuf)) {
        return false;
    }
    add("\x1b[");
    add_number(std::abs(steps));
    add(steps < 0 ? "D" : "C");
    return true;
}

// Moves the terminal's cursor to (row, col) in the fewest bytes known here. Where a glyph
// follows, a pending wrap may carry the cursor to the start of the next line by itself.
[[gnu::noinline]] void move_cursor(int row, int col, bool glyph_follows) {
    FrameWriter& w = writer;
    const TerminalStrings& s = w.strings;
    if (w.at_row == row && w.at_col == col) {
        return;
    }
    if (!s.move_in_modes && w.style != UNKNOWN_STYLE && modes_of(w.style) != 0) {
        switch_modes_off();
    }
    const bool wrap_pending = w.at_col == w.size.cols;
    if (glyph_follows && wrap_pending && s.auto_margins && s.wrap_deferred && col == 0 &&
        row == w.at_row + 1) {
        // The glyph goes to the start of the next line by itself.
    } else if (w.at_row != row || w.at_col < 0 || wrap_pending ||
               !add_move_along_row(col - w.at_col)) {
        add_cup(row, col);
    }
    w.at_row = row;
    w.at_col = col;
}

// The terminal's cursor after a glyph was written in its last column.
void after_last_column() {
    FrameWriter& w = writer;
    if (!w.strings.auto_margins) {
        w.at_col = w.size.cols - 1;
    } else if (!w.strings.wrap_deferred) {
        ++w.at_row;
        w.at_col = 0;
    }
}

// Writes a glyph where the cursor stands (room made) and follows the cursor.
inline void put_glyph(std::uint8_t code) {
    FrameWriter& w = writer;
    const Glyph& glyph = w.glyphs[code];
    std::memcpy(w.frame.data() + w.length, glyph.bytes, sizeof glyph.bytes);
    w.length += static_cast<std::size_t>(glyph.bytes[3]);
    if (++w.at_col == w.size.cols) {
        after_last_column();
    }
}

// Writes a glyph at (row, col) in a style.
void put_glyph_at(int row, int col, std::uint8_t code, StyleKey key) {
    if (writer.at_row != row || writer.at_col != col) {
        move_cursor(row, col, true);
    }
    if (key != writer.style) {
        change_style(key);
    }
    make_room(0);
    put_glyph(code);
}

// Whether line row holds the cell whose writing would scroll the terminal: its last line, with
// an automatic margin and no deferred wrap.
bool has_scrolling_corner(int row) {
    const FrameWriter& w = writer;
    return row == w.size.rows - 1 && w.strings.auto_margins && !w.strings.wrap_deferred;
}

// Whether the terminal can insert a character, pushing the rest of the line right.
bool can_insert() {
    const TerminalStrings& s = writer.strings;
    return !s.ich1.empty() || !s.ich.empty() || (!s.smir.empty() && !s.rmir.empty());
}

// Sends the terminal's last cell without scrolling: with the automatic margin switched off,
// else written one cell to the left and pushed into place by inserting the cell on its left
// (as shown) before it. False, with nothing sent, when the terminal can do neither.
[[gnu::cold]] bool put_corner_cell(int row, int col, std::uint8_t code, StyleKey key) {
    FrameWriter& w = writer;
    const TerminalStrings& s = w.strings;
    if (!s.rmam.empty() && !s.smam.empty()) {
        move_cursor(row, col, false);
        add(s.rmam);
        put_glyph_at(row, col, code, key);
        add(s.smam);
    } else if (col > 0 && can_insert()) {
        const std::uint32_t left = w.shown[static_cast<std::size_t>(row * DRAWN_COLS + col - 1)];
        const std::uint32_t left_cell =
            left == UNKNOWN_CELL ? ' ' | std::uint32_t{NORMAL_ATTRIBUTE} << 8 : left;
        put_glyph_at(row, col - 1, code, key);
        move_cursor(row, col - 1, false);
        const bool one_at_a_time = !s.ich1.empty() || !s.ich.empty();
        add(one_at_a_time ? (s.ich1.empty() ? parameterised(s.ich, 1) : s.ich1) : s.smir);
        put_glyph_at(row, col - 1, static_cast<std::uint8_t>(left_cell & 0xff),
                     w.styles[left_cell >> 8]);
        if (!one_at_a_time) {
            add(s.rmir);
        }
    } else {
        return false;
    }
    w.at_row = -1;
    return true;
}

// The cell the terminal shows after a clear or a scroll made it blank: known where clearing
// fills with the background set (or there are no colours), else unknown.
std::uint32_t cleared_cell() {
    return writer.back_colour_erase || !writer.colours ? ' ' | std::uint32_t{NORMAL_ATTRIBUTE} << 8
                                                       : UNKNOWN_CELL;
}

// The shown cells of lines first to last (inside the drawn area) become `cell`.
void mark_lines(int first, int last, std::uint32_t cell) {
    first = std::max(first, 0);
    last = std::min(last, DRAWN_ROWS - 1);
    if (first <= last) {
        std::fill(writer.shown.begin() + first * DRAWN_COLS,
                  writer.shown.begin() + (last + 1) * DRAWN_COLS, cell);
    }
}

// Scrolls the region top to bottom with csr, `lines` at a time up (down when negative).
void scroll_in_region(int top, int bottom, int lines) {
    const TerminalStrings& s = writer.strings;
    const int count = std::abs(lines);
    add(terminfo_parameterised(s.csr, top, bottom));
    writer.at_row = -1;
    move_cursor(lines > 0 ? bottom : top, 0, false);
    const std::string& many = lines > 0 ? s.indn : s.rin;
    if (count > 1 && !many.empty()) {
        add(parameterised(many, count));
    } else {
        for (int line = 0; line < count; ++line) {
            add(lines > 0 ? s.ind : s.ri);
        }
    }
    add(terminfo_parameterised(s.csr, 0, writer.size.rows - 1));
    writer.at_row = -1;
}

// Deletes (count > 0) or inserts lines at line row, moving the lines below it.
void change_lines(int row, int count, bool remove) {
    const TerminalStrings& s = writer.strings;
    move_cursor(row, 0, false);
    const std::string& one = remove ? s.dl1 : s.il1;
    const std::string& many = remove ? s.dl : s.il;
    if (count > 1 && !many.empty()) {
        add(parameterised(many, count));
    } else {
        for (int line = 0; line < count; ++line) {
            add(one);
        }
    }
}

// The shown cells of lines top to bottom move up by `lines` (down when negative); the lines
// that come in are blank.
void move_shown_lines(int top, int bottom, int lines) {
    auto& shown = writer.shown;
    const int count = std::abs(lines);
    const auto line = [&shown](int row) { return shown.begin() + row * DRAWN_COLS; };
    if (lines > 0) {
        std::copy(line(top + count), line(bottom + 1), line(top));
        mark_lines(bottom - count + 1, bottom, cleared_cell());
    } else {
        std::copy_backward(line(top), line(bottom - count + 1), line(bottom + 1));
        mark_lines(top, top + count - 1, cleared_cell());
    }
}

} // namespace

void start_frames(bool utf8) {
    writer = FrameWriter{};
    load_strings();
    choose_glyphs(utf8);
    make_styles();
    writer.shown.fill(UNKNOWN_CELL);
}

void set_terminal_size(TerminalSize size) {
    writer.size = size;
    writer.shown.fill(UNKNOWN_CELL);
    writer.at_row = -1;
}

void forget_terminal_state() {
    writer.style = UNKNOWN_STYLE;
    writer.cursor_mode = -1;
    writer.cursor_shape = -1;
}

TerminalSize terminal_size() {
    return writer.size;
}

void begin_frame() {
    FrameWriter& w = writer;
    w.length = 0;
    w.start_row = w.at_row;
    w.start_col = w.at_col;
    w.start_style = w.style;
}

void clear_terminal() {
    FrameWriter& w = writer;
    const TerminalStrings& s = w.strings;
    change_style(w.styles[NORMAL_ATTRIBUTE]);
    if (s.alternate_screen || !w.cleared_once || s.el.empty()) {
        add(s.clear);
        w.at_row = 0;
        w.at_col = 0;
    } else {
        // Clearing from the top left corner moves the screen into the scrollback on some
        // terminals (tmux); from the second line on it does not, nor does clearing lines.
        const bool below_first = !s.ed.empty() && w.size.rows > 1;
        for (int row = below_first ? 1 : w.size.rows - 1; row >= 0; --row) {
            move_cursor(row, 0, false);
            add(below_first && row == 1 ? s.ed : s.el);
        }
    }
    w.cleared_once = true;
    w.start_row = -1;
    w.shown.fill(cleared_cell());
}

// The loop keeps the cursor, the style and the frame's end in locals: the glyphs' stores
// through a char pointer would otherwise make the compiler load them again for every cell. A
// cell that needs a move or a style change leaves the loop's fast path, and so does the
// terminal's last column (where the cursor wraps, or the line's last cell must not scroll).
void put_cells(int row, const ScreenCell* cells, int count) {
    FrameWriter& w = writer;
    std::uint32_t* shown = &w.shown[static_cast<std::size_t>(row * DRAWN_COLS)];
    const int fast_cols = std::min(count, w.size.cols - 1);
    make_room(0);
    char* out = w.frame.data() + w.length;
    // The cursor's column while it is on this line and no wrap is pending there, else -1.
    int at_col = w.at_row == row && w.at_col < w.size.cols ? w.at_col : -1;
    StyleKey style = w.style;
    for (int col = 0; col < fast_cols; ++col) {
        const std::uint8_t code = cells[col].code;
        const std::uint8_t attribute = cells[col].attribute;
        const std::uint32_t wanted = code | std::uint32_t{attribute} << 8;
        if (shown[col] == wanted) {
            continue;
        }
        shown[col] = wanted;
        const StyleKey key = w.styles[attribute];
        if (at_col != col || key != style) {
            w.length = static_cast<std::size_t>(out - w.frame.data());
            if (at_col >= 0) {
                w.at_row = row;
                w.at_col = at_col;
            }
            put_glyph_at(row, col, code, key);
            out = w.frame.data() + w.length;
            at_col = w.at_col;
            style = w.style;
            continue;
        }
        const Glyph& glyph = w.glyphs[code];
        std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
        out += glyph.bytes[3];
        ++at_col;
    }
    w.length = static_cast<std::size_t>(out - w.frame.data());
    if (at_col >= 0) {
        w.at_row = row;
        w.at_col = at_col;
    }
    if (count > fast_cols) {
        put_cell(row, fast_cols, cells[fast_cols].code, cells[fast_cols].attribute);
    }
}

void put_cell(int row, int col, std::uint8_t code, int style_index) {
    FrameWriter& w = writer;
    std::uint32_t& shown = w.shown[static_cast<std::size_t>(row * DRAWN_COLS + col)];
    const std::uint32_t wanted = code | static_cast<std::uint32_t>(style_index) << 8;
    if (shown == wanted) {
        return;
    }
    shown = wanted;
    const StyleKey key = w.styles[static_cast<std::size_t>(style_index)];
    if (has_scrolling_corner(row) && col == w.size.cols - 1) {
        shown = put_corner_cell(row, col, code, key) ? wanted : UNKNOWN_CELL;
    } else {
        put_glyph_at(row, col, code, key);
    }
}

void put_host_cell(int row, int col, std::string_view bytes, char32_t character, int style_index) {
    FrameWriter& w = writer;
    if (has_scrolling_corner(row) && col >= w.size.cols - 2) {
        put_cell(row, col, '?', style_index);
        return;
    }
    std::uint32_t& shown = w.shown[static_cast<std::size_t>(row * DRAWN_COLS + col)];
    const std::uint32_t wanted = HOST_CELL | static_cast<std::uint32_t>(character);
    if (shown == wanted) {
        return;
    }
    shown = wanted;
    move_cursor(row, col, true);
    change_style(w.styles[static_cast<std::size_t>(style_index)]);
    add(bytes);
    if (++w.at_col == w.size.cols) {
        after_last_column();
    }
}

void put_text(int row, int col, std::string_view text) {
    move_cursor(row, col, false);
    change_style(writer.styles[NORMAL_ATTRIBUTE]);
    add(text);
    writer.at_row = -1;
}

bool scroll_lines(int top, int bottom, int lines) {
    FrameWriter& w = writer;
    const TerminalStrings& s = w.strings;
    const int count = std::abs(lines);
    bottom = std::min(bottom, w.size.rows - 1);
    if (lines == 0 || top < 0 || bottom >= DRAWN_ROWS || count > bottom - top) {
        return false;
    }
    // Some terminals (tmux) keep what scrolls out of any region in their scrollback, which may
    // only hold what was there before the program where it has no alternate screen; deleting
    // lines keeps nothing.
    const bool by_region = !s.csr.empty() && s.alternate_screen &&
                           !(lines > 0 ? s.ind : s.ri).empty();
    const bool by_lines = (!s.dl1.empty() || !s.dl.empty()) && (!s.il1.empty() || !s.il.empty());
    if (!by_region && !by_lines) {
        return false;
    }
    // What comes in is blank in the style set (bce), so the normal one.
    change_style(w.styles[NORMAL_ATTRIBUTE]);
    const bool below = bottom < w.size.rows - 1;
    if (by_region) {
        scroll_in_region(top, bottom, lines);
    } else if (lines > 0) {
        change_lines(top, count, true);
        if (below) {
            change_lines(bottom - count + 1, count, false); // the lines below come back down
        }
    } else {
        if (below) {
            change_lines(bottom - count + 1, count, true);
        }
        change_lines(top, count, false);
    }
    move_shown_lines(top, bottom, lines);
    w.start_row = -1;
    return true;
}

// A frame of a few cells away from a cursor that stays (typing beside it) ends with a jump back
// to where it started, saved at its start (sc) and restored (rc), which also restores the style:
// four bytes, where moving back across rows costs a cursor address of six or more.
void put_cursor(int row, int col, CursorLook look) {
    FrameWriter& w = writer;
    const TerminalStrings& s = w.strings;
    const bool hidden = look == CursorLook::HIDDEN;
    if (!hidden && !s.shape.empty()) {
        const int shape = look == CursorLook::BLOCK ? CURSOR_BLOCK : CURSOR_UNDERLINE;
        if (shape != w.cursor_shape) {
            add(parameterised(s.shape, shape));
            w.cursor_shape = shape;
        }
    }
    int mode = 0;
    if (!hidden) {
        mode = look == CursorLook::BLOCK && s.shape.empty() && !s.cvvis.empty() ? 2 : 1;
    }
    if (mode != w.cursor_mode) {
        add(mode == 0 ? s.civis : mode == 1 ? s.cnorm : s.cvvis);
        w.cursor_mode = mode;
    }
    // A cursor that cannot be hidden is parked where the caller says it misleads least.
    if (row < 0 || (hidden && !s.civis.empty())) {
        return;
    }
    const std::size_t jump = s.save_cursor.size() + s.restore_cursor.size();
    const bool far = w.at_row != row || w.at_col < 0 || w.at_col == w.size.cols;
    if (far && row == w.start_row && col == w.start_col && !s.save_cursor.empty() &&
        !s.restore_cursor.empty() && jump < 6 && w.length < SMALL_FRAME) {
        make_room(s.save_cursor.size());
        std::memmove(w.frame.data() + s.save_cursor.size(), w.frame.data(), w.length);
        std::memcpy(w.frame.data(), s.save_cursor.data(), s.save_cursor.size());
        w.length += s.save_cursor.size();
        add(s.restore_cursor);
        w.at_row = row;
        w.at_col = col;
        w.style = w.start_style;
        return;
    }
    move_cursor(row, col, false);
}

void ring_bell() {
    add(writer.strings.bel);
}

std::string_view frame_bytes() {
    return {writer.frame.data(), writer.length};
}

std::string plain_style_bytes() {
    const std::string sgr0 = terminfo_string("sgr0");
    if (!sgr0.empty()) {
        return sgr0;
    }
    std::string bytes;
    for (int mode = 0; mode < MODES; ++mode) {
        if (*MODE_OFF[mode] != '\0') {
            bytes += terminfo_string(MODE_OFF[mode]);
        }
    }
    return bytes + terminfo_string("op");
}

std::string final_clear_bytes() {
    const std::string cup = terminfo_string("cup");
    const std::string ed = terminfo_string("ed");
    const std::string el = terminfo_string("el");
    if (!terminfo_string("smcup").empty() || el.empty()) {
        return terminfo_string("clear");
    }
    if (!ed.empty()) {
        return terminfo_parameterised(cup, 1, 0) + ed + terminfo_parameterised(cup, 0, 0) + el;
    }
    std::string bytes;
    for (int row = std::clamp(terminfo_number("lines"), 1, LARGEST_CLEARED_LINES) - 1; row >= 0;
         --row) {
        bytes += terminfo_parameterised(cup, row, 0) + el;
    }
    return bytes;
}
