// What the frame writer's files share: the terminal's strings, the styles as numbers and the
// writer's state, owned by frame.cpp.
//
// frame.cpp builds the frames (cells, moves, styles, the cursor), frame_setup.cpp looks up
// the strings, glyphs and styles at start-up, frame_scroll.cpp scrolls lines. Lines and
// columns are the terminal's, from 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/terminal/frame.h"

// More single-cell moves left than this cost more than one parameterised move.
constexpr int LARGEST_STEPS_LEFT = 4;
// The most rows a move goes down by cud1 rather than by a cursor address.
constexpr int LARGEST_STEPS_DOWN = 3;
// A frame smaller than this that ends where it began returns there with sc and rc.
constexpr std::size_t SMALL_FRAME = 256;
// Room kept free after every addition to a frame: the glyphs of one whole line.
constexpr std::size_t LINE_ROOM = 4 * SCREEN_COLS;
// The frame's first room: a page of glyphs with its colours and moves fits, and the frame only
// grows for frames of many styles.
constexpr std::size_t FIRST_FRAME_ROOM = 8192;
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
// A capability's name held in place: tables of them need no relocation at start-up, and stay in
// read-only pages that are not the program's own to write.
using CapabilityName = char[6];
constexpr CapabilityName MODE_ON[MODES] = {"bold", "dim", "blink", "smul", "rev", "smso"};
constexpr CapabilityName MODE_OFF[MODES] = {"", "", "", "rmul", "", "rmso"};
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
constexpr unsigned UNKNOWN_COLOUR = 31;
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
    std::string rmam, smam, cub1, cud1, save_cursor, restore_cursor;
    std::string ich1, ich, smir, rmir;       // inserting a character
    std::string csr, ri, rin;                // scrolling a region down
    std::string il1, il, dl1, dl;            // inserting and deleting lines
    std::array<std::string, MODES> mode_on;  // by Mode
    std::array<std::string, MODES> mode_off; // by Mode, where the entry has one
    std::array<std::string, MODES> mode_end; // by Mode: ends it and nothing else, where known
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
struct NamedString {
    std::string TerminalStrings::*text;
    CapabilityName name;
};
constexpr NamedString STRING_NAMES[] = {
    {&TerminalStrings::cup, "cup"},
    {&TerminalStrings::clear, "clear"},
    {&TerminalStrings::sgr0, "sgr0"},
    {&TerminalStrings::op, "op"},
    {&TerminalStrings::bel, "bel"},
    {&TerminalStrings::civis, "civis"},
    {&TerminalStrings::cnorm, "cnorm"},
    {&TerminalStrings::cvvis, "cvvis"},
    {&TerminalStrings::shape, "Ss"},
    {&TerminalStrings::el, "el"},
    {&TerminalStrings::ed, "ed"},
    {&TerminalStrings::rmam, "rmam"},
    {&TerminalStrings::smam, "smam"},
    {&TerminalStrings::cub1, "cub1"},
    {&TerminalStrings::cud1, "cud1"},
    {&TerminalStrings::save_cursor, "sc"},
    {&TerminalStrings::restore_cursor, "rc"},
    {&TerminalStrings::ich1, "ich1"},
    {&TerminalStrings::ich, "ich"},
    {&TerminalStrings::smir, "smir"},
    {&TerminalStrings::rmir, "rmir"},
    {&TerminalStrings::csr, "csr"},
    {&TerminalStrings::ri, "ri"},
    {&TerminalStrings::rin, "rin"},
    {&TerminalStrings::il1, "il1"},
    {&TerminalStrings::il, "il"},
    {&TerminalStrings::dl1, "dl1"},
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
    // No move right costs fewer bytes than this (0 where not known): unchanged cells between
    // changed ones whose glyphs cost no more are written again without weighing the move.
    std::size_t cheapest_move_right = 0;
    TerminalSize size;
    StyleKey style = UNKNOWN_STYLE; // the terminal's current style
    int at_row = -1;                // the terminal's cursor; at_col == cols: a wrap is pending
    int at_col = -1;
    bool cleared_once = false;
    int cursor_mode = -1;  // 0 hidden, 1 normal, 2 very visible; -1 not known
    int cursor_shape = -1; // the DECSCUSR shape last sent
    // What the terminal shows on the drawn area, drawn_rows lines of drawn_cols cells (as much
    // of the terminal as DRAWN_ROWS and DRAWN_COLS allow): code | style << 8, or UNKNOWN_CELL.
    int drawn_rows = 0;
    int drawn_cols = 0;
    std::vector<std::uint32_t> shown;
    // The frame's bytes, made room for in its first frame (FIRST_FRAME_ROOM), so that the writer
    // needs no start-up code of its own and no memory before it draws.
    std::vector<char> frame;
    std::size_t length = 0; // of the frame so far
    // Where the frame started: the cursor and the style, for a return with sc and rc.
    int start_row = -1;
    int start_col = -1;
    StyleKey start_style = UNKNOWN_STYLE;
};

// The one writer of the run.
extern FrameWriter frame_writer;

// Whether a mode can be used: switched on, and off again with sgr0 or its own ending string.
inline bool is_usable(const TerminalStrings& s, Mode mode) {
    return !s.mode_on[mode].empty() && (!s.sgr0.empty() || !s.mode_off[mode].empty());
}

inline unsigned mode_bit(int mode) {
    return mode < 0 ? 0u : 1u << mode;
}

// Appends bytes to the frame.
void add_bytes(std::string_view bytes);

// A string with one parameter filled in; empty for an empty one.
std::string parameterised(const std::string& text, int value);

// Moves the terminal's cursor to (row, col) in the fewest bytes known here. Where a glyph
// follows, a pending wrap may carry the cursor to the start of the next line by itself.
void move_cursor(int row, int col, bool glyph_follows);

// Changes the terminal's style to `wanted`; modes go off each by its own ending string where that
// is cheaper, else all at once.
void change_style(StyleKey wanted);

// The cell the terminal shows after a clear or a scroll made it blank: known where clearing
// fills with the background set (or there are no colours), else unknown.
std::uint32_t cleared_cell();

// Looks up every string, glyph and style for the entry current now.
void load_frame_setup(bool utf8);
