// Block fill: all 2000 positions of the current page overwritten with one fill byte.
#pragma once

struct EditState;

// Fills all 2000 positions of the current page with the fill byte (0 or 255).
void fill_page(EditState& state, int fill_byte);
