// The notice that a terminal too small for any window shows in place of the screen.
//
// It says the smallest size that works, MIN_VIEW_COLS x MIN_VIEW_ROWS (view_window.h), in as
// many words as the terminal has room for: the whole sentence, over several lines where one is
// too short, or shorter forms down to the bare size. No line reaches the terminal's last
// column, so none wraps or scrolls whatever the terminal does there.
#pragma once

#include <string>
#include <vector>

// The notice's lines for a terminal of rows x cols, the first shown on its first line; as much
// of the bare size as fits where even that does not.
std::vector<std::string> size_notice_lines(int rows, int cols);
