// The frame writer: the cells the terminal shows, and the bytes of each frame.
//
// A cell is sent as its ready UTF-8 bytes (frame_setup.cpp), after the cursor move and the
// style change it needs; a style is one number (StyleKey), so that a cell's style costs one
// compare. A move costs a cursor address, a few cub1, or ESC [ n C/D, after a few cud1 where it
// goes down a few rows; after the last column a terminal with a deferred wrap goes on to the
// next line by itself. The terminal's last cell never scrolls it.
#include "console/terminal/frame.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "console/terminal/frame_internal.h"
#include "console/terminal/terminal_internal.h"

constinit FrameWriter frame_writer;

namespace {

[[gnu::cold]] [[gnu::noinline]] void grow_frame(std::size_t count) {
    frame_writer.frame.resize(
        std::max({2 * frame_writer.frame.size(), frame_writer.length + count + LINE_ROOM,
                  FIRST_FRAME_ROOM}));
}

// Makes room for `count` more bytes and a line's glyphs after them. The frame grows only in
// the first frames, and the test stays in the caller.
inline void make_room(std::size_t count) {
    if (frame_writer.length + count + LINE_ROOM > frame_writer.frame.size()) [[unlikely]] {
        grow_frame(count);
    }
}

} // namespace

[[gnu::hot]] void add_bytes(std::string_view bytes) {
    make_room(bytes.size());
    std::memcpy(frame_writer.frame.data() + frame_writer.length, bytes.data(), bytes.size());
    frame_writer.length += bytes.size();
}

