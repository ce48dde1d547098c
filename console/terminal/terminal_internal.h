// What the terminal layer's own files share: the state of the terminal and its input.
//
// One TerminalState for the run, owned by terminal.cpp. The presenter draws the console's
// cell memory on the terminal; the input reads bytes from the terminal (or from redirected
// standard input) and decodes them into a queue of keys. Nothing here includes terminfo's
// headers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"

// The decoded keys not yet taken, in the order they came: taken from the front, added at the
// back. A vector and the place of its first key not taken, emptied once every key is taken, so
// that keys cost no allocation once the first reads have made room.
struct KeyQueue {
    std::vector<KeyString> keys;
    std::size_t first = 0;

    [[gnu::hot]] bool empty() const { return first == keys.size(); }
    const KeyString& front() const { return keys[first]; }
    [[gnu::hot]] void pop_front() {
        if (++first == keys.size()) {
            clear();
        }
    }
    void clear() {
        keys.clear();
        first = 0;
    }
};

struct TerminalState {
    int tty_fd = -1;                   // /dev/tty; -1 when there is no terminal (headless)
    int input_fd = 0;                  // where keys come from: the terminal, or standard input
    bool input_is_bytes = false;       // standard input is redirected: every byte is a key
    bool input_ended = false;          // the redirected input is used up
    int resize_fd = -1;                // readable after the terminal changed its size
    KeyDecoder decoder;                // the terminal's key strings and the bytes pending
    std::int64_t pending_since_ms = 0; // when the last pending byte came (monotonic clock)
    KeyQueue keys;                     // decoded keys not yet taken
};

// The one terminal state of the run.
TerminalState& terminal_state();

// Writes all bytes to a descriptor; gives up on an error, as nothing could be reported.
void write_fully(int fd, std::string_view bytes);

// Sets up where keys come from: the terminal when there is one and standard input is not
// redirected, else standard input; and the decoder for the terminal's key strings (those of
// the current entry when there is a terminal, else of the named entry) reading typed
// characters in `encoding`, the locale's.
void start_input(const std::string& terminal_name, bool stdin_redirected, TypedEncoding encoding);

// Makes the terminfo entry of a terminal type current, for the terminal on fd. Why it cannot
// drive the screen (TERM not set, unknown, no cursor addressing); empty when it can.
std::string load_terminal_entry(const std::string& terminal_name, int fd);

// Frees the current terminfo entry once everything has been looked up in it: the frames'
// strings, the keys, the size. Parameterised strings are still filled in after it.
void release_terminal_entry();

// The key strings of the current terminfo entry.
std::vector<KeySequence> current_key_sequences();

// A string capability of the current terminal without padding; empty when absent.
std::string terminfo_string(const char* name);

// A number capability of the current terminal; negative when absent.
int terminfo_number(const char* name);

// A flag capability of the current terminal.
bool terminfo_flag(const char* name);

// A parameterised string of the current terminal filled in; empty when it is empty.
std::string terminfo_parameterised(const std::string& text, int first, int second);

// Looks up the strings, colours and glyphs the frames are made of, once the terminal's entry
// is current (after setupterm), and measures the terminal.
void start_presenter(bool utf8);

// Whether the terminal is too small for any window and shows the notice instead.
bool presenter_shows_notice();

// Rings the terminal's bell at once, `times` times in one write (for the keys dropped while the
// notice is shown).
void ring_bell_now(int times);

// Gives the terminal back once (cursor, style, keypad, normal screen, then the modes found at
// start-up), with the bytes prepared at start-up; also the emergency restore of the signal
// handlers.
void give_terminal_back();

// Measures the terminal after a change of size and shows everything again: the screen, or the
// notice when the terminal is now too small.
void present_after_resize();

// Shows everything again after the program was stopped and continued: as after a resize, and
// the cursor's mode and shape sent again, as the stop gave the terminal's own back.
void present_after_continue();

// Whether the terminal was taken again after a stop since the last call (the SIGCONT handler
// notes it and wakes the wait for keys through the resize pipe).
bool take_continued();
