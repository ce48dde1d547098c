// The 80 x 25 text screen: every operation on the cell memory and the text cursor.
//
// Rows 1 to 25, columns 1 to 80; cell (r, c) is cells[(r - 1) * 80 + (c - 1)]. The text
// cursor's column 81 is the pending wrap after a character was written in column 80: the next
// printed character makes a line end first. Printing and line ends scroll only the text
// window, rows 1 to 24; the teletype writer (reports, interpreter output) scrolls all 25 rows.
// Nothing here talks to the terminal except restore_screen; the terminal layer presents the
// cell memory when the program waits for a key.
#include "console/screen.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

#include "console/terminal_seam.h"
#include "system/failure.h"

namespace {

constexpr int PENDING_WRAP_COL = SCREEN_COLS + 1;
constexpr int LARGEST_FOREGROUND = 31;
constexpr int LARGEST_BACKGROUND = 15;
constexpr std::string_view CRLF = "\r\n";

ScreenCell& cell_at(int row, int col) {
    assert(row >= 1 && row <= SCREEN_ROWS && col >= 1 && col <= SCREEN_COLS);
    return console().cells[static_cast<std::size_t>((row - 1) * SCREEN_COLS + (col - 1))];
}

// Fills rows first to last with blanks in the current attribute.
void blank_rows(int first, int last) {
    ScreenCell blank{32, console().attribute};
    auto begin = console().cells.begin() + (first - 1) * SCREEN_COLS;
    std::fill(begin, begin + (last - first + 1) * SCREEN_COLS, blank);
}

// Moves rows 2 to bottom up by one row; row bottom becomes blanks in the current attribute.
void scroll_rows(int bottom) {
    auto& cells = console().cells;
    std::copy(cells.begin() + SCREEN_COLS, cells.begin() + bottom * SCREEN_COLS, cells.begin());
    blank_rows(bottom, bottom);
}

// The scroll owed to a cursor found on row 25 at start, once. Apart from the operations, so
// that a cell store (up to 4000 in a page view) saves no registers for it.
[[gnu::cold]] [[gnu::noinline]] void scroll_owed() {
    console().scroll_before_first_use = false;
    scroll_text_window();
}

// The scroll owed to a cursor found on row 25 at start happens before the first screen
// operation does anything else.
void begin_operation() {
    if (console().scroll_before_first_use) [[unlikely]] {
        scroll_owed();
    }
}

// The teletype's move to the next row: at row 25 the whole screen scrolls up instead.
void teletype_next_row() {
    ConsoleState& state = console();
    if (state.cursor_row == SCREEN_ROWS) {
        scroll_rows(SCREEN_ROWS);
    } else {
        ++state.cursor_row;
    }
}

// One byte that is neither CR, LF nor BEL: stored at the cursor, which then moves on and runs
// from column 80 straight to column 1 of the next row.
void teletype_store(std::uint8_t byte) {
    ConsoleState& state = console();
    if (state.cursor_col == PENDING_WRAP_COL) {
        state.cursor_col = 1;
        teletype_next_row();
    }
    cell_at(state.cursor_row, state.cursor_col) = {byte, state.attribute};
    if (++state.cursor_col > SCREEN_COLS) {
        state.cursor_col = 1;
        teletype_next_row();
    }
}

} // namespace

[[gnu::hot]] ConsoleState& console() {
    static ConsoleState state;
    return state;
}

void start_console(int found_row, int found_col, bool stdout_redirected) {
    ConsoleState& state = console();
    state = ConsoleState{};
    state.cursor_row = std::clamp(found_row, 1, SCREEN_ROWS);
    state.cursor_col = std::clamp(found_col, 1, SCREEN_COLS);
    if (state.cursor_row == SCREEN_ROWS) {
        state.cursor_row = TEXT_WINDOW_BOTTOM;
        state.scroll_before_first_use = true;
    }
    state.stdout_redirected = stdout_redirected;
}

// A terminal is never already in the PC's colour-switch-off text mode, so set-up always
// switches: the screen is cleared and every setting goes back to its start value.
void setup_text_screen() {
    begin_operation();
    ConsoleState& state = console();
    state.foreground = NORMAL_ATTRIBUTE;
    state.background = 0;
    state.attribute = NORMAL_ATTRIBUTE;
    blank_rows(1, SCREEN_ROWS);
    state.cursor_row = 1;
    state.cursor_col = 1;
    state.cursor_visible = false;
    state.cursor_shape = CursorShape::UNDERLINE;
    state.set_up = true;
}

void select_screen_memory() {
    begin_operation();
    console().memory_selected = true;
}