namespace {

// The longest cursor move formatted here: ESC [ row ; col H with five digits each.
constexpr std::size_t LONGEST_MOVE = 14;

// A whole number in decimal at `out`, without the C library's formatting; its length.
[[gnu::hot]] std::size_t put_number(char* out, int value) {
    std::size_t count = 0;
    do {
        out[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    std::reverse(out, out + count);
    return count;
}

// An ANSI cursor address at `out`, leaving out the parameters that default to 1: ESC [ H for
// the first cell and ESC [ row H for a line's first column; its length.
[[gnu::hot]] std::size_t put_ansi_cup(char* out, int row, int col) {
    std::size_t length = 0;
    out[length++] = '\x1b';
    out[length++] = '[';
    if (row > 0 || col > 0) {
        length += put_number(out + length, row + 1);
    }
    if (col > 0) {
        out[length++] = ';';
        length += put_number(out + length, col + 1);
    }
    out[length++] = 'H';
    return length;
}

// ESC [ steps and `final` (C: right, D: left) at `out`; its length.
std::size_t put_ansi_steps(char* out, int steps, char final) {
    std::size_t length = 0;
    out[length++] = '\x1b';
    out[length++] = '[';
    length += put_number(out + length, steps);
    out[length++] = final;
    return length;
}

// Appends a move that one of the put_ functions above formats.
template <typename Format, typename... Values>
void add_move(Format format, Values... values) {
    make_room(LONGEST_MOVE);
    frame_writer.length += format(frame_writer.frame.data() + frame_writer.length, values...);
}

} // namespace

// A string with one parameter filled in; empty for an empty one.
[[gnu::hot]] std::string parameterised(const std::string& text, int value) {
    return terminfo_parameterised(text, value, 0);
}

namespace {

// Switches every mode off: with sgr0, which also gives the colours back to the terminal's
// default, else with the ending strings of the modes (all usable ones when not known), after
// which the colours are the default again only where op says so.
void switch_modes_off() {
    FrameWriter& w = frame_writer;
    const TerminalStrings& s = w.strings;
    if (!s.sgr0.empty()) {
        add_bytes(s.sgr0);
        w.style = PLAIN_STYLE;
        return;
    }
    const unsigned on = w.style == UNKNOWN_STYLE ? ~0u : modes_of(w.style);
    for (int mode = 0; mode < MODES; ++mode) {
        if ((on & mode_bit(mode)) != 0 && is_usable(s, static_cast<Mode>(mode))) {
            add_bytes(s.mode_off[mode]);
        }
    }
    unsigned colour = w.colours ? UNKNOWN_COLOUR : DEFAULT_COLOUR;
    if (w.colours && !s.op.empty()) {
        add_bytes(s.op);
        colour = DEFAULT_COLOUR;
    }
    w.style = style_key(colour, colour, 0);
}

} // namespace

namespace {

// The bytes of the colour strings that bring the colours of `from` to those of `to`.
[[gnu::hot]] std::size_t colour_change_bytes(StyleKey from, StyleKey to) {
    const TerminalStrings& s = frame_writer.strings;
    std::size_t bytes = 0;
    if (foreground_of(to) != foreground_of(from) && foreground_of(to) != DEFAULT_COLOUR) {
        bytes += s.foregrounds[foreground_of(to) - 1].size();
    }
    if (background_of(to) != background_of(from) && background_of(to) != DEFAULT_COLOUR) {
        bytes += s.backgrounds[background_of(to) - 1].size();
    }
    return bytes;
}

// Switches off the modes of the terminal's style that `wanted` has not, each with its own ending
// string, where the entry has one for each of them and that costs fewer bytes than switching
// every mode off and the colours and modes that stay on again: leaving reverse video by rmso
// (where smso is rev) costs 5 bytes on xterm, by sgr0 and both colours 16. False, with nothing
// sent, where it cannot or costs more.
[[gnu::hot]] bool switch_some_modes_off(StyleKey wanted) {
    FrameWriter& w = frame_writer;
    const TerminalStrings& s = w.strings;
    const unsigned off = modes_of(w.style) & ~modes_of(wanted);
    // A colour that goes back to the terminal's default needs sgr0 (or op).
    if ((foreground_of(wanted) == DEFAULT_COLOUR && foreground_of(w.style) != DEFAULT_COLOUR) ||
        (background_of(wanted) == DEFAULT_COLOUR && background_of(w.style) != DEFAULT_COLOUR) ||
        foreground_of(w.style) == UNKNOWN_COLOUR || background_of(w.style) == UNKNOWN_COLOUR) {
        return false;
    }
    std::size_t own_bytes = colour_change_bytes(w.style, wanted);
    for (int mode = 0; mode < MODES; ++mode) {
        if ((off & mode_bit(mode)) != 0) {
            if (s.mode_end[mode].empty()) {
                return false;
            }
            own_bytes += s.mode_end[mode].size();
        }
    }
    std::size_t reset_bytes = s.sgr0.size() + colour_change_bytes(PLAIN_STYLE, wanted);
    for (int mode = 0; mode < MODES; ++mode) {
        if ((modes_of(wanted) & mode_bit(mode)) != 0) {
            reset_bytes += s.mode_on[mode].size();
        }
    }
    if (!s.sgr0.empty() && own_bytes >= reset_bytes) {
        return false;
    }
    for (int mode = 0; mode < MODES; ++mode) {
        if ((off & mode_bit(mode)) != 0) {
            add_bytes(s.mode_end[mode]);
        }
    }
    w.style = style_key(foreground_of(w.style), background_of(w.style), modes_of(w.style) & ~off);
    return true;
}

} // namespace

// Changes the terminal's style to `wanted`; modes are switched off each by its own ending
// string where that is cheaper, else all at once.
[[gnu::hot]] void change_style(StyleKey wanted) {
    FrameWriter& w = frame_writer;
    const TerminalStrings& s = w.strings;
    if (w.style == UNKNOWN_STYLE ||
        ((modes_of(w.style) & ~modes_of(wanted)) != 0 && !switch_some_modes_off(wanted))) {
        switch_modes_off();
    }
    const unsigned new_modes = modes_of(wanted) & ~modes_of(w.style);
    for (int mode = 0; new_modes != 0 && mode < MODES; ++mode) {
        if ((new_modes & mode_bit(mode)) != 0) {
            add_bytes(s.mode_on[mode]);
        }
    }
    const unsigned foreground = foreground_of(wanted);
    if (foreground != foreground_of(w.style) && foreground != DEFAULT_COLOUR) {
        add_bytes(s.foregrounds[foreground - 1]);
    }
    const unsigned background = background_of(wanted);
    if (background != background_of(w.style) && background != DEFAULT_COLOUR) {
        add_bytes(s.backgrounds[background - 1]);
    }
    w.style = wanted;
}

namespace {

// A cursor address, formatted here when it has the ANSI form.
void add_cup(int row, int col) {
    const TerminalStrings& s = frame_writer.strings;
    if (s.ansi_cup) {
        add_move(put_ansi_cup, row, col);
    } else {
        add_bytes(terminfo_parameterised(s.cup, row, col));
    }
}

// The bytes of the move right by `steps` to (row, col) that add_move_along_row or add_cup
// would send.
[[gnu::hot]] std::size_t move_right_bytes(int row, int col, int steps) {
    const TerminalStrings& s = frame_writer.strings;
    char move[LONGEST_MOVE];
    if (s.ansi_cuf) {
        return put_ansi_steps(move, steps, 'C');
    }
    if (s.ansi_cup) {
        return put_ansi_cup(move, row, col);
    }
    return terminfo_parameterised(s.cup, row, col).size();
}

// Moves the cursor right along its line to col by writing again the cells on the way, which
// the terminal shows already, where their glyphs cost no more bytes than the move: a text's
// single unchanged blank between changed cells costs one byte instead of four. False, with
// nothing sent, where a cell on the way is not a code cell known in the current style.
bool write_over_to(int row, int col) {
    FrameWriter& w = frame_writer;
    if (row >= w.drawn_rows || col >= w.drawn_cols) {
        return false;
    }
    const auto steps = static_cast<std::size_t>(col - w.at_col);
    // The move is formatted only where the cells cost more than the cheapest move right (most
    // gaps of a page cost less), and every glyph takes a byte at least.
    std::size_t move_bytes = 0;
    const auto costs_more_than_the_move = [&](std::size_t bytes) {
        if (bytes <= w.cheapest_move_right) {
            return false;
        }
        move_bytes =
            move_bytes == 0 ? move_right_bytes(row, col, static_cast<int>(steps)) : move_bytes;
        return bytes > move_bytes;
    };
    if (costs_more_than_the_move(steps)) {
        return false;
    }
    const std::uint32_t* shown = &w.shown[static_cast<std::size_t>(row * w.drawn_cols)];
    std::size_t bytes = 0;
    for (int on = w.at_col; on < col; ++on) {
        const std::uint32_t cell = shown[on];
        if (cell == UNKNOWN_CELL || (cell & HOST_CELL) != 0 || w.styles[cell >> 8] != w.style) {
            return false;
        }
        bytes += static_cast<std::size_t>(w.glyphs[cell & 0xff].bytes[3]);
    }
    if (costs_more_than_the_move(bytes)) {
        return false;
    }
    make_room(0);
    char* out = w.frame.data() + w.length;
    for (int on = w.at_col; on < col; ++on) {
        const Glyph& glyph = w.glyphs[shown[on] & 0xff];
        std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
        out += glyph.bytes[3];
    }
    w.length = static_cast<std::size_t>(out - w.frame.data());
    w.at_col = col;
    return true;
}

// The bytes of the move along the row by `steps` that add_move_along_row sends; 0 where the
// terminal has none (or no move is needed).
std::size_t move_along_row_bytes(int steps) {
    const TerminalStrings& s = frame_writer.strings;
    char move[LONGEST_MOVE];
    if (steps < 0 && -steps <= LARGEST_STEPS_LEFT && !s.cub1.empty()) {
        return static_cast<std::size_t>(-steps) * s.cub1.size();
    }
    if (steps == 0 || !(steps < 0 ? s.ansi_cub : s.ansi_cuf)) {
        return 0;
    }
    return put_ansi_steps(move, std::abs(steps), steps < 0 ? 'D' : 'C');
}

// The bytes of the cursor address of (row, col).
std::size_t cup_bytes(int row, int col) {
    const TerminalStrings& s = frame_writer.strings;
    char move[LONGEST_MOVE];
    return s.ansi_cup ? put_ansi_cup(move, row, col)
                      : terminfo_parameterised(s.cup, row, col).size();
}

// A move along the row by `steps` (negative: to the left); false when the terminal has none.
[[gnu::hot]] bool add_move_along_row(int steps) {
    const TerminalStrings& s = frame_writer.strings;
    if (steps < 0 && -steps <= LARGEST_STEPS_LEFT && !s.cub1.empty()) {
        for (int step = 0; step < -steps; ++step) {
            add_bytes(s.cub1);
        }
        return true;
    }
    if (!(steps < 0 ? s.ansi_cub : s.ansi_cuf)) {
        return false;
    }
    add_move(put_ansi_steps, std::abs(steps), steps < 0 ? 'D' : 'C');
    return true;
}

// A move a few rows down by cud1 (which never starts on the last line here, so it scrolls
// nothing: the scroll region is the whole screen between frames' scrolls), then along the row,
// where that costs fewer bytes than the cursor address: from the end of one of the value
// panel's numbers to the next row's, a line feed and a few steps instead of ESC [ row ; col H.
// False, with nothing sent, where it costs more or the terminal cannot.
bool add_move_down(int row, int col) {
    FrameWriter& w = frame_writer;
    const TerminalStrings& s = w.strings;
    const int down = row - w.at_row;
    if (s.cud1.empty() || w.at_row < 0 || down <= 0 || down > LARGEST_STEPS_DOWN) {
        return false;
    }
    const int steps = col - w.at_col;
    const std::size_t along = move_along_row_bytes(steps);
    if (steps != 0 && along == 0) {
        return false;
    }
    if (static_cast<std::size_t>(down) * s.cud1.size() + along >= cup_bytes(row, col)) {
        return false;
    }
    for (int line = 0; line < down; ++line) {
        add_bytes(s.cud1);
    }
    return steps == 0 || add_move_along_row(steps);
}

} // namespace

// Moves the terminal's cursor to (row, col) in the fewest bytes known here. Where a glyph
// follows, a pending wrap may carry the cursor to the start of the next line by itself.
[[gnu::hot]] void move_cursor(int row, int col, bool glyph_follows) {
    FrameWriter& w = frame_writer;
    const TerminalStrings& s = w.strings;
    if (w.at_row == row && w.at_col == col) {
        return;
    }
    if (w.at_row == row && w.at_col >= 0 && w.at_col < col && col < w.size.cols &&
        write_over_to(row, col)) {
        return;
    }
    if (!s.move_in_modes && w.style != UNKNOWN_STYLE && modes_of(w.style) != 0) {
        switch_modes_off();
    }
    const bool wrap_pending = w.at_col == w.size.cols;
    if (glyph_follows && wrap_pending && s.auto_margins && s.wrap_deferred && col == 0 &&
        row == w.at_row + 1) {
        // The glyph goes to the start of the next line by itself.
    } else if (w.at_col < 0 || wrap_pending ||
               (w.at_row == row ? !add_move_along_row(col - w.at_col) : !add_move_down(row, col))) {
        add_cup(row, col);
    }
    w.at_row = row;
    w.at_col = col;
}

namespace {

// The terminal's cursor after a glyph was written in its last column.
void after_last_column() {
    FrameWriter& w = frame_writer;
    if (!w.strings.auto_margins) {
        w.at_col = w.size.cols - 1;
    } else if (!w.strings.wrap_deferred) {
        ++w.at_row;
        w.at_col = 0;
    }
}

// Writes a glyph where the cursor stands (room made) and follows the cursor.
inline void put_glyph(std::uint8_t code) {
    FrameWriter& w = frame_writer;
    const Glyph& glyph = w.glyphs[code];
    std::memcpy(w.frame.data() + w.length, glyph.bytes, sizeof glyph.bytes);
    w.length += static_cast<std::size_t>(glyph.bytes[3]);
    if (++w.at_col == w.size.cols) {
        after_last_column();
    }
}

// Brings the cursor to (row, col), where a glyph follows (over the unchanged cells before it,
// where writing them again is cheaper than the move), and the style to `key`.
void move_to_cell(int row, int col, StyleKey key) {
    if (frame_writer.at_row != row || frame_writer.at_col != col) {
        move_cursor(row, col, true);
    }
    if (key != frame_writer.style) {
        change_style(key);
    }
}

// Writes a glyph at (row, col) in a style.
[[gnu::hot]] void put_glyph_at(int row, int col, std::uint8_t code, StyleKey key) {
    move_to_cell(row, col, key);
    make_room(0);
    put_glyph(code);
}

// Whether line row holds the cell whose writing would scroll the terminal: its last line, with
// an automatic margin and no deferred wrap.
bool has_scrolling_corner(int row) {
    const FrameWriter& w = frame_writer;
    return row == w.size.rows - 1 && w.strings.auto_margins && !w.strings.wrap_deferred;
}

// Whether the terminal can insert a character, pushing the rest of the line right.
bool can_insert() {
    const TerminalStrings& s = frame_writer.strings;
    return !s.ich1.empty() || !s.ich.empty() || (!s.smir.empty() && !s.rmir.empty());
}

// Sends the terminal's last cell without scrolling: with the automatic margin switched off,
// else written one cell to the left and pushed into place by inserting the cell on its left
// (as shown) before it. False, with nothing sent, when the terminal can do neither.
[[gnu::cold]] bool put_corner_cell(int row, int col, std::uint8_t code, StyleKey key) {
    FrameWriter& w = frame_writer;
    const TerminalStrings& s = w.strings;
    if (!s.rmam.empty() && !s.smam.empty()) {
        move_cursor(row, col, false);
        add_bytes(s.rmam);
        put_glyph_at(row, col, code, key);
        add_bytes(s.smam);
    } else if (col > 0 && can_insert()) {
        const std::uint32_t left = w.shown[static_cast<std::size_t>(row * w.drawn_cols + col - 1)];
        // A cell not known, or the host's text (never beside that cell), is put back as a blank.
        const std::uint32_t left_cell = left == UNKNOWN_CELL || (left & HOST_CELL) != 0
                                            ? ' ' | std::uint32_t{NORMAL_ATTRIBUTE} << 8
                                            : left;
        put_glyph_at(row, col - 1, code, key);
        move_cursor(row, col - 1, false);
        const bool one_at_a_time = !s.ich1.empty() || !s.ich.empty();
        add_bytes(one_at_a_time ? (s.ich1.empty() ? parameterised(s.ich, 1) : s.ich1) : s.smir);
        put_glyph_at(row, col - 1, static_cast<std::uint8_t>(left_cell & 0xff),
                     w.styles[left_cell >> 8]);
        if (!one_at_a_time) {
            add_bytes(s.rmir);
        }
    } else {
        return false;
    }
    w.at_row = -1;
    return true;
}

} // namespace

void start_frames(bool utf8) {
    // Made anew in place: a writer of a terminal before (a test's) leaves nothing behind.
    std::destroy_at(&frame_writer);
    std::construct_at(&frame_writer);
    load_frame_setup(utf8);
    const TerminalStrings& s = frame_writer.strings;
    // The ANSI moves right are shortest one step from the first column; a move of the entry's
    // own form is weighed each time.
    frame_writer.cheapest_move_right = s.ansi_cuf || s.ansi_cup ? move_right_bytes(0, 1, 1) : 0;
    set_terminal_size(frame_writer.size);
}

// The cells kept are as many as the terminal shows, up to the most the drawing uses.
void set_terminal_size(TerminalSize size) {
    FrameWriter& w = frame_writer;
    w.size = size;
    w.drawn_rows = std::clamp(size.rows, 1, DRAWN_ROWS);
    w.drawn_cols = std::clamp(size.cols, 1, DRAWN_COLS);
    w.shown.assign(static_cast<std::size_t>(w.drawn_rows * w.drawn_cols), UNKNOWN_CELL);
    w.at_row = -1;
}

void forget_terminal_state() {
    frame_writer.style = UNKNOWN_STYLE;
    frame_writer.cursor_mode = -1;
    frame_writer.cursor_shape = -1;
}

[[gnu::hot]] TerminalSize terminal_size() {
    return frame_writer.size;
}

[[gnu::hot]] void begin_frame() {
    FrameWriter& w = frame_writer;
    w.length = 0;
    w.start_row = w.at_row;
    w.start_col = w.at_col;
    w.start_style = w.style;
}

void clear_terminal() {
    FrameWriter& w = frame_writer;
    const TerminalStrings& s = w.strings;
    change_style(w.styles[NORMAL_ATTRIBUTE]);
    if (!w.cleared_once || s.el.empty()) {
        // The clear homes the cursor, but not everywhere it is sent: an emulator that is not
        // the entry's own terminal may take sun's form feed for a line feed. The first cell
        // after it is addressed, for three bytes.
        add_bytes(s.clear);
        w.at_row = -1;
        w.at_col = -1;
    } else {
        // Clearing from the top left corner moves the screen into the scrollback on some
        // terminals (tmux, GNU screen, also where it ignores the alternate screen); from the
        // second line on it does not, nor does clearing lines.
        const bool below_first = !s.ed.empty() && w.size.rows > 1;
        for (int row = below_first ? 1 : w.size.rows - 1; row >= 0; --row) {
            move_cursor(row, 0, false);
            add_bytes(below_first && row == 1 ? s.ed : s.el);
        }
    }
    w.cleared_once = true;
    w.start_row = -1;
    std::fill(w.shown.begin(), w.shown.end(), cleared_cell());
}

namespace {

// A page cell as the writer keeps it in `shown`.
inline std::uint32_t shown_value(ScreenCell cell) {
    return cell.code | std::uint32_t{cell.attribute} << 8;
}

// The end of the unchanged cells from col on in `attribute` whose glyphs cost no more bytes than
// the cheapest move right, where a changed cell in that attribute follows them: writing them
// again is what move_cursor would choose between the two changed cells, so the run goes on
// over them. col itself where there are none such.
int written_over_end(const std::uint32_t* shown, const ScreenCell* cells, int col, int end,
                     std::uint8_t attribute) {
    const FrameWriter& w = frame_writer;
    std::size_t bytes = 0;
    int on = col;
    while (on < end && shown[on] == shown_value(cells[on]) && cells[on].attribute == attribute) {
        bytes += static_cast<std::size_t>(w.glyphs[cells[on].code].bytes[3]);
        if (bytes > w.cheapest_move_right) {
            return col;
        }
        ++on;
    }
    const bool changed_follows =
        on < end && cells[on].attribute == attribute && shown[on] != shown_value(cells[on]);
    return changed_follows ? on : col;
}

// Cells compared eight at a time in a run: a page's cells change all at once, and a compare of
// its own for each one would cost a page view as much as the glyphs' copies.
constexpr int CELL_BLOCK = 8;

// The CELL_BLOCK cells from `cells` on as the values `shown` keeps: a cell's two bytes read as
// a little-endian number, widened, in two halves.
struct CellBlock {
    using Cells = std::uint16_t __attribute__((vector_size(16)));
    using Values = std::uint32_t __attribute__((vector_size(16)));
    static_assert(CELL_BLOCK == 8);
    Cells cells;
    Values first;
    Values second;
    explicit CellBlock(const ScreenCell* from) {
        std::memcpy(&cells, from, sizeof cells);
        // Each half's cells widened to values: a zero half-word after each.
        const Cells none = {};
        first = reinterpret_cast<Values>(
            __builtin_shufflevector(cells, none, 0, 8, 1, 9, 2, 10, 3, 11));
        second = reinterpret_cast<Values>(
            __builtin_shufflevector(cells, none, 4, 12, 5, 13, 6, 14, 7, 15));
    }
    // Per value of each half: all ones where the cell equals what `shown` holds for it.
    std::pair<Values, Values> same_as(const std::uint32_t* shown) const {
        Values shown_first;
        Values shown_second;
        std::memcpy(&shown_first, shown, sizeof shown_first);
        std::memcpy(&shown_second, shown + 4, sizeof shown_second);
        return {reinterpret_cast<Values>(first == shown_first),
                reinterpret_cast<Values>(second == shown_second)};
    }
    static bool any(const Values& lanes) {
        std::uint64_t halves[2];
        std::memcpy(halves, &lanes, sizeof halves);
        return (halves[0] | halves[1]) != 0;
    }
};

// Whether the CELL_BLOCK cells from `cells` on are all changed and all in `attribute`; their
// values then go into `shown`. Elsewhere than on a little-endian machine the cells are taken
// one by one.
inline bool take_changed_block(std::uint32_t* shown, const ScreenCell* cells,
                               std::uint8_t attribute) {
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    } else {
        const CellBlock block(cells);
        const auto other_attribute =
            reinterpret_cast<CellBlock::Values>((block.cells >> 8) != attribute);
        const auto [same_first, same_second] = block.same_as(shown);
        if (CellBlock::any(same_first | same_second | other_attribute)) {
            return false;
        }
        std::memcpy(shown, &block.first, sizeof block.first);
        std::memcpy(shown + 4, &block.second, sizeof block.second);
        return true;
    }
}

// Whether the terminal shows all the CELL_BLOCK cells from `cells` on already (a page drawn
// again around a typed byte: all but one).
inline bool unchanged_block(const std::uint32_t* shown, const ScreenCell* cells) {
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    } else {
        const CellBlock block(cells);
        const auto [same_first, same_second] = block.same_as(shown);
        return !CellBlock::any(~(same_first & same_second));
    }
}

} // namespace

