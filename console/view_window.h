// Which part of the 80 x 25 screen a terminal of another size shows.
//
// A terminal of at least 80 x 25 shows the whole screen from its top left corner. A smaller one
// shows a window of its own size onto the screen, placed so that the focus cell is in view and
// moved from where it was only as far as that needs. Rows and columns are the screen's, 1-based:
// the window's first row and column shown. Below MIN_VIEW_COLS x MIN_VIEW_ROWS nothing useful
// fits, and the terminal layer shows a notice instead of a window.
#pragma once

constexpr int MIN_VIEW_ROWS = 3;
constexpr int MIN_VIEW_COLS = 20;
// A terminal with this many rows or more has room for the information line under the page.
constexpr int INFORMATION_LINE_ROWS = 26;

struct ViewWindow {
    int top = 1;  // the screen row shown on the terminal's first line
    int left = 1; // the screen column shown on the terminal's first column
    bool operator==(const ViewWindow&) const = default;
};

// Whether a terminal of rows x cols is too small for any window.
bool is_too_small_for_view(int rows, int cols);

// The window after `previous` on a terminal of rows x cols that must show the focus cell
// (focus_row 1 to 25, focus_col 1 to 80).
ViewWindow follow_focus(ViewWindow previous, int rows, int cols, int focus_row, int focus_col);