// Before select_screen_memory a store has no screen to reach; the system makes none then.
[[gnu::hot]] void store_cell(int row, int col, int code, int attribute) {
    begin_operation();
    assert(console().memory_selected);
    assert(code >= 0 && code <= 255 && attribute >= 0 && attribute <= 255);
    if (!console().memory_selected) {
        return;
    }
    ScreenCell& cell = cell_at(row, col);
    cell.code = static_cast<std::uint8_t>(code);
    cell.attribute = static_cast<std::uint8_t>(attribute);
}

[[gnu::hot]] void store_cells(int row, int col, std::string_view codes, int attribute) {
    begin_operation();
    assert(console().memory_selected);
    assert(col >= 1 && col - 1 + static_cast<int>(codes.size()) <= SCREEN_COLS);
    if (!console().memory_selected || codes.empty()) {
        return;
    }
    ScreenCell* cell = &cell_at(row, col);
    std::size_t index = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Sixteen cells with two stores: the codes and the attribute interleaved, byte by byte.
        using Bytes = std::uint8_t __attribute__((vector_size(16)));
        const Bytes attribute_bytes = Bytes{} + static_cast<std::uint8_t>(attribute);
        for (; index + 16 <= codes.size(); index += 16) {
            Bytes sixteen;
            std::memcpy(&sixteen, codes.data() + index, sizeof sixteen);
            const Bytes first = __builtin_shufflevector(sixteen, attribute_bytes, 0, 16, 1, 17, 2,
                                                        18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
            const Bytes second =
                __builtin_shufflevector(sixteen, attribute_bytes, 8, 24, 9, 25, 10, 26, 11, 27, 12,
                                        28, 13, 29, 14, 30, 15, 31);
            std::memcpy(static_cast<void*>(cell + index), &first, sizeof first);
            std::memcpy(static_cast<void*>(cell + index + 8), &second, sizeof second);
        }
        // Four cells with one store: the codes spread to every other byte, the attribute in
        // the bytes between them.
        const std::uint64_t attributes =
            0x0100010001000100ULL * static_cast<std::uint8_t>(attribute);
        for (; index + 4 <= codes.size(); index += 4) {
            std::uint32_t four = 0;
            std::memcpy(&four, codes.data() + index, sizeof four);
            std::uint64_t spread = four;
            spread = (spread | spread << 16) & 0x0000ffff0000ffffULL;
            spread = (spread | spread << 8) & 0x00ff00ff00ff00ffULL;
            spread |= attributes;
            std::memcpy(static_cast<void*>(cell + index), &spread, sizeof spread);
        }
    }
    for (; index < codes.size(); ++index) {
        cell[index] = {static_cast<std::uint8_t>(codes[index]),
                       static_cast<std::uint8_t>(attribute)};
    }
}

[[gnu::hot]] void clear_screen() {
    begin_operation();
    blank_rows(1, SCREEN_ROWS);
    console().cursor_row = 1;
    console().cursor_col = 1;
}

// A row outside 1 to 25, a column outside 1 to 80 or a flag other than 0 or 1 ends the
// program with "Illegal function call".
[[gnu::hot]] void place_cursor(int row, int col, int visible) {
    begin_operation();
    if (row < 1 || row > SCREEN_ROWS || col < 1 || col > SCREEN_COLS ||
        (visible != 0 && visible != 1)) {
        raise_failure(ERR_ILLEGAL_FUNCTION_CALL);
    }
    ConsoleState& state = console();
    state.cursor_visible = visible == 1;
    state.cursor_shape = CursorShape::UNDERLINE;
    state.cursor_row = row;
    state.cursor_col = col;
}

// A foreground outside 0 to 31 or a background above 15 ends the program with "Illegal
// function call".
[[gnu::hot]] void set_colour(int foreground, int background) {
    begin_operation();
    if (foreground < 0 || foreground > LARGEST_FOREGROUND || background > LARGEST_BACKGROUND) {
        raise_failure(ERR_ILLEGAL_FUNCTION_CALL);
    }
    ConsoleState& state = console();
    state.foreground = foreground;
    if (background >= 0) {
        state.background = background;
    }
    int blink = state.foreground >= 16 ? 128 : 0;
    state.attribute =
        static_cast<std::uint8_t>(blink + (state.background % 8) * 16 + state.foreground % 16);
}

