// The window rule: the part of the 80 x 25 screen that a smaller terminal shows.
//
// Each direction is handled alone: of the screen's 25 rows (80 columns) the terminal shows as
// many as it has, at most all of them. The first one shown stays where it was unless the focus
// lies before it (the window moves back to start at the focus) or after the last one shown (the
// window moves on until the focus is its last), and the window never reaches past the screen.
#include "view_window.h"

#include <algorithm>

#include "screen.h"

namespace {

// The first of `shown` places out of `total` after `previous`, so that `focus` is among them.
int follow_in_one_direction(int previous, int shown, int total, int focus) {
    shown = std::min(shown, total);
    const int first = std::clamp(previous, focus - shown + 1, focus);
    return std::clamp(first, 1, total - shown + 1);
}

} // namespace

bool is_too_small_for_view(int rows, int cols) {
    return rows < MIN_VIEW_ROWS || cols < MIN_VIEW_COLS;
}

ViewWindow follow_focus(ViewWindow previous, int rows, int cols, int focus_row, int focus_col) {
    return {follow_in_one_direction(previous.top, rows, SCREEN_ROWS, focus_row),
            follow_in_one_direction(previous.left, cols, SCREEN_COLS, focus_col)};
}
