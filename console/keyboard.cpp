// The keyboard: decoded host keys turned into KeyStrings and one-byte waits.
//
// A KeyString is empty (no key), one byte (a key with a character) or the two bytes 0 and
// the PC scan code (a recognised key without one). Dropped keys and the break key never reach
// a caller of poll_key. The screen is sent to the terminal only when the program is about to
// wait and no key is waiting, so that keys typed ahead are handled first and one refresh
// shows the result.
#include "keyboard.h"

#include "host.h"
#include "system/failure.h"

namespace {

// The KeyString of a key: empty for dropped keys, the break key and the end of input.
KeyString key_string(HostKey key) {
    switch (key.kind) {
    case HostKeyKind::CHARACTER:
        return KeyString(1, static_cast<char>(key.code));
    case HostKeyKind::SCAN:
        return KeyString{'\0', static_cast<char>(key.code)};
    default:
        return {};
    }
}

} // namespace

HostKey wait_host_key() {
    if (!host_key_waiting()) {
        host_present(console());
    }
    return host_read_key();
}

HostKey next_key() {
    HostKey key = wait_host_key();
    if (key.kind == HostKeyKind::END_OF_INPUT) {
        end_program();
    }
    return key;
}

// Waits for the next key when none is waiting, after the screen was sent: to the editing
// loop that is the same as polling again at once, and an idle editor uses no processor time.
// Dropped keys and the break key give the empty KeyString; the end of redirected input ends
// the program.
KeyString poll_key() {
    return key_string(next_key());
}

KeyString wait_key_char() {
    for (;;) {
        HostKey key = next_key();
        if (key.kind == HostKeyKind::CHARACTER) {
            return KeyString(1, static_cast<char>(key.code));
        }
        if (key.kind == HostKeyKind::SCAN || key.kind == HostKeyKind::BREAK) {
            return KeyString(1, '\0');
        }
    }
}

bool is_key_waiting() {
    return host_key_waiting();
}

void discard_keys() {
    host_discard_keys();
}

void present_screen() {
    host_present(console());
}
