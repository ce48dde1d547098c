// Which part of the 80 x 25 screen a terminal of another size shows, and where the information
// line goes on it.
//
// A terminal of at least 80 x 25 shows the whole screen from its top left corner. A smaller one
// shows a window onto the screen, placed so that the focus cell is in view and moved from where
// it was only as far as that needs. Rows and columns are the screen's, 1-based: the window's
// first row and column shown. The information line stands under the page on 26 rows or more,
// takes the terminal's last row below 25 rows, and is not shown at exactly 25 (a question asked
// on it is, over the last row). Below MIN_VIEW_COLS x MIN_VIEW_ROWS nothing useful fits, and
// the terminal layer shows a notice instead of a window.
#pragma once

#include <string>

struct ConsoleState;

constexpr int MIN_VIEW_ROWS = 3;
constexpr int MIN_VIEW_COLS = 20;
// A terminal with this many rows or more has room for the information line under the page.
constexpr int INFORMATION_LINE_ROWS = 26;

struct ViewWindow {
    int top = 1;  // the screen row shown on the terminal's first line
    int left = 1; // the screen column shown on the terminal's first column
    bool operator==(const ViewWindow&) const = default;
};

// How a terminal's rows are shared between the window onto the page and the information line.
struct TerminalLayout {
    int window_rows = 0; // rows of the window onto the page, the terminal's first ones
    int line_row = -1;   // the terminal row (from 0) of the information line; -1 for none
    bool operator==(const TerminalLayout&) const = default;
};

// Whether a terminal of rows x cols is too small for any window.
bool is_too_small_for_view(int rows, int cols);

// The layout of a terminal of `rows` rows, with or without an information line to show, and
// with a question (or its answer) on it, which shows at exactly 25 rows too, over the last row.
TerminalLayout terminal_layout(int rows, bool has_line, bool asking);

// The window after `previous` on a terminal of rows x cols that must show the focus cell
// (focus_row 1 to 25, focus_col 1 to 80).
ViewWindow follow_focus(ViewWindow previous, int rows, int cols, int focus_row, int focus_col);

// The information line as it fits in `width` columns, where a question's cursor stands on it
// (-1 when the line asks nothing), and where the file name part, the host's text, begins in it
// (npos when it is not shown); it runs to the end.
struct FittedLine {
    std::string text;
    int cursor = -1;
    std::size_t name_begin = std::string::npos;
};

// Fits the console's information line into width columns: its parts are dropped from the last
// one while they do not fit, the file name part losing its beginning first where that is
// enough, and the first part loses whole words from its end when even it does not fit (a word
// longer than the width is cut where the width ends). A question keeps its cursor in view
// instead, showing the end of what was typed.
FittedLine fitted_information_line(const ConsoleState& state, int width);
