// The fuzz targets' in-memory terminal: host operations over a key queue, and the exit seam.
#include "tests/fuzz/fuzz_host.h"

#include <string_view>

#include "console/terminal_seam.h"
#include "system/channel.h"

namespace {

[[noreturn]] void throw_exit(int status) {
    // The code is read at the moment of the throw, so it must be in termination() before
    // exit_process is called.
    throw FuzzExit{status, termination().code};
}

void drop_text(std::string_view) {}

} // namespace

std::deque<KeyString>& fuzz_keys() {
    static std::deque<KeyString> keys;
    return keys;
}

void reset_fuzz_run() {
    close_all_channels();
    termination() = Termination{};
    // The assignment above replaces the whole object, so the three hooks are set again after it on
    // each reset.
    termination().exit_process = throw_exit;
    termination().write_teletype = drop_text;
    termination().write_redirected = drop_text;
    setup_channels();
    console() = ConsoleState{};
    fuzz_keys().clear();
}

bool terminal_key_waiting() {
    return !fuzz_keys().empty();
}

KeyString terminal_read_key() {
    if (fuzz_keys().empty()) {
        return {KeyKind::END_OF_INPUT, 0};
    }
    KeyString key = fuzz_keys().front();
    fuzz_keys().pop_front();
    return key;
}

void terminal_discard_keys() {
    fuzz_keys().clear();
}

void terminal_present(const ConsoleState&) {}

// As a terminal with room for everything, so that the information line's code is fuzzed too.
bool terminal_shows_information() {
    return true;
}

void terminal_write_output(std::string_view) {}

void terminal_pause_ms(int) {}

void terminal_restore() {}
