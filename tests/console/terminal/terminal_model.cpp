// The ANSI terminal model: UTF-8 text, C0 controls, ESC and CSI sequences.
//
// An unknown sequence fails the test that fed it, so that a writer sending something the model
// does not understand cannot pass by luck.
#include "tests/console/terminal/terminal_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Gives the cell that erasing leaves behind: a default cell, which takes the current background
// when the terminal has back_colour_erase. Bold, underline and the other attributes in the current
// look are not carried over.
ModelCell blank(const TerminalModel& model) {
    ModelCell cell;
    if (model.back_colour_erase) {
        cell.look.background = model.look.background;
    }
    return cell;
}

ModelCell& cell_at(TerminalModel& model, int row, int col) {
    return model.cells[static_cast<std::size_t>(row * model.cols + col)];
}

// Looks at glyphs alone, so a screen of coloured spaces still counts as blank.
bool is_blank_screen(const TerminalModel& model) {
    return std::all_of(model.cells.begin(), model.cells.end(),
                       [](const ModelCell& cell) { return cell.glyph == U' '; });
}

// Columns first to last are inclusive, so callers pass cols - 1 for the end of the line. If first
// is greater than last, nothing is erased.
void erase(TerminalModel& model, int row, int first, int last) {
    for (int col = first; col <= last; ++col) {
        cell_at(model, row, col) = blank(model);
    }
}

// Moves lines first to last up by one (down when `up` is false); the line that comes in is
// blank. A line scrolled off any region of the normal screen goes into the scrollback, as
// tmux keeps it.
void scroll(TerminalModel& model, int first, int last, bool up) {
    if (up && !model.alternate_screen) {
        ++model.scrollback_lines;
    }
    // The iterator to the start of a row. Cells are stored row by row, so line(last + 1) is also
    // valid as an end when last is the bottom row of the screen.
    auto line = [&model](int row) { return model.cells.begin() + row * model.cols; };
    if (up) {
        // Source and destination overlap, so the direction of the copy matters: forwards when
        // lines move up, backwards when they move down. The other way round would overwrite lines
        // before they had been moved. With first equal to last nothing is copied and the one line
        // is just erased.
        std::copy(line(first + 1), line(last + 1), line(first));
        erase(model, last, 0, model.cols - 1);
    } else {
        std::copy_backward(line(first), line(last), line(last + 1));
        erase(model, first, 0, model.cols - 1);
    }
}

// Scrolls only when the cursor is exactly on the region's bottom line. Below the region it steps
// down until the last row of the screen and then stays there. The column is left alone; callers
// that wrap set it to 0 themselves.
void line_feed(TerminalModel& model) {
    if (model.row == model.bottom) {
        scroll(model, model.top, model.bottom, true);
    } else if (model.row < model.rows - 1) {
        ++model.row;
    }
}

void reverse_index(TerminalModel& model) {
    if (model.row == model.top) {
        scroll(model, model.top, model.bottom, false);
    } else if (model.row > 0) {
        --model.row;
    }
}

// Writes one glyph at the cursor and advances it. After the last column there are three outcomes:
// with deferred wrapping the cursor stays and the wrap waits for the next glyph, without deferral
// it wraps at once, and without automatic margins it stays and the next glyph overwrites the cell.
void print(TerminalModel& model, char32_t glyph) {
    // The owed wrap has to come first, so that the insertion and the write below act on the new
    // line. As it waits until now, filling the bottom right cell does not scroll the screen by
    // itself.
    if (model.wrap_pending) {
        model.wrap_pending = false;
        model.col = 0;
        line_feed(model);
    }
    if (model.insert_mode) {
        auto begin = model.cells.begin() + model.row * model.cols;
        // Shifts the rest of the line right by one; the glyph in the last column is lost.
        std::copy_backward(begin + model.col, begin + model.cols - 1, begin + model.cols);
    }
    cell_at(model, model.row, model.col) = {glyph, model.look};
    if (model.col < model.cols - 1) {
        ++model.col;
    } else if (model.auto_margins && model.wrap_deferred) {
        model.wrap_pending = true;
    } else if (model.auto_margins) {
        model.col = 0;
        line_feed(model);
    }
}

