// What the terminal layer's own files share: the state of the terminal and its input.
//
// One TerminalState for the run, owned by terminal.cpp. The presenter draws the console's
// cell memory on the terminal; the input reads bytes from the terminal (or from redirected
// standard input) and decodes them into a queue of keys. Nothing here includes curses.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include "console/key_decoder.h"

struct TerminalState {
    int tty_fd = -1;             // /dev/tty; -1 when there is no terminal (headless)
    int input_fd = 0;            // where keys come from: the terminal, or standard input
    bool input_is_bytes = false; // standard input is redirected: every byte is a key
    bool input_ended = false;    // the redirected input is used up
    int resize_fd = -1;          // readable after the terminal changed its size
    KeyDecoder decoder;          // the terminal's key strings and the bytes pending
    std::chrono::steady_clock::time_point pending_since; // when the last pending byte came
    std::deque<HostKey> keys;                            // decoded keys not yet taken
};

// The one terminal state of the run.
TerminalState& terminal_state();

// Writes all bytes to a descriptor; gives up on an error, as nothing could be reported.
void write_fully(int fd, std::string_view bytes);

// Sets up where keys come from: the terminal when there is one and standard input is not
// redirected, else standard input; and the decoder for the terminal's key strings and the
// locale's encoding of typed characters (the locale must be set already).
void start_input(const std::string& terminal_name, bool stdin_redirected);

// Why a terminfo entry cannot drive the screen (unknown, no cursor addressing); empty when
// it can. Loads the entry without disturbing the current terminal.
std::string terminal_problem(const std::string& terminal_name);

// Sets up colours, glyphs and the cursor strings once the screen is open (after newterm).
void start_presenter(bool utf8);

// Measures the terminal after a change of size and shows everything again: the screen, or the
// notice when the terminal is now too small.
void present_after_resize();
