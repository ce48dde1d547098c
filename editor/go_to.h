// The go-to (Alt-G), and the move to a file position that it, the find and +OFFSET make.
#pragma once

#include <cstdint>

struct EditState;

// Draws the page of a file position as a page key draws it, but through a transfer buffer of
// its own, then puts the editor's cursor and the visible cursor on the position's cell.
void go_to_position(EditState& state, std::int64_t position);

// Alt-G: asks for an offset and goes there; an error goes onto the information line and
// nothing moves.
void go_to_offset(EditState& state);
