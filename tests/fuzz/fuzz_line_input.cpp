// Fuzz target: the line input behind the file-name prompt, over arbitrary keys.
//
// Input: pairs of bytes, each one decoded key (the kind from the first byte, the character or
// scan code from the second). read_line runs again after every Enter until the keys run out,
// which ends the program (as the end of redirected input does), or a break ends it. Every line
// returned has at most 255 characters, and the text cursor never leaves the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/line_input.h"
#include "console/screen.h"
#include "tests/fuzz/fuzz_host.h"

namespace {

KeyString key_of(std::uint8_t kind, std::uint8_t code) {
    switch (kind % 8) {
    case 0:
        return {KeyKind::SCAN, code};
    case 1:
        return {KeyKind::DROPPED, 0};
    case 2:
        return {KeyKind::BREAK, 0};
    default:
        return {KeyKind::CHARACTER, code == 0 ? std::uint8_t{1} : code};
    }
}

void check_console() {
    const ConsoleState& state = console();
    if (state.cursor_row < 1 || state.cursor_row > SCREEN_ROWS || state.cursor_col < 1 ||
        state.cursor_col > SCREEN_COLS + 1) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) {
        return 0;
    }
    reset_fuzz_run();
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        fuzz_keys().push_back(key_of(data[at], data[at + 1]));
    }
    try {
        setup_text_screen();
        for (;;) {
            std::string line = read_line("FILE NAME (W/ EXTENTION)? ");
            if (line.size() > LINE_LIMIT) {
                std::abort();
            }
            check_console();
        }
    } catch (const FuzzExit&) {
        check_console();
    }
    return 0;
}
