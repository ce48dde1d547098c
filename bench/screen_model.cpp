// The terminal model: UTF-8 text, C0 controls, ESC and CSI sequences of xterm-256color.
//
// Only what places characters is modelled: cursor moves, erasing, scrolling regions, line and
// character insertion and deletion, repetition, the alternate screen and autowrap with its
// pending wrap. Colours, cursor shape and keypad modes are read and dropped; OSC and DCS
// strings are skipped up to their terminator.
#include "bench/screen_model.h"

#include "bench/screen_cells.h"

#include <algorithm>
#include <cstdio>

namespace {

// Moves go through move_to, so they stop at the screen's edges and cancel a pending wrap: a
// backspace at column 0 stays there. Controls without a case, such as BEL, change nothing.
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
        // Tab stops stand at every eighth column: from column 10 the cursor goes to (10 / 8 + 1) *
        // 8 = 16, and from column 75 to 80, which move_to clamps to 79.
        move_to(screen, screen.row, (screen.col / 8 + 1) * 8);
        break;
    default:
        break;
    }
}

// The numeric parameters of a CSI sequence; a missing one is 0.
std::vector<int> csi_numbers(const std::string& params) {
    // Starting with one 0 keeps the list from ever being empty, so callers may read numbers[0]
    // unchecked. The text 5;;7 gives 5, 0, 7; a leading mark is skipped, so ?25 gives 25.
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

// Treats 0 like an absent parameter: CSI A, CSI 0 A and CSI 1 A all move up one row. It does not
// suit parameters in which 0 is a choice of its own, such as the erase modes.
int number_or(const std::vector<int>& numbers, std::size_t index, int fallback) {
    return index < numbers.size() && numbers[index] != 0 ? numbers[index] : fallback;
}

void private_mode(ScreenModel& screen, const std::vector<int>& numbers, bool set) {
    for (int mode : numbers) {
        if (mode == 7) {
            screen.autowrap = set;
        } else if (mode == 1049 || mode == 1047 || mode == 47) {
            // There is a single cell buffer, so entering and leaving the alternate screen both
            // blank it; the earlier text does not come back, and the cursor stays where it was.
            erase_display(screen, 2);
        }
    }
}

// Queues the answer in `replies`. The position goes out 1-based: row 4, column 9 here gives ESC [
// 5 ; 10 R.
void report_status(ScreenModel& screen, const std::vector<int>& numbers) {
    if (numbers[0] == 6) {
        char reply[32];
        std::snprintf(reply, sizeof reply, "\x1b[%d;%dR", screen.row + 1, screen.col + 1);
        screen.replies += reply;
    } else if (numbers[0] == 5) {
        screen.replies += "\x1b[0n";
    }
}

// The parameters are 1-based and inclusive: on 25 rows CSI 2 ; 20 r gives top 1 and bottom 19.
// Clamping matters because the scrolling functions index the cells without a check.
void set_region(ScreenModel& screen, const std::vector<int>& numbers) {
    screen.top = clamp_row(screen, number_or(numbers, 0, 1) - 1);
    screen.bottom = clamp_row(screen, number_or(numbers, 1, screen.rows) - 1);
    // A region needs at least two rows; anything less, such as 5 ; 5, becomes the full screen.
    if (screen.bottom <= screen.top) {
        screen.top = 0;
        screen.bottom = screen.rows - 1;
    }
    move_to(screen, 0, 0);
}

enum class Axis { KEEP, FORWARD, BACK, TO_FIRST, TO_SECOND, START };

// The final byte and the rule for each coordinate. This table is searched before EDIT_SEQUENCES,
// so a final byte listed in both would only ever move the cursor.
struct CursorMove {
    char final;
    Axis row;
    Axis col;
};

// The cursor moves: CUU CUD CUF CUB CNL CPL CHA HPA VPA CUP HVP.
constexpr CursorMove CURSOR_MOVES[] = {
    {'A', Axis::BACK, Axis::KEEP},          {'B', Axis::FORWARD, Axis::KEEP},
    {'C', Axis::KEEP, Axis::FORWARD},       {'D', Axis::KEEP, Axis::BACK},
    {'E', Axis::FORWARD, Axis::START},      {'F', Axis::BACK, Axis::START},
    {'G', Axis::KEEP, Axis::TO_FIRST},      {'`', Axis::KEEP, Axis::TO_FIRST},
    {'d', Axis::TO_FIRST, Axis::KEEP},      {'H', Axis::TO_FIRST, Axis::TO_SECOND},
    {'f', Axis::TO_FIRST, Axis::TO_SECOND},
};

// Gives the new coordinate unclamped; move_to clamps it afterwards. CSI 5 ; 10 H yields row 5 - 1
// = 4 and column 10 - 1 = 9, and CSI H yields 0 and 0 because missing numbers count as 1.
int moved(Axis axis, int now, const std::vector<int>& numbers) {
    int n = number_or(numbers, 0, 1);
    switch (axis) {
    case Axis::KEEP:
        return now;
    case Axis::FORWARD:
        return now + n;
    case Axis::BACK:
        return now - n;
    case Axis::TO_FIRST:
        return n - 1;
    case Axis::TO_SECOND:
        return number_or(numbers, 1, 1) - 1;
    case Axis::START:
        return 0;
    }
    return now;
}

bool cursor_sequence(ScreenModel& screen, char final, const std::vector<int>& numbers) {
    for (const CursorMove& move : CURSOR_MOVES) {
        if (move.final == final) {
            move_to(screen, moved(move.row, screen.row, numbers),
                    moved(move.col, screen.col, numbers));
            return true;
        }
    }
    return false;
}

// Going through print_char makes the repeats wrap and scroll like ordinary text.
void repeat_last(ScreenModel& screen, int count) {
    for (int i = 0; i < count; ++i) {
        print_char(screen, screen.last_printed);
    }
}

using EditAction = void (*)(ScreenModel& screen, int count, int mode);

struct EditSequence {
    char final;
    EditAction run;
};

// The sequences that change cells: ED EL ECH REP IL DL ICH DCH SU SD.
constexpr EditSequence EDIT_SEQUENCES[] = {
    {'J', [](ScreenModel& s, int, int mode) { erase_display(s, mode); }},
    {'K', [](ScreenModel& s, int, int mode) { erase_line(s, mode); }},
    {'X',
     [](ScreenModel& s, int n, int) { blank_cells(s, s.row, s.col, clamp_col(s.col + n - 1)); }},
    {'b', [](ScreenModel& s, int n, int) { repeat_last(s, n); }},
    {'L', [](ScreenModel& s, int n, int) { shift_lines(s, n); }},
    {'M', [](ScreenModel& s, int n, int) { shift_lines(s, -n); }},
    {'@', [](ScreenModel& s, int n, int) { shift_chars(s, n); }},
    {'P', [](ScreenModel& s, int n, int) { shift_chars(s, -n); }},
    {'S', [](ScreenModel& s, int n, int) { scroll_up(s, s.top, s.bottom, n); }},
    {'T', [](ScreenModel& s, int n, int) { scroll_down(s, s.top, s.bottom, n); }},
};

bool edit_sequence(ScreenModel& screen, char final, const std::vector<int>& numbers) {
    for (const EditSequence& sequence : EDIT_SEQUENCES) {
        if (sequence.final == final) {
            // The first parameter is passed in two readings. For CSI K the count falls back to 1
            // while the mode must stay 0, since mode 1 would erase the other side of the cursor.
            sequence.run(screen, number_or(numbers, 0, 1), numbers[0]);
            return true;
        }
    }
    return false;
}

void run_csi(ScreenModel& screen, char final) {
    const std::string& params = screen.params;
    char mark = params.empty() ? '\0' : params[0];
    bool has_intermediate = params.find_first_of(" !\"#$%&'()*+,-./") != std::string::npos;
    std::vector<int> numbers = csi_numbers(params);
    // An intermediate byte changes what the final byte means: CSI 1 space @ shifts the screen
    // sideways in xterm, and without this check it would insert a cell.
    if (has_intermediate) {
        return;
    }
    // Marked sequences end here whether known or not: CSI ? 7 r restores a mode in xterm and must
    // not reach set_region.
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
    case 'r':
        set_region(screen, numbers);
        break;
    case 'n':
        report_status(screen, numbers);
        break;
    case 'c':
        screen.replies += "\x1b[?1;2c";
        break;
    case 's':
        screen.saved_row = screen.row, screen.saved_col = screen.col;
        break;
    case 'u':
        move_to(screen, screen.saved_row, screen.saved_col);
        break;
    default:
        break;
    }
}

