// The cell operations of the terminal model, shared by its sequence parser.
//
// Rows and columns are 0-based. Counts are cells or rows; a negative count of `shift_chars`
// and `shift_lines` deletes instead of inserting.
#pragma once

#include "bench/screen_model.h"

int clamp_row(const ScreenModel& screen, int row);
int clamp_col(int col);

// Blanks the cells from (row, first) to (row, last), both included.
void blank_cells(ScreenModel& screen, int row, int first, int last);

// Moves rows first+count..last up to first.., blanking the rows uncovered at the bottom.
void scroll_up(ScreenModel& screen, int first, int last, int count);

// Moves rows first..last-count down by count, blanking the rows uncovered at the top.
void scroll_down(ScreenModel& screen, int first, int last, int count);

// Moves the cursor down one row, scrolling the region when it stands on its bottom row.
void line_feed(ScreenModel& screen);

// Moves the cursor up one row, scrolling the region down when it stands on its top row.
void reverse_index(ScreenModel& screen);

// Puts one character at the cursor, wrapping first when the last one filled column 80.
void print_char(ScreenModel& screen, char32_t character);

// Places the cursor, clamped to the screen; cancels a pending wrap.
void move_to(ScreenModel& screen, int row, int col);

// ED and EL: 0 from the cursor on, 1 up to the cursor, 2 (or 3) all.
void erase_display(ScreenModel& screen, int mode);
void erase_line(ScreenModel& screen, int mode);

// Inserts (count > 0) or deletes (count < 0) blank cells at the cursor within its row.
void shift_chars(ScreenModel& screen, int count);

// Inserts (count > 0) or deletes (count < 0) lines at the cursor row inside the region.
void shift_lines(ScreenModel& screen, int count);
