// The terminal model: UTF-8 text, C0 controls, ESC and CSI sequences of xterm-256color.
//
// Only what places characters is modelled: cursor moves, erasing, scrolling regions, line and
// character insertion and deletion, repetition, the alternate screen and autowrap with its
// pending wrap. Colours, cursor shape and keypad modes are read and dropped; OSC and DCS
// strings are skipped up to their terminator.
#include "screen_model.h"

#include <algorithm>
#include <cstdio>

namespace {

int clamp_row(int row) { return std::clamp(row, 0, MODEL_ROWS - 1); }
int clamp_col(int col) { return std::clamp(col, 0, MODEL_COLS - 1); }

char32_t& cell(ScreenModel& screen, int row, int col) {
    return screen.cells[static_cast<std::size_t>(row * MODEL_COLS + col)];
}

// Blanks the cells from (row, first) to (row, last), both included.
void blank_cells(ScreenModel& screen, int row, int first, int last) {
    for (int col = first; col <= last; ++col) {
        cell(screen, row, col) = U' ';
    }
}

// Moves rows first+count..last up to first.., blanking the rows uncovered at the bottom.
void scroll_up(ScreenModel& screen, int first, int last, int count) {
    for (int row = first; row <= last; ++row) {
        for (int col = 0; col < MODEL_COLS; ++col) {
            int from = row + count;
            cell(screen, row, col) = from <= last ? cell(screen, from, col) : U' ';
        }
    }
}

// Moves rows first..last-count down by count, blanking the rows uncovered at the top.
void scroll_down(ScreenModel& screen, int first, int last, int count) {
    for (int row = last; row >= first; --row) {
        for (int col = 0; col < MODEL_COLS; ++col) {
            int from = row - count;
            cell(screen, row, col) = from >= first ? cell(screen, from, col) : U' ';
        }
    }
}

void line_feed(ScreenModel& screen) {
    screen.pending_wrap = false;
    if (screen.row == screen.bottom) {
        scroll_up(screen, screen.top, screen.bottom, 1);
    } else if (screen.row < MODEL_ROWS - 1) {
        ++screen.row;
    }
}

void reverse_index(ScreenModel& screen) {
    screen.pending_wrap = false;
    if (screen.row == screen.top) {
        scroll_down(screen, screen.top, screen.bottom, 1);
    } else if (screen.row > 0) {
        --screen.row;
    }
}

// Puts one character at the cursor, wrapping first when the last one filled column 80.
void print_char(ScreenModel& screen, char32_t character) {
    if (screen.pending_wrap && screen.autowrap) {
        screen.col = 0;
        line_feed(screen);
    }
    screen.pending_wrap = false;
    cell(screen, screen.row, screen.col) = character;
    screen.last_printed = character;
    if (screen.col == MODEL_COLS - 1) {
        screen.pending_wrap = screen.autowrap;
    } else {
        ++screen.col;
    }
}

void move_to(ScreenModel& screen, int row, int col) {
    screen.row = clamp_row(row);
    screen.col = clamp_col(col);
    screen.pending_wrap = false;
}

void control_char(ScreenModel& screen, unsigned char byte) {
    switch (byte) {
    case '\r':
        move_to(screen, screen.row, 0);
        break;
    case '\n':
    case '\v':
    case '\f':
        line_feed(screen);
        break;
    case '\b':
        move_to(screen, screen.row, screen.col - 1);
        break;
    case '\t':
        move_to(screen, screen.row, (screen.col / 8 + 1) * 8);
        break;
    default:
        break;
    }
}

// The numeric parameters of a CSI sequence; a missing one is 0.
std::vector<int> csi_numbers(const std::string& params) {
    std::vector<int> numbers{0};
    for (char c : params) {
        if (c >= '0' && c <= '9') {
            numbers.back() = numbers.back() * 10 + (c - '0');
        } else if (c == ';') {
            numbers.push_back(0);
        }
    }
    return numbers;
}

int number_or(const std::vector<int>& numbers, std::size_t index, int fallback) {
    return index < numbers.size() && numbers[index] != 0 ? numbers[index] : fallback;
}

void erase_display(ScreenModel& screen, int mode) {
    int first = mode == 0 ? screen.row + 1 : 0;
    int last = mode == 1 ? screen.row - 1 : MODEL_ROWS - 1;
    if (mode == 0) {
        blank_cells(screen, screen.row, screen.col, MODEL_COLS - 1);
    } else if (mode == 1) {
        blank_cells(screen, screen.row, 0, screen.col);
    }
    for (int row = first; row <= last; ++row) {
        blank_cells(screen, row, 0, MODEL_COLS - 1);
    }
}

void erase_line(ScreenModel& screen, int mode) {
    int first = mode == 0 ? screen.col : 0;
    int last = mode == 1 ? screen.col : MODEL_COLS - 1;
    blank_cells(screen, screen.row, first, last);
}

// Inserts (count > 0) or deletes (count < 0) blank cells at the cursor within its row.
void shift_chars(ScreenModel& screen, int count) {
    std::vector<char32_t> line(MODEL_COLS, U' ');
    for (int col = 0; col < MODEL_COLS; ++col) {
        int from = col >= screen.col ? col - count : col;
        bool inside = from >= screen.col && from < MODEL_COLS;
        line[static_cast<std::size_t>(col)] =
            col < screen.col ? cell(screen, screen.row, col)
                             : (inside ? cell(screen, screen.row, from) : U' ');
    }
    for (int col = 0; col < MODEL_COLS; ++col) {
        cell(screen, screen.row, col) = line[static_cast<std::size_t>(col)];
    }
}

void private_mode(ScreenModel& screen, const std::vector<int>& numbers, bool set) {
    for (int mode : numbers) {
        if (mode == 7) {
            screen.autowrap = set;
        } else if (mode == 1049 || mode == 1047 || mode == 47) {
            erase_display(screen, 2);
        }
    }
}

void report_status(ScreenModel& screen, const std::vector<int>& numbers) {
    if (numbers[0] == 6) {
        char reply[32];
        std::snprintf(reply, sizeof reply, "\x1b[%d;%dR", screen.row + 1, screen.col + 1);
        screen.replies += reply;
    } else if (numbers[0] == 5) {
        screen.replies += "\x1b[0n";
    }
}

void set_region(ScreenModel& screen, const std::vector<int>& numbers) {
    screen.top = clamp_row(number_or(numbers, 0, 1) - 1);
    screen.bottom = clamp_row(number_or(numbers, 1, MODEL_ROWS) - 1);
    if (screen.bottom <= screen.top) {
        screen.top = 0;
        screen.bottom = MODEL_ROWS - 1;
    }
    move_to(screen, 0, 0);
}

// Inserts (count > 0) or deletes (count < 0) lines at the cursor row inside the region.
void shift_lines(ScreenModel& screen, int count) {
    if (screen.row < screen.top || screen.row > screen.bottom) {
        return;
    }
    if (count > 0) {
        scroll_down(screen, screen.row, screen.bottom, count);
    } else {
        scroll_up(screen, screen.row, screen.bottom, -count);
    }
    move_to(screen, screen.row, 0);
}

// Sequences that move the cursor: CUU CUD CUF CUB CNL CPL CHA HPA VPA CUP HVP.
bool cursor_sequence(ScreenModel& screen, char final, const std::vector<int>& numbers) {
    int n = number_or(numbers, 0, 1);
    switch (final) {
    case 'A': move_to(screen, screen.row - n, screen.col); return true;
    case 'B': move_to(screen, screen.row + n, screen.col); return true;
    case 'C': move_to(screen, screen.row, screen.col + n); return true;
    case 'D': move_to(screen, screen.row, screen.col - n); return true;
    case 'E': move_to(screen, screen.row + n, 0); return true;
    case 'F': move_to(screen, screen.row - n, 0); return true;
    case 'G':
    case '`': move_to(screen, screen.row, n - 1); return true;
    case 'd': move_to(screen, n - 1, screen.col); return true;
    case 'H':
    case 'f': move_to(screen, n - 1, number_or(numbers, 1, 1) - 1); return true;
    default: return false;
    }
}

// Sequences that change cells: ED EL ECH REP IL DL ICH DCH SU SD.
bool edit_sequence(ScreenModel& screen, char final, const std::vector<int>& numbers) {
    int n = number_or(numbers, 0, 1);
    switch (final) {
    case 'J': erase_display(screen, numbers[0]); return true;
    case 'K': erase_line(screen, numbers[0]); return true;
    case 'X': blank_cells(screen, screen.row, screen.col, clamp_col(screen.col + n - 1)); return true;
    case 'b':
        for (int i = 0; i < n; ++i) {
            print_char(screen, screen.last_printed);
        }
        return true;
    case 'L': shift_lines(screen, n); return true;
    case 'M': shift_lines(screen, -n); return true;
    case '@': shift_chars(screen, n); return true;
    case 'P': shift_chars(screen, -n); return true;
    case 'S': scroll_up(screen, screen.top, screen.bottom, n); return true;
    case 'T': scroll_down(screen, screen.top, screen.bottom, n); return true;
    default: return false;
    }
}

void run_csi(ScreenModel& screen, char final) {
    const std::string& params = screen.params;
    char mark = params.empty() ? '\0' : params[0];
    bool has_intermediate = params.find_first_of(" !\"#$%&'()*+,-./") != std::string::npos;
    std::vector<int> numbers = csi_numbers(params);
    if (has_intermediate) {
        return;
    }
    if (mark == '?' || mark == '>' || mark == '<' || mark == '=') {
        if (final == 'h' || final == 'l') {
            private_mode(screen, numbers, final == 'h');
        } else if (final == 'c' && mark == '>') {
            screen.replies += "\x1b[>0;0;0c";
        }
        return;
    }
    if (cursor_sequence(screen, final, numbers) || edit_sequence(screen, final, numbers)) {
        return;
    }
    switch (final) {
    case 'r': set_region(screen, numbers); break;
    case 'n': report_status(screen, numbers); break;
    case 'c': screen.replies += "\x1b[?1;2c"; break;
    case 's': screen.saved_row = screen.row, screen.saved_col = screen.col; break;
    case 'u': move_to(screen, screen.saved_row, screen.saved_col); break;
    default: break;
    }
}

void run_escape(ScreenModel& screen, unsigned char byte) {
    screen.state = ParseState::GROUND;
    switch (byte) {
    case '[': screen.params.clear(), screen.state = ParseState::CSI; break;
    case ']':
    case 'P':
    case '_':
    case '^': screen.state = ParseState::STRING; break;
    case '(':
    case ')':
    case '*':
    case '+': screen.state = ParseState::CHARSET; break;
    case '7': screen.saved_row = screen.row, screen.saved_col = screen.col; break;
    case '8': move_to(screen, screen.saved_row, screen.saved_col); break;
    case 'M': reverse_index(screen); break;
    case 'D': line_feed(screen); break;
    case 'E': move_to(screen, screen.row, 0), line_feed(screen); break;
    case 'c': screen = ScreenModel{}; break;
    default: break;
    }
}

// Collects a UTF-8 character; true with the completed character in `screen.utf8_value`.
bool take_utf8(ScreenModel& screen, unsigned char byte) {
    if (screen.utf8_left > 0 && (byte & 0xC0) == 0x80) {
        screen.utf8_value = (screen.utf8_value << 6) | (byte & 0x3F);
        return --screen.utf8_left == 0;
    }
    screen.utf8_left = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    screen.utf8_value = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
    return false;
}

void ground_byte(ScreenModel& screen, unsigned char byte) {
    if (byte >= 0x80) {
        if ((byte >= 0xC0 || screen.utf8_left > 0) && take_utf8(screen, byte)) {
            print_char(screen, screen.utf8_value);
        }
        return;
    }
    screen.utf8_left = 0;
    if (byte == 0x1b) {
        screen.state = ParseState::ESCAPE;
    } else if (byte < 0x20) {
        control_char(screen, byte);
    } else if (byte < 0x7f) {
        print_char(screen, byte);
    }
}

void csi_byte(ScreenModel& screen, unsigned char byte) {
    if (byte >= 0x40 && byte <= 0x7e) {
        screen.state = ParseState::GROUND;
        run_csi(screen, static_cast<char>(byte));
    } else if (byte >= 0x20) {
        screen.params += static_cast<char>(byte);
    } else if (byte == 0x1b) {
        screen.state = ParseState::ESCAPE;
    } else {
        control_char(screen, byte);
    }
}

} // namespace

void feed_screen(ScreenModel& screen, std::string_view bytes) {
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        switch (screen.state) {
        case ParseState::GROUND: ground_byte(screen, byte); break;
        case ParseState::ESCAPE: run_escape(screen, byte); break;
        case ParseState::CHARSET: screen.state = ParseState::GROUND; break;
        case ParseState::CSI: csi_byte(screen, byte); break;
        case ParseState::STRING:
            if (byte == 0x07) {
                screen.state = ParseState::GROUND;
            } else if (byte == 0x1b) {
                screen.state = ParseState::STRING_ESCAPE;
            }
            break;
        case ParseState::STRING_ESCAPE:
            screen.state = byte == '\\' ? ParseState::GROUND : ParseState::STRING;
            break;
        }
    }
}

char32_t cell_at(const ScreenModel& screen, int row, int col) {
    return screen.cells[static_cast<std::size_t>(row * MODEL_COLS + col)];
}

std::string row_text(const ScreenModel& screen, int row, int col, int length) {
    std::string text;
    for (int i = col; i < col + length && i < MODEL_COLS; ++i) {
        char32_t c = cell_at(screen, row, i);
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}