void run_escape(ScreenModel& screen, unsigned char byte) {
    // A two-byte escape is over after this byte, so GROUND is set first and only the introducers
    // below replace it.
    screen.state = ParseState::GROUND;
    switch (byte) {
    case '[':
        screen.params.clear(), screen.state = ParseState::CSI;
        break;
    case ']':
    case 'P':
    case '_':
    case '^':
        screen.state = ParseState::STRING;
        break;
    case '(':
    case ')':
    case '*':
    case '+':
        // The byte naming the character set is still to come; feed_screen swallows it, or the B of
        // ESC ( B would appear on the screen.
        screen.state = ParseState::CHARSET;
        break;
    case '7':
        screen.saved_row = screen.row, screen.saved_col = screen.col;
        break;
    case '8':
        move_to(screen, screen.saved_row, screen.saved_col);
        break;
    case 'M':
        reverse_index(screen);
        break;
    case 'D':
        line_feed(screen);
        break;
    case 'E':
        move_to(screen, screen.row, 0), line_feed(screen);
        break;
    case 'c':
        screen = ScreenModel{};
        break;
    default:
        break;
    }
}

// Collects a UTF-8 character; true with the completed character in `screen.utf8_value`.
bool take_utf8(ScreenModel& screen, unsigned char byte) {
    // Each continuation byte adds six bits. For E2 94 80 the lead byte leaves 0x02 with two to
    // come, 94 makes it 0x94, and 80 makes it 0x2500 and completes the character.
    if (screen.utf8_left > 0 && (byte & 0xC0) == 0x80) {
        screen.utf8_value = (screen.utf8_value << 6) | (byte & 0x3F);
        return --screen.utf8_left == 0;
    }
    // Any byte other than an awaited continuation starts a new character, which abandons an
    // unfinished one.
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
        // An ESC abandons the unfinished sequence and starts another, while the other controls
        // below run at once and leave the sequence open.
        screen.state = ParseState::ESCAPE;
    } else {
        control_char(screen, byte);
    }
}

} // namespace

