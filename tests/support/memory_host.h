// An in-memory terminal for tests: a scripted keyboard and a record of what was presented.
//
// Keys are taken from the front of `keys`; when none are left the keyboard reports the end
// of input, which ends the program normally (as redirected standard input does).
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal_seam.h"

struct MemoryHost {
    std::deque<KeyString> keys;
    std::string output;          // bytes written to the redirected standard output
    int presents = 0;            // how often the screen was brought up to date
    int discards = 0;            // how often typed-ahead keys were discarded
    std::vector<int> pauses;     // the pauses asked for, in milliseconds
    bool restored = false;       // the terminal was given back
    ConsoleState last_presented; // the console state at the last present
    int keys_read = 0;           // keys taken by terminal_read_key
};

MemoryHost& memory_host();

// Resets every global state of the program for a new run: the system's (every channel closed),
// the console's, the in-memory terminal and the editor's state record; the console's end step
// and teletype writer are installed as at start-up.
void reset_program_state();

// reset_program_state, then the text screen set up as start-up sets it up.
void reset_program_state_with_screen();

// Adds one character key per byte of text.
void type_text(std::string_view text);

// Adds a recognised key without a character.
void type_scan(std::uint8_t scan);

// Adds any decoded key.
void type_key(KeyString key);

// The text of a screen row as its character codes (80 bytes).
std::string screen_row(int row);

// The attribute of a cell.
int cell_attribute(int row, int col);
