// The narrow seam between the console's logic and the real terminal.
//
// The console's logic (cell memory, keys, line input) calls only these operations. The
// terminal layer (frames from terminfo strings, raw input, signals) implements them for the
// program; the tests link an in-memory implementation with a scripted keyboard instead.
#pragma once

#include <string_view>

#include "console/keyboard.h"
#include "console/screen.h"

// Whether a decoded key is available without waiting.
bool terminal_key_waiting();

// Waits for the next decoded key. Acts on a pending signal (ends the program) while waiting.
KeyString terminal_read_key();

// Discards every key typed ahead, also bytes not yet decoded.
void terminal_discard_keys();

// Brings the terminal up to date with the console state: only what changed is sent. An
// information line left to be made (defer_information_line) is made first where it shows.
void terminal_present(const ConsoleState& state);

// Whether a frame now would show the information line or the value panel, were they set.
bool terminal_shows_information();

// Writes bytes to the redirected standard output.
void terminal_write_output(std::string_view bytes);

// A short pause (the key wait before "Hit any key to return to system").
void terminal_pause_ms(int milliseconds);

// Gives the terminal back: leaves the alternate screen and restores its modes.
void terminal_restore();
