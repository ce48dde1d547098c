// The editing loop: keys read one at a time and put through the key tests in a fixed order.
#pragma once

#include <string>

#include "console/keyboard.h"

struct EditState;

// Draws the frame, looks at the file on disk, waits for a key and runs the key tests on it,
// until End. Never returns.
[[noreturn]] void editing_loop(EditState& state);

// Runs the key tests on one key (one pass of the loop); key_buffer then holds its bytes.
void dispatch_key(EditState& state, KeyString key);

// Puts the editor's cursor on (1, 1), places the visible cursor there and shows the page
// through the transfer buffer (as show_page).
void restart_page(EditState& state, std::string& transfer);
