// The editing loop: keys read one at a time and put through the key tests in a fixed order:
// the twelve of the PC program, then the extension keys, which the twelve ignore.
//
// Each pass of the loop draws the frame, looks at the file on disk, waits for a key and runs
// the key's tests. A test matches one key and acts when its condition holds; the tests after
// it still look at the same key, except that the page keys end the pass through restart_page,
// an extension key ends it at once, and Alt-N sends the byte it was given back to the first
// test. A file opened only to look refuses every key whose test writes with the bell, before
// any test acts. The visible cursor is placed on the editor's cursor only by restart_page and
// by the cursor keys; drawing, typing and filling leave it where their output put it.
#include "editor/editing_loop.h"

#include <array>
#include <cstdint>

#include "console/keyboard.h"
#include "console/screen.h"
#include "editor/block_fill.h"
#include "editor/byte_entry.h"
#include "editor/decimal_code.h"
#include "editor/edit_state.h"
#include "editor/find.h"
#include "editor/go_to.h"
#include "editor/information_line.h"
#include "editor/page_view.h"
#include "editor/undo.h"
#include "editor/values.h"
#include "system/channel.h"
#include "system/failure.h"

namespace {

// What follows a test that acted.
enum class Then {
    NEXT_TEST,    // the tests after it look at the same key
    RESTART_PAGE, // the page is drawn from its first cell, and the pass ends
    FIRST_TEST,   // the byte left in key_buffer goes through the tests from the first
    END_PASS,     // an extension key: no later test looks at the key
};

// The conditions of the key tests: a test acts only when its condition holds.
[[gnu::hot]] bool always(const EditState&) {
    return true;
}
[[gnu::hot]] bool has_previous_page(const EditState& state) {
    return state.page > 1;
}
// The known length reaches beyond this page: a partial last page counts as a page.
[[gnu::hot]] bool has_next_page(const EditState& state) {
    return state.known_length > PAGE_BYTES * state.page;
}
[[gnu::hot]] bool can_move_up(const EditState& state) {
    return state.cursor_row > 1;
}
[[gnu::hot]] bool can_move_left(const EditState& state) {
    return state.cursor_col > 1;
}
[[gnu::hot]] bool can_move_right(const EditState& state) {
    return state.cursor_col < SCREEN_COLS;
}
[[gnu::hot]] bool can_move_down(const EditState& state) {
    return state.cursor_row < SCREEN_ROWS;
}

// A key's test: the key it matches (any character for ANY_CHARACTER), when it acts, what it
// does, what follows, and whether it writes the file.
struct KeyTest {
    KeyString key;
    bool (*condition)(const EditState& state) = always;
    void (*action)(EditState& state) = nullptr;
    Then then = Then::NEXT_TEST;
    bool writes = false;
};

constexpr KeyString ANY_CHARACTER = character_key(0);

// The actions of the key tests. The cursor keys place the visible cursor on the editor's.
[[gnu::hot]] void previous_page(EditState& state) {
    --state.page;
}
[[gnu::hot]] void next_page(EditState& state) {
    ++state.page;
}
void fill_with_0(EditState& state) {
    fill_page(state, 0);
}
void fill_with_255(EditState& state) {
    fill_page(state, 255);
}
[[gnu::hot]] void show_cursor(const EditState& state) {
    place_cursor(state.cursor_row, state.cursor_col, 1);
}
[[gnu::hot]] void cursor_up(EditState& state) {
    --state.cursor_row;
    show_cursor(state);
}
[[gnu::hot]] void cursor_left(EditState& state) {
    --state.cursor_col;
    show_cursor(state);
}
[[gnu::hot]] void cursor_right(EditState& state) {
    ++state.cursor_col;
    show_cursor(state);
}
[[gnu::hot]] void cursor_down(EditState& state) {
    ++state.cursor_row;
    show_cursor(state);
}

// The End key: every byte is already in the file; closing makes the length final.
[[noreturn]] void end_editing(EditState&) {
    close_channel(EDIT_CHANNEL);
    clear_screen();
    end_program();
}

using enum Then;

// One entry per key. An extension key goes at the end with END_PASS, and with `.writes` when
// it changes the file.
constexpr std::array KEY_TESTS = {
    KeyTest{.key = ANY_CHARACTER, .action = enter_byte, .writes = true},
    KeyTest{.key = scan_key(SCAN_END), .action = end_editing},
    KeyTest{.key = scan_key(SCAN_PGUP),
            .condition = has_previous_page,
            .action = previous_page,
            .then = RESTART_PAGE},
    KeyTest{.key = scan_key(SCAN_PGDN),
            .condition = has_next_page,
            .action = next_page,
            .then = RESTART_PAGE},
    KeyTest{.key = scan_key(SCAN_CTRL_PGDN), .action = next_page, .then = RESTART_PAGE},
    KeyTest{.key = scan_key(SCAN_ALT_C), .action = fill_with_0, .writes = true},
    KeyTest{.key = scan_key(SCAN_ALT_B), .action = fill_with_255, .writes = true},
    KeyTest{.key = scan_key(SCAN_UP), .condition = can_move_up, .action = cursor_up},
    KeyTest{.key = scan_key(SCAN_LEFT), .condition = can_move_left, .action = cursor_left},
    KeyTest{.key = scan_key(SCAN_RIGHT), .condition = can_move_right, .action = cursor_right},
    KeyTest{.key = scan_key(SCAN_DOWN), .condition = can_move_down, .action = cursor_down},
    KeyTest{.key = scan_key(SCAN_ALT_N),
            .action = read_decimal_code,
            .then = FIRST_TEST,
            .writes = true},
    KeyTest{.key = scan_key(SCAN_ALT_G), .action = go_to_offset, .then = END_PASS},
    KeyTest{.key = scan_key(SCAN_ALT_F), .action = find_bytes, .then = END_PASS},
    KeyTest{.key = scan_key(SCAN_ALT_P), .action = find_bytes_backwards, .then = END_PASS},
    KeyTest{.key = scan_key(SCAN_ALT_U), .action = undo_change, .then = END_PASS, .writes = true},
    KeyTest{.key = scan_key(SCAN_ALT_R), .action = redo_change, .then = END_PASS, .writes = true},
    KeyTest{.key = scan_key(SCAN_ALT_I), .action = switch_line_values, .then = END_PASS},
    KeyTest{.key = scan_key(SCAN_ALT_W), .action = write_value, .then = END_PASS, .writes = true},
};

[[gnu::hot]] bool matches(const KeyTest& test, KeyString key) {
    return test.key == ANY_CHARACTER ? key.kind == KeyKind::CHARACTER : key == test.key;
}

// Whether the key's test writes the file (a character, Alt-N, Alt-C, Alt-B ...).
bool is_writing_key(KeyString key) {
    for (const KeyTest& test : KEY_TESTS) {
        if (matches(test, key)) {
            return test.writes;
        }
    }
    return false;
}

// Sets where the next byte goes (which a smaller terminal keeps in view) and the information
// line, and sends the frame unless keys are typed ahead; whether it went out.
bool show_frame(const EditState& state) {
    set_view_focus(state.cursor_row, state.cursor_col);
    show_information_line_where_shown(state);
    return present_unless_key_waiting();
}

// Takes the file's length and its name's standing from the disk, once the frame is out so that
// a key's frame waits for no look at the file system; a change goes out in a frame of its own.
void show_changes_on_disk(EditState& state) {
    if (note_file_on_disk(state)) {
        show_information_line(state);
        present_screen();
    }
}

} // namespace

