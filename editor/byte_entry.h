// Byte entry: the byte of a key written at the editor's cursor, echoed, and the cursor moved on.
#pragma once

struct EditState;

// Writes the one byte of key_buffer at the editor's cursor, echoes it and moves on.
void enter_byte(EditState& state);
