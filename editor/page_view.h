// The page view: the whole screen redrawn from the file, 2000 bytes to the 2000 cells, and the
// coloured markers of bytes 0 and 255.
#pragma once

#include <cstdint>
#include <string>

struct EditState;

// Clears the screen and draws the current page from the file, stopping after known_length. The
// file is read through `transfer`: its length sets how many bytes the read moves, an empty one
// ends the program with "Illegal function call", and afterwards it holds the bytes read for the
// last cell drawn. The PC program's own keys pass key_buffer, whose length after each of them
// decides this as on the PC; the extension keys pass a buffer of their own, so that nothing
// they draw is ever read as a key.
void show_page(EditState& state, std::string& transfer);

// Moves the visible cursor to (row, col), prints a "0" in colour and sets colour 7 back.
void draw_marker(int row, int col, int colour);

// Draws a byte into its cell: 1 to 254 stored in attribute 7, 0 and 255 as markers.
void draw_byte(int row, int col, int code);

// Whether the page that holds a file position can be drawn: every cell the page view reads
// of it has a position the data channel can address.
bool position_can_be_shown(std::int64_t position, std::int64_t known_length);