[[gnu::hot]] void print_text(std::string_view text) {
    begin_operation();
    ConsoleState& state = console();
    if (state.stdout_redirected) {
        terminal_write_output(text);
        return;
    }
    int room = PENDING_WRAP_COL - state.cursor_col;
    if (std::cmp_greater(text.size(), room) && state.cursor_col != 1) {
        line_end();
    }
    for (unsigned char byte : text) {
        if (state.cursor_col == PENDING_WRAP_COL) {
            line_end();
        }
        cell_at(state.cursor_row, state.cursor_col) = {byte, state.attribute};
        ++state.cursor_col;
    }
}

void print_line(std::string_view text) {
    print_text(text);
    if (console().stdout_redirected) {
        terminal_write_output(CRLF);
    } else {
        line_end();
    }
}

void line_end() {
    begin_operation();
    ConsoleState& state = console();
    state.cursor_col = 1;
    if (state.cursor_row >= TEXT_WINDOW_BOTTOM) {
        scroll_text_window();
        state.cursor_row = TEXT_WINDOW_BOTTOM;
    } else {
        ++state.cursor_row;
    }
}

void scroll_text_window() {
    scroll_rows(TEXT_WINDOW_BOTTOM);
}

// A pending wrap counts as the cursor standing on column 80, where the display shows it: a CR
// or LF acts from there, and only a stored byte first moves on to the next row.
void teletype_write(std::string_view text) {
    begin_operation();
    ConsoleState& state = console();
    for (unsigned char byte : text) {
        if (byte == '\r') {
            state.cursor_col = 1;
        } else if (byte == '\n') {
            teletype_next_row();
        } else if (byte == '\a') {
            sound_bell();
        } else {
            teletype_store(byte);
        }
    }
}

void finish_command_output() {
    if (console().cursor_row > TEXT_WINDOW_BOTTOM) {
        line_end();
    }
}

[[gnu::hot]] void set_view_focus(int row, int col) {
    console().focus_row = row;
    console().focus_col = col;
}

void set_information_line(std::string_view text) {
    const std::string part(text);
    set_information_parts(text.empty() ? std::span<const std::string>() : std::span(&part, 1), -1);
}

// Parts beyond the text's room are left out whole, so that no part is shown cut by the store.
[[gnu::hot]] void set_information_parts(std::span<const std::string> parts, int name_part,
                                        int wide_drop_part, std::span<const int> widths) {
    ConsoleState& state = console();
    state.information_source = nullptr;
    std::size_t used = 0;
    int count = 0;
    bool changed = false;
    for (const std::string& part : parts) {
        if (count == INFORMATION_PARTS || used + part.size() > state.information_text.size()) {
            break;
        }
        // The parts before this one are the same, so the one held here starts where it does.
        changed =
            changed || count >= state.information_parts ||
            state.information_part_ends[static_cast<std::size_t>(count)] != used + part.size() ||
            !std::equal(part.begin(), part.end(), state.information_text.begin() + used);
        std::copy(part.begin(), part.end(), state.information_text.begin() + used);
        used += part.size();
        const auto index = static_cast<std::size_t>(count);
        state.information_part_widths[index] =
            index < widths.size() ? static_cast<std::uint8_t>(std::clamp(widths[index], 0, 255))
                                  : 0;
        state.information_part_ends[index] = static_cast<std::uint16_t>(used);
        ++count;
    }
    if (changed || count != state.information_parts) {
        state.answer_withdrawn = false;
    }
    state.information_parts = count;
    state.information_name_part = name_part < count ? name_part : -1;
    state.information_wide_drop_part = wide_drop_part < count ? wide_drop_part : -1;
    state.information_asking = false;
    state.line_is_answer = false;
    state.information_cursor = 0;
}

[[gnu::hot]] bool information_is_shown() {
    return terminal_shows_information();
}

[[gnu::hot]] void defer_information_line(void (*source)()) {
    ConsoleState& state = console();
    state.information_source = source;
    state.information_asking = false;
    state.line_is_answer = false;
    state.information_cursor = 0;
}

void make_deferred_information_line() {
    if (void (*const source)() = console().information_source) {
        console().information_source = nullptr;
        source();
    }
}

void mark_information_answer() {
    console().line_is_answer = !console().answer_withdrawn;
}

void withdraw_information_answer() {
    ConsoleState& state = console();
    state.answer_withdrawn = state.answer_withdrawn || state.line_is_answer;
    state.line_is_answer = false;
}

[[gnu::hot]] void note_key_taken() {
    console().answer_withdrawn = false;
}

void set_information_question(std::string_view text, int cursor) {
    const std::string part(text.substr(0, INFORMATION_TEXT));
    set_information_parts(std::span(&part, 1), -1);
    console().information_asking = true;
    console().information_cursor = cursor;
}

void sound_bell() {
    ++console().bells;
}

void restore_screen() {
    terminal_restore();
}