// Splits at semicolons, with an empty field read as 0: "1;31" gives {1, 31} and ";5" gives {0, 5}.
// Empty text still gives {0}, because the loop runs once when start equals the size, so callers
// may read values[0] without a check.
std::vector<int> parameters(const std::string& text) {
    std::vector<int> values;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        values.push_back(std::atoi(text.substr(start, end - start).c_str()));
        start = end + 1;
    }
    return values;
}

// Applies the values from left to right on top of the current look, so "0;1" resets and then sets
// bold. A sequence without parameters arrives as {0} and is a reset.
void select_graphic_rendition(TerminalModel& model, const std::vector<int>& values) {
    CellLook& look = model.look;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int value = values[i];
        if (value == 0) {
            look = CellLook{};
        } else if (value == 1 || value == 2 || value == 4 || value == 5 || value == 7) {
            (value == 1   ? look.bold
             : value == 2 ? look.dim
             : value == 4 ? look.underline
             : value == 5 ? look.blink
                          : look.reverse) = true;
        } else if (value == 22) {
            // One code ends both bold and dim; there is none here to end just one of them.
            look.bold = look.dim = false;
        } else if (value == 24 || value == 25 || value == 27) {
            (value == 24 ? look.underline : value == 25 ? look.blink : look.reverse) = false;
        } else if (value >= 30 && value <= 37) {
            look.foreground = value - 30;
        } else if (value >= 90 && value <= 97) {
            // The bright colours follow the first eight: 90 becomes 8 and 97 becomes 15.
            look.foreground = value - 90 + 8;
        } else if (value >= 40 && value <= 47) {
            look.background = value - 40;
        } else if (value == 39 || value == 49) {
            (value == 39 ? look.foreground : look.background) = DEFAULT_COLOUR;
        } else if ((value == 38 || value == 48) && i + 2 < values.size() && values[i + 1] == 5) {
            (value == 38 ? look.foreground : look.background) = values[i + 2];
            // Skips the 5 and the colour index, which would otherwise be read as attributes of
            // their own: in "38;5;1" the 5 would turn on blink and the 1 bold.
            i += 2;
        } else if (value != 10) { // 10: the primary font (pcansi)
            ADD_FAILURE() << "SGR " << value << " not modelled";
        }
    }
}

// A private mode (CSI ? n h/l).
void set_private_mode(TerminalModel& model, int mode, bool on) {
    if (mode == 25) {
        model.cursor_visible = on;
    } else if (mode == 7) {
        model.auto_margins = on;
    } else if (mode == 1049 || mode == 47 || mode == 1047) {
        // In the GNU screen variant the flag stays off, so lines scrolled after the switch still
        // count towards the scrollback.
        model.alternate_screen = on && !model.like_gnu_screen;
    } else if (mode != 1 && mode != 12) { // keypad, blinking
        ADD_FAILURE() << "private mode " << mode << " not modelled";
    }
}

void erase_display(TerminalModel& model, int how) {
    // Erasing to the end from the top left corner clears the whole screen, so it is counted like
    // mode 2. The check for a blank screen has to run before any cell is erased; clearing an
    // already blank screen adds nothing to the scrollback.
    const bool from_corner = how == 0 && model.row == 0 && model.col == 0;
    if ((how == 2 || from_corner) && !model.alternate_screen && !is_blank_screen(model)) {
        model.scrollback_lines += model.rows;
    }
    // Mode 2 erases from row 0. Otherwise the cursor's line is erased from its column on, and the
    // loop takes the rows below it.
    const int first_row = how == 2 ? 0 : model.row + 1;
    if (how != 2) {
        erase(model, model.row, model.col, model.cols - 1);
    }
    for (int row = first_row; row < model.rows; ++row) {
        erase(model, row, 0, model.cols - 1);
    }
}

