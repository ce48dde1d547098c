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

bool (*idle_check)() = nullptr;

// Waits for the next host key, showing the screen first when no key is waiting; with
// `checking`, the idle check runs once the screen is out, and what it changed goes out too.
HostKey wait_for_key(bool checking) {
    if (!host_key_waiting()) {
        host_present(console());
        if (checking && idle_check != nullptr && idle_check()) {
            host_present(console());
        }
    }
    return host_read_key();
}

// wait_for_key, where the end of redirected input ends the program.
HostKey next_key_ending(bool checking) {
    const HostKey key = wait_for_key(checking);
    if (key.kind == HostKeyKind::END_OF_INPUT) {
        end_program();
    }
    return key;
}

} // namespace

HostKey wait_host_key() {
    return wait_for_key(false);
}

HostKey next_key() {
    return next_key_ending(false);
}

// Waits for the next key when none is waiting, after the screen was sent: to the editing
// loop that is the same as polling again at once, and an idle editor uses no processor time.
// Dropped keys and the break key give the empty KeyString; the end of redirected input ends
// the program.
KeyString poll_key() {
    return key_string(next_key_ending(true));
}

void set_idle_check(bool (*check)()) {
    idle_check = check;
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