// A line goes out in runs: changed cells side by side in one attribute, whose glyphs follow each
// other with nothing between them but the unchanged cells that cost no more than a move over
// them. Finding a run's end costs two compares a cell; the cursor and the style are brought to
// its start once. The terminal's last column goes alone (where the cursor wraps, or the line's
// last cell must not scroll).
[[gnu::hot]] void put_cells(int row, const ScreenCell* cells, int count) {
    FrameWriter& w = frame_writer;
    std::uint32_t* shown = &w.shown[static_cast<std::size_t>(row * w.drawn_cols)];
    const int fast_cols = std::min(count, w.size.cols - 1);
    int col = 0;
    for (;;) {
        while (col + CELL_BLOCK <= fast_cols && unchanged_block(shown + col, cells + col)) {
            col += CELL_BLOCK;
        }
        while (col < fast_cols && shown[col] == shown_value(cells[col])) {
            ++col;
        }
        if (col == fast_cols) {
            break;
        }
        move_to_cell(row, col, w.styles[cells[col].attribute]);
        // The frame's end stays in a local: the glyphs' stores through a char pointer would
        // otherwise make the compiler load it again for every cell.
        make_room(0);
        char* out = w.frame.data() + w.length;
        const std::uint8_t attribute = cells[col].attribute;
        const auto put_glyph_of = [&](int at) {
            const Glyph& glyph = w.glyphs[cells[at].code];
            std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
            out += glyph.bytes[3];
        };
        // The run's first cell is changed and in its attribute; so is every cell it takes on. A
        // block that holds another cell goes one by one, and the next block starts after it.
        int blocks_from = col;
        while (col < fast_cols) {
            if (col >= blocks_from) {
                while (col + CELL_BLOCK <= fast_cols &&
                       take_changed_block(shown + col, cells + col, attribute)) {
                    // Unrolled: the loop's own count would cost a third of each copy.
#pragma GCC unroll 8
                    for (int at = col; at < col + CELL_BLOCK; ++at) {
                        put_glyph_of(at);
                    }
                    col += CELL_BLOCK;
                }
                blocks_from = col + CELL_BLOCK;
                if (col == fast_cols) {
                    break;
                }
            }
            const std::uint32_t wanted = shown_value(cells[col]);
            if (wanted >> 8 != attribute) {
                break;
            }
            if (wanted == shown[col]) {
                const int over = written_over_end(shown, cells, col, fast_cols, attribute);
                if (over == col) {
                    break;
                }
                for (; col < over; ++col) {
                    put_glyph_of(col);
                }
                continue;
            }
            shown[col] = wanted;
            put_glyph_of(col);
            ++col;
        }
        w.length = static_cast<std::size_t>(out - w.frame.data());
        w.at_row = row;
        w.at_col = col;
    }
    if (count > fast_cols) {
        put_cell(row, fast_cols, cells[fast_cols].code, cells[fast_cols].attribute);
    }
}

