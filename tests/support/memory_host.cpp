// The in-memory terminal: scripted keys in, presented screens and output bytes recorded.
#include "tests/support/memory_host.h"

#include "console/end_step.h"
#include "console/screen.h"
#include "editor/edit_state.h"
#include "tests/support/test_run.h"

MemoryHost& memory_host() {
    static MemoryHost host;
    return host;
}

void reset_program_state() {
    reset_system_state();
    console() = ConsoleState{};
    // Drops keys that are still queued, so a test must type its keys after the reset.
    memory_host() = MemoryHost{};
    edit_state() = EditState{};
    install_console_end_step();
}

void reset_program_state_with_screen() {
    reset_program_state();
    setup_text_screen();
    select_screen_memory();
}

void type_text(std::string_view text) {
    // Unsigned, so that a byte above 127 keeps its code: 0xE9 gives 233, not -23.
    for (unsigned char byte : text) {
        memory_host().keys.push_back({KeyKind::CHARACTER, byte});
    }
}

void type_scan(std::uint8_t scan) {
    memory_host().keys.push_back({KeyKind::SCAN, scan});
}

void type_key(KeyString key) {
    memory_host().keys.push_back(key);
}

std::string screen_row(int row) {
    std::string text;
    for (int col = 1; col <= SCREEN_COLS; ++col) {
        // Rows and columns count from 1 while the cells lie row by row from 0: with 80 columns,
        // row 2, column 1 is cell 80. The row is not checked.
        text += static_cast<char>(console().cells[(row - 1) * SCREEN_COLS + (col - 1)].code);
    }
    return text;
}

int cell_attribute(int row, int col) {
    return console().cells[(row - 1) * SCREEN_COLS + (col - 1)].attribute;
}

bool terminal_key_waiting() {
    return !memory_host().keys.empty();
}

KeyString terminal_read_key() {
    MemoryHost& host = memory_host();
    // An empty queue never blocks the caller; the end of input is not counted in keys_read.
    if (host.keys.empty()) {
        return {KeyKind::END_OF_INPUT, 0};
    }
    KeyString key = host.keys.front();
    host.keys.pop_front();
    ++host.keys_read;
    return key;
}

void terminal_discard_keys() {
    // This empties the whole script, including keys that the test queued for later, so the next
    // read reports the end of input.
    memory_host().keys.clear();
    ++memory_host().discards;
}

void terminal_present(const ConsoleState& state) {
    ++memory_host().presents;
    // A copy, so later console changes do not alter the record.
    memory_host().last_presented = state;
}

// The memory host shows everything there is: no line is left to be made.
bool terminal_shows_information() {
    return true;
}

void terminal_write_output(std::string_view bytes) {
    memory_host().output.append(bytes);
}

void terminal_pause_ms(int milliseconds) {
    // Only recorded, without sleeping, so tests lose no time.
    memory_host().pauses.push_back(milliseconds);
}

void terminal_restore() {
    memory_host().restored = true;
}