[[gnu::hot]] void dispatch_key(EditState& state, KeyString key) {
    state.key_buffer = key_bytes(key);
    if (state.read_only && is_writing_key(key)) {
        sound_bell();
        return;
    }
    std::size_t index = 0;
    while (index < KEY_TESTS.size()) {
        const KeyTest& test = KEY_TESTS[index];
        if (!matches(test, key) || !test.condition(state)) {
            ++index;
            continue;
        }
        test.action(state);
        switch (test.then) {
        case RESTART_PAGE:
            restart_page(state, state.key_buffer);
            return;
        case END_PASS:
            return;
        case FIRST_TEST:
            key = character_key(static_cast<std::uint8_t>(state.key_buffer[0]));
            index = 0;
            break;
        case NEXT_TEST:
            ++index;
            break;
        }
    }
}

// The loop has no exit of its own: End and every failure end the program inside a test. A
// failed backup copy and a message of a go-to or a find are told until the next key; a dropped
// key is none.
[[gnu::hot]] void editing_loop(EditState& state) {
    for (;;) {
        if (show_frame(state)) {
            show_changes_on_disk(state);
        }
        const KeyString key = poll_key();
        if (is_empty(key)) {
            continue;
        }
        state.backup_failure.clear();
        state.line_message.clear();
        state.line_until_key = false;
        state.message_off_page = false;
        dispatch_key(state, key);
    }
}

// The visible cursor is placed before the page is drawn, so the drawing may move it on.
[[gnu::hot]] void restart_page(EditState& state, std::string& transfer) {
    state.cursor_col = 1;
    state.cursor_row = 1;
    place_cursor(1, 1, 1);
    show_page(state, transfer);
}
