// The keyboard: the terminal layer's decoded keys handed on as they are, and the one-byte
// waits.
//
// Dropped keys and the break key reach a caller of poll_key as empty KeyStrings. The screen is
// sent to the terminal only by the present calls, which the callers make before they wait, and
// only when no key is waiting, so that keys typed ahead are handled first and one refresh
// shows the result.
#include "console/keyboard.h"

#include "console/screen.h"
#include "console/terminal_seam.h"
#include "system/failure.h"

[[gnu::hot]] std::string key_bytes(KeyString key) {
    switch (key.kind) {
    case KeyKind::CHARACTER:
        return std::string(1, static_cast<char>(key.code));
    case KeyKind::SCAN:
        return std::string{'\0', static_cast<char>(key.code)};
    default:
        return {};
    }
}

KeyString wait_key_or_end() {
    return terminal_read_key();
}

[[gnu::hot]] KeyString poll_key() {
    const KeyString key = terminal_read_key();
    if (key.kind == KeyKind::END_OF_INPUT) {
        end_program();
    }
    if (!is_empty(key)) {
        note_key_taken();
    }
    return key;
}

std::string wait_key_char() {
    for (;;) {
        const KeyString key = poll_key();
        if (key.kind == KeyKind::CHARACTER) {
            return std::string(1, static_cast<char>(key.code));
        }
        if (key.kind == KeyKind::SCAN || key.kind == KeyKind::BREAK) {
            return std::string(1, '\0');
        }
    }
}

bool is_key_waiting() {
    return terminal_key_waiting();
}

void discard_keys() {
    terminal_discard_keys();
}

[[gnu::hot]] bool present_unless_key_waiting() {
    if (terminal_key_waiting()) {
        return false;
    }
    terminal_present(console());
    return true;
}

void present_screen() {
    terminal_present(console());
}
