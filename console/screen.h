// The 80 x 25 colour text screen as plain data, and every operation on it.
//
// Rows 1 to 25 from the top, columns 1 to 80 from the left; cell (r, c) is cells[(r-1)*80 +
// (c-1)]. The text cursor may stand in column 81: the pending wrap after a character written
// in column 80. Rows 1 to 24 are the text window that scrolls; row 25 never scrolls on a line
// end. The cell memory is the truth; the terminal layer only shows it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "console/value_panel.h"

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;
constexpr int SCREEN_CELLS = SCREEN_ROWS * SCREEN_COLS;
constexpr int TEXT_WINDOW_BOTTOM = 24;
constexpr std::uint8_t NORMAL_ATTRIBUTE = 7;
constexpr int INFORMATION_PARTS = 8;
constexpr int INFORMATION_TEXT = 256;

struct ScreenCell {
    std::uint8_t code = 32;
    std::uint8_t attribute = NORMAL_ATTRIBUTE;
    bool operator==(const ScreenCell&) const = default;
};
// Cells are stored several at a time as their bytes: code, then attribute.
static_assert(sizeof(ScreenCell) == 2 && std::is_trivially_copyable_v<ScreenCell>);

enum class CursorShape { UNDERLINE, HALF_BLOCK };

struct ConsoleState {
    std::array<ScreenCell, SCREEN_CELLS> cells = {};
    int cursor_row = 1; // text cursor, 1 to 25
    int cursor_col = 1; // 1 to 81; 81 is the pending wrap
    int foreground = 7; // 0 to 31; 16 to 31 are colours 0 to 15 with blink
    int background = 0; // 0 to 15; bit 3 never reaches the attribute
    std::uint8_t attribute = NORMAL_ATTRIBUTE;
    bool cursor_visible = false;
    CursorShape cursor_shape = CursorShape::UNDERLINE;
    bool memory_selected = false;
    bool set_up = false;
    // The cursor was found on row 25 at start: the first screen operation scrolls first.
    bool scroll_before_first_use = false;
    // Standard output is not the terminal: printed text goes there, the screen to /dev/tty.
    bool stdout_redirected = false;
    // Counts the bells sounded (the terminal layer rings them when it presents).
    int bells = 0;
    // The cell that a terminal smaller than the screen keeps in view, handed over by the
    // program while it waits for a key; row 0 when the visible cursor is followed instead.
    int focus_row = 0;
    int focus_col = 0;
    // The information line, no part of the cell memory: up to INFORMATION_PARTS parts of code
    // page 437 text (but the name part, the host's text, in the locale's encoding), one after
    // another in information_text, each ending where its entry of information_part_ends says;
    // fitted to the terminal's width by dropping parts from the last (view_window.h). No
    // parts: no line. (Fixed arrays keep the console state plain
    // data, which the many cell stores rely on.)
    std::array<char, INFORMATION_TEXT> information_text = {};
    std::array<std::uint16_t, INFORMATION_PARTS> information_part_ends = {};
    int information_parts = 0;
    int information_name_part = -1; // the part that may lose its beginning rather than go
    // The part that, on a line wider than the page, goes once the parts after the name are
    // gone and before any other (one that says again what the others say).
    int information_wide_drop_part = -1;
    // The columns each part takes at least on a line wider than the page, padded with blanks
    // (0: its own), so that a cursor key, which changes the digits of the first parts, leaves
    // the parts after them in place.
    std::array<std::uint8_t, INFORMATION_PARTS> information_part_widths = {};
    // A question asked on the line: shown at every size, the visible cursor on it at
    // information_cursor (a column of the joined parts, from 0).
    bool information_asking = false;
    int information_cursor = 0;
    // A message that answers a question (an error, "not found"): shown at every size like the
    // question, until the line is set again.
    bool line_is_answer = false;
    // A resize took the answer off the last row of a terminal of exactly 25 rows, which shows
    // the page's row there after it: marking the same line as the answer again shows it only
    // after the next key, or once the line says something else.
    bool answer_withdrawn = false;
    // The value panel beside or under the page, no part of the cell memory either: shown where
    // the terminal has room for it (value_panel.h), while `shown`.
    ValuePanel value_panel;
    // What makes the line and the panel when a frame shows one of them, where they were left to
    // be made then (defer_information_line); null when they are made already.
    void (*information_source)() = nullptr;
};

