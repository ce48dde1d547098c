// The cell operations of the terminal model: writing, moving, erasing, scrolling, shifting.
//
// Rows and columns are 0-based; the scrolling region is rows `top` to `bottom`. Every move
// clamps to the screen and cancels a pending wrap, as xterm does.
#include "bench/screen_cells.h"

#include <algorithm>

int clamp_row(const ScreenModel& screen, int row) {
    return std::clamp(row, 0, screen.rows - 1);
}

int clamp_col(int col) {
    return std::clamp(col, 0, MODEL_COLS - 1);
}

namespace {

char32_t& cell(ScreenModel& screen, int row, int col) {
    return screen.cells[static_cast<std::size_t>(row * MODEL_COLS + col)];
}

} // namespace

// Blanks the cells from (row, first) to (row, last), both included.
void blank_cells(ScreenModel& screen, int row, int first, int last) {
    for (int col = first; col <= last; ++col) {
        cell(screen, row, col) = U' ';
    }
}

// Moves rows first+count..last up to first.., blanking the rows uncovered at the bottom.
void scroll_up(ScreenModel& screen, int first, int last, int count) {
    for (int row = first; row <= last; ++row) {
        for (int col = 0; col < MODEL_COLS; ++col) {
            int from = row + count;
            cell(screen, row, col) = from <= last ? cell(screen, from, col) : U' ';
        }
    }
}

// Moves rows first..last-count down by count, blanking the rows uncovered at the top.
void scroll_down(ScreenModel& screen, int first, int last, int count) {
    for (int row = last; row >= first; --row) {
        for (int col = 0; col < MODEL_COLS; ++col) {
            int from = row - count;
            cell(screen, row, col) = from >= first ? cell(screen, from, col) : U' ';
        }
    }
}

void line_feed(ScreenModel& screen) {
    screen.pending_wrap = false;
    if (screen.row == screen.bottom) {
        scroll_up(screen, screen.top, screen.bottom, 1);
    } else if (screen.row < screen.rows - 1) {
        ++screen.row;
    }
}

void reverse_index(ScreenModel& screen) {
    screen.pending_wrap = false;
    if (screen.row == screen.top) {
        scroll_down(screen, screen.top, screen.bottom, 1);
    } else if (screen.row > 0) {
        --screen.row;
    }
}

// Puts one character at the cursor, wrapping first when the last one filled column 80.
void print_char(ScreenModel& screen, char32_t character) {
    if (screen.pending_wrap && screen.autowrap) {
        screen.col = 0;
        line_feed(screen);
    }
    screen.pending_wrap = false;
    cell(screen, screen.row, screen.col) = character;
    screen.last_printed = character;
    if (screen.col == MODEL_COLS - 1) {
        screen.pending_wrap = screen.autowrap;
    } else {
        ++screen.col;
    }
}

void move_to(ScreenModel& screen, int row, int col) {
    screen.row = clamp_row(screen, row);
    screen.col = clamp_col(col);
    screen.pending_wrap = false;
}

void erase_display(ScreenModel& screen, int mode) {
    int first = mode == 0 ? screen.row + 1 : 0;
    int last = mode == 1 ? screen.row - 1 : screen.rows - 1;
    if (mode == 0) {
        blank_cells(screen, screen.row, screen.col, MODEL_COLS - 1);
    } else if (mode == 1) {
        blank_cells(screen, screen.row, 0, screen.col);
    }
    for (int row = first; row <= last; ++row) {
        blank_cells(screen, row, 0, MODEL_COLS - 1);
    }
}

void erase_line(ScreenModel& screen, int mode) {
    int first = mode == 0 ? screen.col : 0;
    int last = mode == 1 ? screen.col : MODEL_COLS - 1;
    blank_cells(screen, screen.row, first, last);
}

// Inserts (count > 0) or deletes (count < 0) blank cells at the cursor within its row.
void shift_chars(ScreenModel& screen, int count) {
    std::vector<char32_t> line(MODEL_COLS, U' ');
    for (int col = 0; col < MODEL_COLS; ++col) {
        int from = col >= screen.col ? col - count : col;
        bool inside = from >= screen.col && from < MODEL_COLS;
        line[static_cast<std::size_t>(col)] =
            col < screen.col ? cell(screen, screen.row, col)
                             : (inside ? cell(screen, screen.row, from) : U' ');
    }
    for (int col = 0; col < MODEL_COLS; ++col) {
        cell(screen, screen.row, col) = line[static_cast<std::size_t>(col)];
    }
}

// Inserts (count > 0) or deletes (count < 0) lines at the cursor row inside the region.
void shift_lines(ScreenModel& screen, int count) {
    if (screen.row < screen.top || screen.row > screen.bottom) {
        return;
    }
    if (count > 0) {
        scroll_down(screen, screen.row, screen.bottom, count);
    } else {
        scroll_up(screen, screen.row, screen.bottom, -count);
    }
    move_to(screen, screen.row, 0);
}

char32_t cell_at(const ScreenModel& screen, int row, int col) {
    return screen.cells[static_cast<std::size_t>(row * MODEL_COLS + col)];
}

std::string row_text(const ScreenModel& screen, int row, int col, int length) {
    std::string text;
    for (int i = col; i < col + length && i < MODEL_COLS; ++i) {
        char32_t c = cell_at(screen, row, i);
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}