[[gnu::hot]] void put_cell(int row, int col, std::uint8_t code, int style_index) {
    FrameWriter& w = frame_writer;
    std::uint32_t& shown = w.shown[static_cast<std::size_t>(row * w.drawn_cols + col)];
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

// A text drawn again is mostly shown already: those cells cost a compare each. The others go out
// in runs, as a page line's do; the terminal's last column goes alone.
[[gnu::hot]] void put_text_cells(int row, int col, std::string_view codes, int style_index) {
    FrameWriter& w = frame_writer;
    std::uint32_t* shown = &w.shown[static_cast<std::size_t>(row * w.drawn_cols)];
    const auto style = static_cast<std::uint32_t>(style_index) << 8;
    const StyleKey key = w.styles[static_cast<std::size_t>(style_index)];
    const int end = col + static_cast<int>(codes.size());
    const int fast_end = std::min(end, w.size.cols - 1);
    const auto wanted_at = [&](int at) {
        return static_cast<std::uint8_t>(codes[static_cast<std::size_t>(at - col)]) | style;
    };
    int at = col;
    for (;;) {
        while (at < fast_end && shown[at] == wanted_at(at)) {
            ++at;
        }
        if (at >= fast_end) {
            break;
        }
        move_to_cell(row, at, key);
        make_room(sizeof(Glyph) * static_cast<std::size_t>(fast_end - at));
        char* out = w.frame.data() + w.length;
        std::uint32_t wanted = wanted_at(at);
        do {
            shown[at] = wanted;
            const Glyph& glyph = w.glyphs[wanted & 0xff];
            std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
            out += glyph.bytes[3];
            ++at;
        } while (at < fast_end && (wanted = wanted_at(at)) != shown[at]);
        w.length = static_cast<std::size_t>(out - w.frame.data());
        w.at_row = row;
        w.at_col = at;
    }
    if (end > fast_end && fast_end >= col) {
        put_cell(row, fast_end, static_cast<std::uint8_t>(codes.back()), style_index);
    }
}

[[gnu::hot]] bool can_draw_last_cell() {
    const TerminalStrings& s = frame_writer.strings;
    return !has_scrolling_corner(frame_writer.size.rows - 1) ||
           (!s.rmam.empty() && !s.smam.empty()) || can_insert();
}

void put_host_cell(int row, int col, std::string_view bytes, char32_t character, int style_index) {
    FrameWriter& w = frame_writer;
    // Drawing the last cell may write the one left of it again, which only a code cell can be.
    if (has_scrolling_corner(row) &&
        (col == w.size.cols - 1 || (col == w.size.cols - 2 && can_draw_last_cell()))) {
        put_cell(row, col, '?', style_index);
        return;
    }
    std::uint32_t& shown = w.shown[static_cast<std::size_t>(row * w.drawn_cols + col)];
    const std::uint32_t wanted = HOST_CELL | static_cast<std::uint32_t>(character);
    if (shown == wanted) {
        return;
    }
    shown = wanted;
    move_cursor(row, col, true);
    change_style(w.styles[static_cast<std::size_t>(style_index)]);
    add_bytes(bytes);
    if (++w.at_col == w.size.cols) {
        after_last_column();
    }
}

void put_text(int row, int col, std::string_view text) {
    move_cursor(row, col, false);
    change_style(frame_writer.styles[NORMAL_ATTRIBUTE]);
    add_bytes(text);
    frame_writer.at_row = -1;
}

// A frame of a few cells away from a cursor that stays (typing beside it) ends with a jump back
// to where it started, saved at its start (sc) and restored (rc), which also restores the style:
// four bytes, where moving back across rows costs a cursor address of six or more.
[[gnu::hot]] void put_cursor(int row, int col, CursorLook look) {
    FrameWriter& w = frame_writer;
    const TerminalStrings& s = w.strings;
    const bool hidden = look == CursorLook::HIDDEN;
    if (!hidden && !s.shape.empty()) {
        const int shape = look == CursorLook::BLOCK ? CURSOR_BLOCK : CURSOR_UNDERLINE;
        if (shape != w.cursor_shape) {
            add_bytes(parameterised(s.shape, shape));
            w.cursor_shape = shape;
        }
    }
    int mode = 0;
    if (!hidden) {
        mode = look == CursorLook::BLOCK && s.shape.empty() && !s.cvvis.empty() ? 2 : 1;
    }
    if (mode != w.cursor_mode) {
        add_bytes(mode == 0 ? s.civis : mode == 1 ? s.cnorm : s.cvvis);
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
        add_bytes(s.restore_cursor);
        w.at_row = row;
        w.at_col = col;
        w.style = w.start_style;
        return;
    }
    move_cursor(row, col, false);
}

void ring_bell() {
    add_bytes(frame_writer.strings.bel);
}

[[gnu::hot]] std::string_view frame_bytes() {
    return {frame_writer.frame.data(), frame_writer.length};
}