// The one console state of the run.
ConsoleState& console();

// The console state as found at start: cursor where the terminal's cursor stands (row 25
// becomes row 24 with a scroll before the first screen operation), colours 7 on 0.
void start_console(int found_row, int found_col, bool stdout_redirected);

// Establishes the 80 x 25 text screen: clears it to blanks in attribute 7, text cursor (1, 1),
// visible cursor off.
void setup_text_screen();

// Makes the cell memory the target of direct cell stores.
void select_screen_memory();

// Writes code and attribute into a cell; no cursor moves, a pending wrap stays pending.
void store_cell(int row, int col, int code, int attribute);

// store_cell for each code, in one attribute, into consecutive cells of a row from col on (the
// codes end at or before column 80).
void store_cells(int row, int col, std::string_view codes, int attribute);

// Every cell becomes a blank in the current attribute; text cursor to (1, 1).
void clear_screen();

// Text cursor to (row, col), visible cursor off (0) or on (1); a bad argument ends the program
// with "Illegal function call".
void place_cursor(int row, int col, int visible);

// Stores the colours and recomputes the current attribute; background < 0 keeps the current
// one. A foreground above 31 or a background above 15 is "Illegal function call".
void set_colour(int foreground, int background = -1);

// Writes text at the text cursor in the current attribute, with the fit check and the pending
// wrap; no line end. To standard output instead when it is redirected.
void print_text(std::string_view text);

// print_text, then a line end.
void print_line(std::string_view text);

// Column 1 of the next row; on row 24 or 25 the text window scrolls and the row is 24.
void line_end();

// Scrolls rows 1 to 24 up by one row; row 24 becomes blanks in the current attribute.
void scroll_text_window();

// Writes text as a teletype: CR to column 1, LF one row down (scrolling all 25 rows at the
// bottom), every other byte into the cell at the text cursor in the current attribute.
void teletype_write(std::string_view text);

// The end of the command interpreter's output written through teletype_write: when it left
// the text cursor on row 25, below the text window, one line end brings it back into it.
void finish_command_output();

// Names the cell that a terminal smaller than the screen keeps in view (row 0: the visible
// cursor, which is also what is followed at the start).
void set_view_focus(int row, int col);

// Sets the text of the information line as one part (empty: no line).
void set_information_line(std::string_view text);

// Sets the information line's parts, the most wanted first (at most INFORMATION_PARTS, and
// as much text as INFORMATION_TEXT holds); name_part is the index of the part that loses its
// beginning before it goes, -1 for none; wide_drop_part the one that goes early where the line
// is wider than the page (view_window.h), -1 for none; widths, where given, the columns each part
// takes at least where the line is wider than the page (0: its own).
void set_information_parts(std::span<const std::string> parts, int name_part,
                           int wide_drop_part = -1, std::span<const int> widths = {});

// Whether the terminal shows the information line or the value panel now, should there be one:
// where it shows neither (exactly 25 rows, no room beside the page), neither needs making.
bool information_is_shown();

// Leaves the information line and the value panel to `source`, which sets them as
// set_information_parts and the panel's own fields do, until a frame shows one of them (a
// resize that makes room): until then the line is no question and no answer. Setting the line
// otherwise drops the source.
void defer_information_line(void (*source)());

// Makes the line and the panel that defer_information_line left to be made, if any.
void make_deferred_information_line();

// Marks the line just set as the answer to a question, shown where the question was (but not
// after a resize that withdrew the same line, until the next key).
void mark_information_answer();

// After a resize: the answer on the line stops showing where the question was.
void withdraw_information_answer();

// A key was taken: the next answer shows where the question was again.
void note_key_taken();

// Asks a question on the information line: the text shown whole (its end when it does not
// fit) with the visible cursor at column `cursor` of it, until the next set_information_line
// or set_information_parts.
void set_information_question(std::string_view text, int cursor);

// Sounds the bell.
void sound_bell();

// Gives the display back at the end of the program.
void restore_screen();
