// The console's part in ending the program: the key wait and the display given back.
//
// Termination knows nothing of the console; at start-up the console puts its end step, its
// teletype writer and its keyboard discard into the termination's slots. The key wait comes
// after a failure or a break, only when the user is at a terminal on both standard input and
// standard output, and is written with the same teletype rules as the report above it.
#include "console/end_step.h"

#include "console/screen.h"
#include "console/terminal_seam.h"

namespace {

constexpr std::string_view LINE_BREAK = "\r\n";
constexpr int KEY_WAIT_PAUSE_MS = 200;

// "Hit any key to return to system" on the row below the report, shown, then one key after
// the keys typed ahead were thrown away, so that only a key pressed after the text counts.
void wait_for_any_key() {
    // The report and the text stand at the text cursor, which a smaller terminal now follows.
    set_view_focus(0, 0);
    set_information_line("");
    teletype_write(LINE_BREAK);
    teletype_write(message_text(TEXT_HIT_ANY_KEY));
    terminal_present(console());
    terminal_pause_ms(KEY_WAIT_PAUSE_MS);
    terminal_discard_keys();
    // Any key ends the wait; so does the end of the input, which no key can follow.
    terminal_read_key();
    teletype_write(LINE_BREAK);
}

} // namespace

// The console flag for standard output is carried over; the flag for standard input belongs
// to the terminal layer, which sets it before this runs.
void install_console_end_step() {
    Termination& t = termination();
    t.console_end = console_end_step;
    t.write_teletype = teletype_write;
    t.discard_keys = terminal_discard_keys;
    t.write_redirected = terminal_write_output;
    if (console().stdout_redirected) {
        t.stdout_redirected = true;
    }
}

void console_end_step(FailureCode code) {
    const Termination& t = termination();
    if (code != 0 && !t.stdin_redirected && !t.stdout_redirected) {
        wait_for_any_key();
    }
    restore_screen();
}
