// Byte entry: the byte of a key written at the editor's cursor, echoed, and the cursor moved on.
#pragma once

struct EditState;

// Writes the one byte of key_buffer at the editor's cursor, echoes it and moves on.
void enter_byte(EditState& state);

// Moves the editor's cursor one cell on in reading order, into the next row after column 80 and
// onto the next page after row 25; whether it ran off the page.
bool advance_cursor(EditState& state);
