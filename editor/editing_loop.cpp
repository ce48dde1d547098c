// The editing loop: keys polled one at a time and put through the key tests in a fixed order:
// the twelve of the PC program, then Alt-G (go to an offset) and Alt-F (find bytes), keys that
// the twelve ignore.
//
// key_buffer holds the KeyString read: one byte for a key with a character, the two bytes 0
// and the scan code for a recognised key without one. Each test matches one key and acts
// when its condition holds; the tests after it still look at the same key_buffer, except
// that the page keys end the pass through restart_page and Alt-N sends its byte back to the
// first test. A file opened only to look refuses every key that would write with the bell,
// before any test sees it. The visible cursor is placed on the editor's cursor only by restart_page
// and by the cursor keys; drawing, typing and filling leave it where their output put it.
#include <array>
#include <cstdint>

#include "console/keyboard.h"
#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/navigation.h"
#include "system/channel.h"
#include "system/failure.h"

namespace {

// What follows a test that acted.
enum class Then { NEXT_TEST, RESTART_PAGE, FIRST_TEST };

// A test matches a two-byte key by its scan code, or any one-byte key when scan is ONE_BYTE.
constexpr int ONE_BYTE = -1;

struct KeyTest {
    int scan;
    bool (*condition)(const EditState& state);
    void (*action)(EditState& state);
    Then then;
};

// The conditions of the key tests: a test acts only when its condition holds.
bool always(const EditState&) {
    return true;
}
bool page_above_first(const EditState& state) {
    return state.page > 1;
}
// The known length reaches beyond this page: a partial last page counts as a page.
bool length_beyond_page(const EditState& state) {
    return state.known_length > PAGE_BYTES * state.page;
}
bool row_above_last(const EditState& state) {
    return state.cursor_row > 1;
}
bool col_above_first(const EditState& state) {
    return state.cursor_col > 1;
}
bool col_below_last(const EditState& state) {
    return state.cursor_col < SCREEN_COLS;
}
bool row_below_last(const EditState& state) {
    return state.cursor_row < SCREEN_ROWS;
}

// The actions of the key tests. The cursor keys place the visible cursor on the editor's.
void type_byte(EditState&) {
    enter_byte();
}
void previous_page(EditState& state) {
    --state.page;
}
void next_page(EditState& state) {
    ++state.page;
}
void fill_zero(EditState&) {
    fill_page(0);
}
void fill_full(EditState&) {
    fill_page(255);
}
void show_cursor(const EditState& state) {
    place_cursor(state.cursor_row, state.cursor_col, 1);
}
void cursor_up(EditState& state) {
    --state.cursor_row;
    show_cursor(state);
}
void cursor_left(EditState& state) {
    --state.cursor_col;
    show_cursor(state);
}
void cursor_right(EditState& state) {
    ++state.cursor_col;
    show_cursor(state);
}
void cursor_down(EditState& state) {
    ++state.cursor_row;
    show_cursor(state);
}
void decimal_code(EditState&) {
    read_decimal_code();
}
void go_to(EditState& state) {
    go_to_offset(state);
}
void find(EditState& state) {
    find_bytes(state);
}

// The End key: every byte is already in the file; closing makes the length final.
[[noreturn]] void end_editing(EditState&) {
    close_channel(EDIT_CHANNEL);
    clear_screen();
    end_program();
}

constexpr std::array<KeyTest, 14> KEY_TESTS = {{
    {ONE_BYTE, always, type_byte, Then::NEXT_TEST},
    {SCAN_END, always, end_editing, Then::NEXT_TEST},
    {SCAN_PGUP, page_above_first, previous_page, Then::RESTART_PAGE},
    {SCAN_PGDN, length_beyond_page, next_page, Then::RESTART_PAGE},
    {SCAN_CTRL_PGDN, always, next_page, Then::RESTART_PAGE},
    {SCAN_ALT_C, always, fill_zero, Then::NEXT_TEST},
    {SCAN_ALT_B, always, fill_full, Then::NEXT_TEST},
    {SCAN_UP, row_above_last, cursor_up, Then::NEXT_TEST},
    {SCAN_LEFT, col_above_first, cursor_left, Then::NEXT_TEST},
    {SCAN_RIGHT, col_below_last, cursor_right, Then::NEXT_TEST},
    {SCAN_DOWN, row_below_last, cursor_down, Then::NEXT_TEST},
    {SCAN_ALT_N, always, decimal_code, Then::FIRST_TEST},
    {SCAN_ALT_G, always, go_to, Then::NEXT_TEST},
    {SCAN_ALT_F, always, find, Then::NEXT_TEST},
}};

// The keys that write: a character, Alt-N (whose code is written like one), Alt-C and Alt-B.
bool writes(const KeyString& key) {
    if (key.size() == 1) {
        return true;
    }
    const auto scan = key.size() == 2 && key[0] == '\0' ? static_cast<unsigned char>(key[1]) : 0;
    return scan == SCAN_ALT_N || scan == SCAN_ALT_C || scan == SCAN_ALT_B;
}

// Two-byte tests match exactly the bytes 0 and the scan code, so no one-byte buffer does.
bool matches(const KeyTest& test, const KeyString& key) {
    if (test.scan == ONE_BYTE) {
        return key.size() == 1;
    }
    return key.size() == 2 && key[0] == '\0' && static_cast<unsigned char>(key[1]) == test.scan;
}

// The file's length and its name's standing, looked up while the editor waits; a change goes on
// the information line.
bool note_file_changes() {
    EditState& state = edit_state();
    if (!note_file_on_disk(state)) {
        return false;
    }
    show_information_line(state);
    return true;
}

// The next key as a KeyString; a dropped key gives an empty one, and the loop polls again.
// While no key is waiting the keyboard waits and shows the screen, and the end of redirected
// input ends the program there.
KeyString next_key_string() {
    KeyString key = poll_key();
    while (key.empty()) {
        key = poll_key();
    }
    return key;
}

} // namespace

// Runs the tests in order on key_buffer; a test that acts may change it for the tests after.
void dispatch_key() {
    EditState& state = edit_state();
    if (state.read_only && writes(state.key_buffer)) {
        sound_bell();
        return;
    }
    std::size_t index = 0;
    while (index < KEY_TESTS.size()) {
        const KeyTest& test = KEY_TESTS[index];
        if (!matches(test, state.key_buffer) || !test.condition(state)) {
            ++index;
            continue;
        }
        test.action(state);
        if (test.then == Then::RESTART_PAGE) {
            restart_page();
            return;
        }
        index = test.then == Then::FIRST_TEST ? 0 : index + 1;
    }
}

// The loop has no exit of its own: End and every failure end the program inside a test.
// Before each wait the console learns where the next byte goes, which a smaller terminal keeps
// in view, and the information line about it; a failed backup copy is told until the first key.
// What became of the file on disk is looked up once the frame is out, so that a key's frame
// waits for no look at the file system.
void editing_loop() {
    EditState& state = edit_state();
    set_idle_check(note_file_changes);
    for (;;) {
        set_view_focus(state.cursor_row, state.cursor_col);
        show_information_line(state);
        state.key_buffer = next_key_string();
        state.backup_failure.clear();
        state.line_message.clear();
        dispatch_key();
    }
}

// The visible cursor is placed before the page is drawn, so the drawing may move it on.
void restart_page() {
    EditState& state = edit_state();
    state.cursor_col = 1;
    state.cursor_row = 1;
    place_cursor(1, 1, 1);
    show_page();
}
