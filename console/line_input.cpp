// The edited input line behind a prompt: up to 255 bytes, ended by Enter.
//
// The line is shown from the cell where the prompt ended, character i standing i cells
// further on in reading order. The echo keeps the screen row of each 80-cell stretch of the
// line; a stretch below row 24 is made by scrolling the text window as a line end does, which
// moves the stretches above it up. Keys are looked up in a fixed table; typed characters that
// are already waiting are collected (up to 16) and added and redrawn together. When neither
// the input nor the output is the terminal, the echo goes where the prompt went: the line as
// it stands when the input ends it, followed by the line end (CR LF) after Enter.
#include "console/line_input.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "system/failure.h"

namespace {

constexpr std::size_t COLLECT_LIMIT = 16;
constexpr std::size_t TAB_STOP = 8;

// The control codes that stand for the line editor's keys (Ctrl-] for Left, Ctrl-\ for Right
// ...), beside Enter, Backspace, Tab, Esc and Ctrl-C.
constexpr std::uint8_t CODE_NUL = 0; // only from redirected input
constexpr std::uint8_t CODE_WORD_LEFT = 2;
constexpr std::uint8_t CODE_DELETE_TO_END = 5;
constexpr std::uint8_t CODE_WORD_RIGHT = 6;
constexpr std::uint8_t CODE_BELL = 7;
constexpr std::uint8_t CODE_HOME = 11;
constexpr std::uint8_t CODE_FORM_FEED = 12;
constexpr std::uint8_t CODE_END = 14;
constexpr std::uint8_t CODE_SWITCH_MODE = 18;
constexpr std::uint8_t CODE_CTRL_T = 20;
constexpr std::uint8_t CODE_DELETE_LINE = 21;
constexpr std::uint8_t CODE_RIGHT = 28;
constexpr std::uint8_t CODE_LEFT = 29;
constexpr std::uint8_t CODE_RECORD_SEPARATOR = 30;
constexpr std::uint8_t CODE_UNIT_SEPARATOR = 31;
constexpr std::uint8_t CODE_LAST = 255;

struct LineEdit {
    std::string line;
    std::size_t index = 0;
    bool insert_mode = false;
    std::string collected;     // typed characters not yet added
    int first_offset = 0;      // cells from the start of the first stretch to character 0
    std::vector<int> rows;     // the screen row of each stretch; below 1 once scrolled away
    std::size_t shown = 0;     // how many characters the screen shows
    bool echo_printed = false; // the echo goes to the redirected output, not to the screen
};

// The screen cell of line position i, making the stretches up to it.
std::pair<int, int> echo_cell(LineEdit& edit, std::size_t i) {
    std::size_t offset = static_cast<std::size_t>(edit.first_offset) + i;
    std::size_t stretch = offset / SCREEN_COLS;
    while (edit.rows.size() <= stretch) {
        int last = edit.rows.back();
        if (last < TEXT_WINDOW_BOTTOM) {
            edit.rows.push_back(last + 1);
            continue;
        }
        scroll_text_window();
        for (int& row : edit.rows) {
            row -= row <= TEXT_WINDOW_BOTTOM ? 1 : 0;
        }
        edit.rows.push_back(TEXT_WINDOW_BOTTOM);
    }
    return {edit.rows[stretch], static_cast<int>(offset % SCREEN_COLS) + 1};
}

// Writes one echoed character in the current attribute; codes below 32 show as their glyphs.
void put_echo(LineEdit& edit, std::size_t i, std::uint8_t code) {
    auto [row, col] = echo_cell(edit, i);
    if (row >= 1) {
        console().cells[static_cast<std::size_t>((row - 1) * SCREEN_COLS + col - 1)] = {
            code, console().attribute};
    }
}

// Shows the line again from position from on, blanks the cells a shorter line gave up, and
// puts the text cursor on the cell of the index.
void show_line(LineEdit& edit, std::size_t from) {
    if (edit.echo_printed) {
        return;
    }
    for (std::size_t i = from; i < edit.line.size(); ++i) {
        put_echo(edit, i, static_cast<std::uint8_t>(edit.line[i]));
    }
    for (std::size_t i = std::max(from, edit.line.size()); i < edit.shown; ++i) {
        put_echo(edit, i, ' ');
    }
    edit.shown = edit.line.size();
    auto [row, col] = echo_cell(edit, edit.index);
    console().cursor_row = std::max(row, 1);
    console().cursor_col = col;
}

// Adds typed characters at the index, inserting or overwriting by the mode. A line that would
// pass 255 bytes sounds the bell and takes none of them.
void add_typed(LineEdit& edit, std::string_view chars) {
    if (chars.empty()) {
        return;
    }
    std::size_t from = edit.index;
    std::size_t length = edit.line.size();
    if (edit.insert_mode) {
        if (length + chars.size() > LINE_LIMIT) {
            sound_bell();
            return;
        }
        edit.line.insert(edit.index, chars);
    } else {
        if (std::max(length, edit.index + chars.size()) > LINE_LIMIT) {
            sound_bell();
            return;
        }
        edit.line.replace(edit.index, std::min(chars.size(), length - edit.index), chars);
    }
    edit.index += chars.size();
    show_line(edit, from);
}

void add_collected(LineEdit& edit) {
    add_typed(edit, edit.collected);
    edit.collected.clear();
}

bool is_word_char(char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
}

void show_cursor_only(LineEdit& edit) {
    show_line(edit, edit.line.size());
}

void do_nothing(LineEdit&) {}

void ring_bell(LineEdit&) {
    sound_bell();
}

void move_left(LineEdit& edit) {
    edit.index -= edit.index > 0 ? 1 : 0;
    show_cursor_only(edit);
}

void move_right(LineEdit& edit) {
    if (edit.index == edit.line.size()) {
        add_typed(edit, " ");
        return;
    }
    ++edit.index;
    show_cursor_only(edit);
}

void move_home(LineEdit& edit) {
    edit.index = 0;
    show_cursor_only(edit);
}

void move_end(LineEdit& edit) {
    edit.index = edit.line.size();
    show_cursor_only(edit);
}

// Back over non-word characters, then over word characters, to the start of that word.
void word_left(LineEdit& edit) {
    while (edit.index > 0 && !is_word_char(edit.line[edit.index - 1])) {
        --edit.index;
    }
    while (edit.index > 0 && is_word_char(edit.line[edit.index - 1])) {
        --edit.index;
    }
    show_cursor_only(edit);
}

// Forward over word characters, then over non-word characters, to the next word or the end.
void word_right(LineEdit& edit) {
    while (edit.index < edit.line.size() && is_word_char(edit.line[edit.index])) {
        ++edit.index;
    }
    while (edit.index < edit.line.size() && !is_word_char(edit.line[edit.index])) {
        ++edit.index;
    }
    show_cursor_only(edit);
}

void delete_to_end(LineEdit& edit) {
    edit.line.erase(edit.index);
    show_line(edit, edit.index);
}

void delete_line(LineEdit& edit) {
    edit.line.clear();
    edit.index = 0;
    show_line(edit, 0);
}

// Deletes the character before the index; at index 0 the one at the index.
void backspace(LineEdit& edit) {
    if (edit.index > 0) {
        --edit.index;
    } else if (edit.line.empty()) {
        return;
    }
    edit.line.erase(edit.index, 1);
    show_line(edit, edit.index);
}

void delete_at(LineEdit& edit) {
    if (edit.index < edit.line.size()) {
        edit.line.erase(edit.index, 1);
        show_line(edit, edit.index);
    }
}

void tab(LineEdit& edit) {
    add_typed(edit, std::string(TAB_STOP - edit.index % TAB_STOP, ' '));
}

// What a key does to the flow of read_line; EDIT_STEP runs the rule's edit step.
enum class KeyRole { EDIT_STEP, TYPED, ENDS_LINE, USER_BREAK };
enum class ModeEffect { UNCHANGED, OVERWRITE, SWITCH };

struct KeyRule {
    KeyKind kind;
    std::uint8_t first; // the codes first to last
    std::uint8_t last;
    KeyRole role;
    void (*edit)(LineEdit&);
    ModeEffect mode;
};

using enum KeyKind;
using enum KeyRole;
using enum ModeEffect;

// The first rule that matches a key applies. Ctrl-T (20) does nothing: it must leave the
// screen's layout alone, and nothing else is asked of it. Code 0 comes only from redirected
// input and is ignored like a dropped key, so that no file name can hold a zero byte.
constexpr std::array KEY_RULES = {
    KeyRule{CHARACTER, CODE_ENTER, CODE_ENTER, ENDS_LINE, do_nothing, OVERWRITE},
    KeyRule{CHARACTER, CODE_LEFT, CODE_LEFT, EDIT_STEP, move_left, OVERWRITE},
    KeyRule{CHARACTER, CODE_RIGHT, CODE_RIGHT, EDIT_STEP, move_right, OVERWRITE},
    KeyRule{CHARACTER, CODE_HOME, CODE_HOME, EDIT_STEP, move_home, OVERWRITE},
    KeyRule{CHARACTER, CODE_END, CODE_END, EDIT_STEP, move_end, OVERWRITE},
    KeyRule{CHARACTER, CODE_WORD_LEFT, CODE_WORD_LEFT, EDIT_STEP, word_left, OVERWRITE},
    KeyRule{CHARACTER, CODE_WORD_RIGHT, CODE_WORD_RIGHT, EDIT_STEP, word_right, OVERWRITE},
    KeyRule{CHARACTER, CODE_DELETE_TO_END, CODE_DELETE_TO_END, EDIT_STEP, delete_to_end, OVERWRITE},
    KeyRule{CHARACTER, CODE_ESC, CODE_ESC, EDIT_STEP, delete_line, OVERWRITE},
    KeyRule{CHARACTER, CODE_DELETE_LINE, CODE_DELETE_LINE, EDIT_STEP, delete_line, OVERWRITE},
    KeyRule{CHARACTER, CODE_CTRL_ENTER, CODE_CTRL_ENTER, EDIT_STEP, do_nothing, OVERWRITE},
    KeyRule{CHARACTER, CODE_BACKSPACE, CODE_BACKSPACE, EDIT_STEP, backspace, UNCHANGED},
    KeyRule{CHARACTER, CODE_TAB, CODE_TAB, EDIT_STEP, tab, UNCHANGED},
    KeyRule{CHARACTER, CODE_SWITCH_MODE, CODE_SWITCH_MODE, EDIT_STEP, do_nothing, SWITCH},
    KeyRule{CHARACTER, CODE_CTRL_C, CODE_CTRL_C, USER_BREAK, do_nothing, UNCHANGED},
    KeyRule{CHARACTER, CODE_BELL, CODE_BELL, EDIT_STEP, ring_bell, UNCHANGED},
    KeyRule{CHARACTER, CODE_FORM_FEED, CODE_FORM_FEED, EDIT_STEP, ring_bell, UNCHANGED},
    KeyRule{CHARACTER, CODE_RECORD_SEPARATOR, CODE_UNIT_SEPARATOR, EDIT_STEP, ring_bell, UNCHANGED},
    KeyRule{CHARACTER, CODE_CTRL_T, CODE_CTRL_T, EDIT_STEP, do_nothing, UNCHANGED},
    KeyRule{CHARACTER, CODE_NUL, CODE_NUL, EDIT_STEP, do_nothing, UNCHANGED},
    KeyRule{CHARACTER, 1, CODE_LAST, TYPED, do_nothing, UNCHANGED},
    KeyRule{SCAN, SCAN_LEFT, SCAN_LEFT, EDIT_STEP, move_left, OVERWRITE},
    KeyRule{SCAN, SCAN_RIGHT, SCAN_RIGHT, EDIT_STEP, move_right, OVERWRITE},
    KeyRule{SCAN, SCAN_HOME, SCAN_HOME, EDIT_STEP, move_home, OVERWRITE},
    KeyRule{SCAN, SCAN_END, SCAN_END, EDIT_STEP, move_end, OVERWRITE},
    KeyRule{SCAN, SCAN_CTRL_LEFT, SCAN_CTRL_LEFT, EDIT_STEP, word_left, OVERWRITE},
    KeyRule{SCAN, SCAN_CTRL_RIGHT, SCAN_CTRL_RIGHT, EDIT_STEP, word_right, OVERWRITE},
    KeyRule{SCAN, SCAN_CTRL_END, SCAN_CTRL_END, EDIT_STEP, delete_to_end, OVERWRITE},
    KeyRule{SCAN, SCAN_DEL, SCAN_DEL, EDIT_STEP, delete_at, UNCHANGED},
    KeyRule{SCAN, SCAN_INS, SCAN_INS, EDIT_STEP, do_nothing, SWITCH},
    KeyRule{SCAN, SCAN_F1, SCAN_F10, EDIT_STEP, do_nothing, UNCHANGED},
    KeyRule{SCAN, SCAN_F11, SCAN_F12, EDIT_STEP, do_nothing, UNCHANGED},
    KeyRule{SCAN, 0, CODE_LAST, EDIT_STEP, ring_bell, UNCHANGED},
    KeyRule{BREAK, 0, CODE_LAST, USER_BREAK, do_nothing, UNCHANGED},
    KeyRule{DROPPED, 0, CODE_LAST, EDIT_STEP, do_nothing, UNCHANGED},
};

// Every key but the end of input matches a rule: each kind ends in a catch-all.
const KeyRule& rule_for(KeyString key) {
    auto found = std::find_if(KEY_RULES.begin(), KEY_RULES.end(), [key](const KeyRule& rule) {
        return rule.kind == key.kind && key.code >= rule.first && key.code <= rule.last;
    });
    assert(found != KEY_RULES.end());
    return *found;
}

// The echo for the redirected output: the line as it stands, where the prompt went.
void print_echo(const LineEdit& edit) {
    if (edit.echo_printed) {
        print_text(edit.line);
    }
}

// Shows the visible cursor in the mode's shape while waiting for a key, then hides it. The
// end of the input ends the program with "Input past end of file", after the characters
// collected so far have joined the line and its echo.
KeyString wait_for_line_key(LineEdit& edit) {
    ConsoleState& state = console();
    state.cursor_visible = true;
    state.cursor_shape = edit.insert_mode ? CursorShape::HALF_BLOCK : CursorShape::UNDERLINE;
    present_unless_key_waiting();
    KeyString key = wait_key_or_end();
    state.cursor_visible = false;
    if (key.kind == KeyKind::END_OF_INPUT) {
        add_collected(edit);
        print_echo(edit);
        raise_failure(ERR_INPUT_PAST_END);
    }
    return key;
}

void apply_mode(LineEdit& edit, ModeEffect mode) {
    if (mode == OVERWRITE) {
        edit.insert_mode = false;
    } else if (mode == SWITCH) {
        edit.insert_mode = !edit.insert_mode;
    }
}

// The user break: the cursor goes behind the text before "*Break*" is written there.
[[noreturn]] void break_line(LineEdit& edit, bool was_visible, CursorShape shape) {
    edit.index = edit.line.size();
    show_cursor_only(edit);
    print_echo(edit);
    console().cursor_visible = was_visible;
    console().cursor_shape = shape;
    report_break();
}

} // namespace

std::string read_line(std::string_view prompt) {
    print_text(prompt);
    ConsoleState& state = console();
    const bool was_visible = state.cursor_visible;
    const CursorShape shape = state.cursor_shape;
    LineEdit edit;
    edit.echo_printed = state.stdout_redirected && termination().stdin_redirected;
    edit.first_offset = state.cursor_col - 1;
    edit.rows.push_back(state.cursor_row);
    for (;;) {
        if (!is_key_waiting()) {
            add_collected(edit);
        }
        KeyString key = wait_for_line_key(edit);
        const KeyRule& rule = rule_for(key);
        if (rule.role == TYPED) {
            if (edit.collected.size() == COLLECT_LIMIT) {
                add_collected(edit);
            }
            edit.collected += static_cast<char>(key.code);
            continue;
        }
        add_collected(edit);
        if (rule.role == USER_BREAK) {
            break_line(edit, was_visible, shape);
        }
        if (rule.role == ENDS_LINE) {
            break;
        }
        rule.edit(edit);
        apply_mode(edit, rule.mode);
    }
    state.cursor_visible = was_visible;
    state.cursor_shape = shape;
    if (edit.echo_printed) {
        print_line(edit.line);
    } else {
        line_end();
    }
    return edit.line;
}