ScreenModel make_screen(int rows) {
    ScreenModel screen;
    screen.rows = std::clamp(rows, 1, MODEL_ROWS);
    // The default region ends at row 24, so on a smaller screen it has to be shortened, or a line
    // feed on the last row would not scroll.
    screen.bottom = screen.rows - 1;
    return screen;
}

// The parser's state lives in the screen, so a sequence or character cut in two between calls is
// carried on with the next bytes.
void feed_screen(ScreenModel& screen, std::string_view bytes) {
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        switch (screen.state) {
        case ParseState::GROUND:
            ground_byte(screen, byte);
            break;
        case ParseState::ESCAPE:
            run_escape(screen, byte);
            break;
        case ParseState::CHARSET:
            screen.state = ParseState::GROUND;
            break;
        case ParseState::CSI:
            csi_byte(screen, byte);
            break;
        case ParseState::STRING:
            if (byte == 0x07) {
                screen.state = ParseState::GROUND;
            } else if (byte == 0x1b) {
                screen.state = ParseState::STRING_ESCAPE;
            }
            break;
        case ParseState::STRING_ESCAPE:
            // Only ESC followed by a backslash ends the string; after any other byte the skipping
            // goes on.
            screen.state = byte == '\\' ? ParseState::GROUND : ParseState::STRING;
            break;
        }
    }
}
