// Scrolling lines of the terminal, so that a window moved by a few rows sends only the rows
// that come in.
//
// Lines move up by deleting lines (dl) under the screen's first line and inserting them (il)
// under the moved ones, so that no line leaves the top of the screen or of a scroll region:
// terminals keep such lines in their scrollback (GNU screen also on the "alternate" screen it
// ignores by default, tmux on its normal screen). The first line is drawn again instead. Lines
// move down with a scroll region (csr, then ri or rin) where the terminal has an alternate
// screen, else by deleting and inserting lines. The writer's copy of the shown cells moves with
// the lines; the lines that come in are blank.
#include <algorithm>
#include <cstdlib>

#include "console/terminal/frame.h"
#include "console/terminal/frame_internal.h"
#include "console/terminal/terminal_internal.h"

std::uint32_t cleared_cell() {
    return frame_writer.back_colour_erase || !frame_writer.colours
               ? ' ' | std::uint32_t{NORMAL_ATTRIBUTE} << 8
               : UNKNOWN_CELL;
}

namespace {

// The shown cells of lines first to last (inside the drawn area) become `cell`.
void mark_lines(int first, int last, std::uint32_t cell) {
    first = std::max(first, 0);
    last = std::min(last, frame_writer.drawn_rows - 1);
    if (first <= last) {
        std::fill(frame_writer.shown.begin() + first * frame_writer.drawn_cols,
                  frame_writer.shown.begin() + (last + 1) * frame_writer.drawn_cols, cell);
    }
}

// Scrolls the region top to bottom down by `count` lines with csr.
void scroll_region_down(int top, int bottom, int count) {
    const TerminalStrings& s = frame_writer.strings;
    add_bytes(terminfo_parameterised(s.csr, top, bottom));
    frame_writer.at_row = -1;
    move_cursor(top, 0, false);
    if (count > 1 && !s.rin.empty()) {
        add_bytes(parameterised(s.rin, count));
    } else {
        for (int line = 0; line < count; ++line) {
            add_bytes(s.ri);
        }
    }
    add_bytes(terminfo_parameterised(s.csr, 0, frame_writer.size.rows - 1));
    frame_writer.at_row = -1;
}

// Deletes (count > 0) or inserts lines at line row, moving the lines below it.
void change_lines(int row, int count, bool remove) {
    const TerminalStrings& s = frame_writer.strings;
    move_cursor(row, 0, false);
    const std::string& one = remove ? s.dl1 : s.il1;
    const std::string& many = remove ? s.dl : s.il;
    if (count > 1 && !many.empty()) {
        add_bytes(parameterised(many, count));
    } else {
        for (int line = 0; line < count; ++line) {
            add_bytes(one);
        }
    }
}

// The shown cells of lines top to bottom move up by `lines` (down when negative); the lines
// that come in are blank.
void move_shown_lines(int top, int bottom, int lines) {
    auto& shown = frame_writer.shown;
    const int count = std::abs(lines);
    const int cols = frame_writer.drawn_cols;
    const auto line = [&shown, cols](int row) { return shown.begin() + row * cols; };
    if (lines > 0) {
        std::copy(line(top + count), line(bottom + 1), line(top));
        mark_lines(bottom - count + 1, bottom, cleared_cell());
    } else {
        std::copy_backward(line(top), line(bottom - count + 1), line(bottom + 1));
        mark_lines(top, top + count - 1, cleared_cell());
    }
}

} // namespace

bool scroll_lines(int top, int bottom, int lines) {
    FrameWriter& w = frame_writer;
    const TerminalStrings& s = w.strings;
    const int count = std::abs(lines);
    bottom = std::min(bottom, w.size.rows - 1);
    // The screen's first line stays where it is when lines move up, and is drawn again.
    const int first = lines > 0 && top == 0 ? 1 : top;
    if (lines == 0 || top < 0 || bottom >= w.drawn_rows || count > bottom - first) {
        return false;
    }
    // A region scrolls down only: what scrolls up out of a region goes into the scrollback of
    // some terminals, and a terminal may ignore the alternate screen that would keep it apart.
    const bool by_region = lines < 0 && !s.csr.empty() && s.alternate_screen && !s.ri.empty();
    const bool by_lines = (!s.dl1.empty() || !s.dl.empty()) && (!s.il1.empty() || !s.il.empty());
    if (!by_region && !by_lines) {
        return false;
    }
    // What comes in is blank in the style set (bce), so the normal one.
    change_style(w.styles[NORMAL_ATTRIBUTE]);
    const bool below = bottom < w.size.rows - 1;
    if (by_region) {
        scroll_region_down(top, bottom, count);
    } else if (lines > 0) {
        change_lines(first, count, true);
        if (below) {
            change_lines(bottom - count + 1, count, false); // the lines below come back down
        }
    } else {
        if (below) {
            change_lines(bottom - count + 1, count, true);
        }
        change_lines(top, count, false);
    }
    move_shown_lines(first, bottom, lines);
    w.start_row = -1;
    return true;
}