// Inserts (or deletes) n lines at the cursor's line, within the scroll region.
void change_lines(TerminalModel& model, int n, bool insert) {
    // Outside the region the request is ignored altogether, and the column is not reset either.
    if (model.row < model.top || model.row > model.bottom) {
        return;
    }
    // Nothing of it goes into the scrollback, but in GNU screen a line deleted at the region's
    // top, which it takes for a scroll of the region.
    const bool kept = !insert && model.like_gnu_screen && model.row == model.top;
    for (int i = 0; i < n; ++i) {
        const bool was_alternate = model.alternate_screen;
        // scroll() counts a line as kept unless the alternate screen is on, so the flag is raised
        // for the length of the call to stop the count, then restored. When the line is to be
        // kept, the real flag decides.
        model.alternate_screen = was_alternate || !kept;
        scroll(model, model.row, model.bottom, !insert);
        model.alternate_screen = was_alternate;
    }
    model.col = 0;
}

// Carries out one CSI sequence; body is what stands between the bracket and the final byte, so for
// "1;31m" it is "1;31".
void control_sequence(TerminalModel& model, const std::string& body, char final) {
    const bool private_mode = !body.empty() && body[0] == '?';
    const std::vector<int> values = parameters(private_mode ? body.substr(1) : body);
    // A missing or zero count means 1. Cases where 0 has a meaning of its own, such as K, J and m,
    // read values[0] or the whole list instead.
    const int n = std::max(1, values[0]);
    // The finals listed here leave an owed wrap standing, so a colour change between the last
    // column and the next glyph does not lose the line break. Every other final cancels it.
    const bool moves = final != 'm' && final != 'h' && final != 'l' && final != 'q' &&
                       final != '@' && final != 'K';
    if (moves) {
        model.wrap_pending = false;
    }
    switch (final) {
    case 'H':
    case 'f':
        // Positions count from 1 in the sequence and from 0 in the model, so "5;10H" goes to row
        // 4, column 9. Positions beyond the screen are clamped to its edge.
        model.row = std::clamp(n - 1, 0, model.rows - 1);
        model.col =
            std::clamp(std::max(1, values.size() > 1 ? values[1] : 1) - 1, 0, model.cols - 1);
        break;
    case 'A':
        model.row = std::max(0, model.row - n);
        break;
    case 'B':
        model.row = std::min(model.rows - 1, model.row + n);
        break;
    case 'C':
        model.col = std::min(model.cols - 1, model.col + n);
        break;
    case 'D':
        model.col = std::max(0, model.col - n);
        break;
    case 'K':
        erase(model, model.row, values[0] == 0 ? model.col : 0, model.cols - 1);
        break;
    case 'J':
        erase_display(model, values[0]);
        break;
    case 'L':
        change_lines(model, n, true);
        break;
    case 'M':
        change_lines(model, n, false);
        break;
    case 'S':
        for (int i = 0; i < n; ++i) {
            scroll(model, model.top, model.bottom, true);
        }
        break;
    case 'T':
        for (int i = 0; i < n; ++i) {
            scroll(model, model.top, model.bottom, false);
        }
        break;
    case '@': {
        // Opens n blanks at the cursor by shifting the line right one cell at a time; the cursor
        // does not move.
        auto begin = model.cells.begin() + model.row * model.cols;
        for (int i = 0; i < n; ++i) {
            std::copy_backward(begin + model.col, begin + model.cols - 1, begin + model.cols);
            cell_at(model, model.row, model.col) = blank(model);
        }
        break;
    }
    case 'r':
        // "3;10r" gives rows 2 to 9, both inclusive; without parameters the region is the whole
        // screen again. Either way the cursor goes to the top left corner.
        model.top = std::max(1, values[0]) - 1;
        model.bottom = (values.size() > 1 && values[1] > 0 ? values[1] : model.rows) - 1;
        model.row = 0;
        model.col = 0;
        break;
    case 'm':
        select_graphic_rendition(model, values);
        break;
    case 'h':
    case 'l':
        if (private_mode) {
            set_private_mode(model, values[0], final == 'h');
        } else if (values[0] == 4) {
            model.insert_mode = final == 'h';
        } else if (values[0] != 34) { // the cursor's visibility (screen)

            ADD_FAILURE() << "mode " << values[0] << " not modelled";
        }
        break;
    case 'q': // the cursor's shape
    case 't': // the window's title stack
    case 'c': // the cursor's size (linux)
        break;
    default:
        ADD_FAILURE() << "CSI " << body << final << " not modelled";
    }
}

