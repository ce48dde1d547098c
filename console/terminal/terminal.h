// Start-up of the real terminal: the console flags, the terminal's modes and key strings.
#pragma once

#include <string>
#include <vector>

#include "console/key_decoder.h"

// Notes whether standard input and output are terminals, opens the terminal (/dev/tty, else
// standard input's) in raw modes on the alternate screen, reads the key strings from terminfo,
// and puts the console's end step, the emergency restore and the stop and continue handlers in
// place. A terminal that is present but cannot be opened or used (no descriptor left, TERM
// unset or unknown, no cursor addressing) ends the program with "Error during run-time
// initialization", the cause on standard error, before anything is drawn. Without any terminal
// the program runs headless.
void start_terminal();

// The key strings of a terminfo entry for every capability in TERMINFO_KEYS; empty when the
// entry is unknown.
std::vector<KeySequence> terminfo_key_sequences(const std::string& terminal_name);