// An escape sequence that is complete in `pending`; false while more bytes are needed.
bool escape_sequence(TerminalModel& model, const std::string& pending) {
    if (pending.size() < 2) {
        return false;
    }
    const char second = pending[1];
    if (second == '[') {
        const char last = pending.back();
        // The size has to be checked because the opening bracket itself lies within the range of
        // final bytes; without that, ESC and a bracket would pass for a complete sequence.
        if (pending.size() < 3 || !(last >= 0x40 && last <= 0x7e)) {
            return false;
        }
        control_sequence(model, pending.substr(2, pending.size() - 3), last);
        return true;
    }
    if (second == '(' || second == ')') { // a character set, which the frames never use
        return pending.size() >= 3;
    }
    model.wrap_pending = false;
    if (second == '7') {
        model.saved_row = model.row;
        model.saved_col = model.col;
    } else if (second == '8') {
        model.row = model.saved_row;
        model.col = model.saved_col;
    } else if (second == 'D') {
        line_feed(model);
    } else if (second == 'M') {
        reverse_index(model);
    } else if (second != '=' && second != '>') {
        ADD_FAILURE() << "ESC " << second << " not modelled";
    }
    return true;
}

void control(TerminalModel& model, char byte) {
    switch (byte) {
    case '\r':
        model.col = 0;
        model.wrap_pending = false;
        break;
    case '\n':
        // Cancels the owed wrap, so a newline after a full line moves down one row and not two.
        // The column stays as it is.
        model.wrap_pending = false;
        line_feed(model);
        break;
    case '\b':
        model.wrap_pending = false;
        model.col = std::max(0, model.col - 1);
        break;
    case '\f': // sun's clear
        erase_display(model, 2);
        model.row = model.col = 0;
        break;
    case '\a':
    case '\x0e': // the character sets: shift out and in
    case '\x0f':
        break;
    default:
        ADD_FAILURE() << "control " << static_cast<int>(byte) << " not modelled";
    }
}

} // namespace

TerminalModel make_model(int rows, int cols, bool auto_margins, bool wrap_deferred,
                         bool back_colour_erase) {
    TerminalModel model;
    model.rows = rows;
    model.cols = cols;
    model.auto_margins = auto_margins;
    model.wrap_deferred = wrap_deferred;
    model.back_colour_erase = back_colour_erase;
    // The scroll region's bottom is inclusive, hence rows - 1 below.
    model.cells.assign(static_cast<std::size_t>(rows * cols), ModelCell{});
    model.bottom = rows - 1;
    return model;
}

// Takes output in pieces of any size: an unfinished escape sequence or UTF-8 character is kept in
// the model and continued by the next call.
void feed(TerminalModel& model, std::string_view bytes) {
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        // An open sequence takes every byte, control bytes included, until escape_sequence()
        // reports it complete. pending is cleared only afterwards, since that function reads it by
        // reference.
        if (!model.pending.empty()) {
            model.pending.push_back(byte);
            if (escape_sequence(model, model.pending)) {
                model.pending.clear();
            }
        } else if (byte == '\x1b') {
            model.pending.push_back(byte);
        } else if (value < 0x20) {
            control(model, byte);
        } else if (model.continuation > 0) {
            // Each continuation byte adds six bits. For E2 94 80 the point goes from 0x2 to 0x94
            // to 0x2500, and is printed when the count reaches 0.
            model.point = model.point << 6 | (value & 0x3f);
            if (--model.continuation == 0) {
                print(model, model.point);
            }
        } else if (value >= 0xe0) {
            model.point = value & 0x0f;
            model.continuation = 2;
        } else if (value >= 0xc0) {
            model.point = value & 0x1f;
            model.continuation = 1;
        } else {
            print(model, value);
        }
    }
}

const ModelCell& model_cell(const TerminalModel& model, int row, int col) {
    return model.cells[static_cast<std::size_t>(row * model.cols + col)];
}
