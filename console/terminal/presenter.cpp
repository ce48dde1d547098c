// The presenter: the console's cell memory shown on the terminal, in frames of its own making.
//
// The terminal shows a window onto the 80 x 25 screen (all of it when the terminal is large
// enough; view_window.h says which part otherwise): screen cell (r, c) goes to terminal line
// r - top, column c - left, both from 0. A terminal of 26 lines or more shows the information
// line under the page. A copy of what the terminal shows decides which cells are sent; a frame
// (frame.h) is the changed cells, the colour changes and cursor moves between them and the
// cursor's state, in one write. Below the minimum size a one-line notice is shown.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "console/host.h"
#include "console/terminal/frame.h"
#include "console/terminal/terminal_internal.h"
#include "console/view_window.h"
#include "system/failure.h"

namespace {

constexpr std::string_view SIZE_NOTICE = "quorvel needs a terminal of at least 20 x 3";
constexpr int CURSOR_UNDERLINE = 3; // DECSCUSR: blinking underline, as the PC's cursor
constexpr int CURSOR_BLOCK = 1;     // DECSCUSR: blinking block
constexpr std::uint32_t UNKNOWN_CELL = 0xffffffff;

struct Presenter {
    bool active = false;
    ViewWindow window;
    bool too_small = false;
    bool redraw_all = true; // the next frame starts by clearing the terminal
    // What the terminal shows: code | style << 8 per cell of the window, the information line
    // as one more row, UNKNOWN_CELL where it is not known.
    std::array<std::uint32_t, (SCREEN_ROWS + 1)* SCREEN_COLS> shown = {};
    int bells = 0;         // bells already rung
    int cursor_mode = -1;  // 0 hidden, 1 normal, 2 very visible; -1 not known
    int cursor_shape = -1; // the DECSCUSR shape last sent
};

Presenter presenter;

std::uint32_t packed(std::uint8_t code, int style_index) {
    return static_cast<std::uint32_t>(code) | static_cast<std::uint32_t>(style_index) << 8;
}

int view_rows() {
    return std::min(frame_writer().rows, SCREEN_ROWS);
}

int view_cols() {
    return std::min(frame_writer().cols, SCREEN_COLS);
}

// Sends the cells of the window that differ from what the terminal shows.
void put_changed_cells(const ConsoleState& state) {
    Presenter& p = presenter;
    const int rows = view_rows();
    const int cols = view_cols();
    for (int row = 0; row < rows; ++row) {
        const ScreenCell* cells = &state.cells[static_cast<std::size_t>(
            (p.window.top - 1 + row) * SCREEN_COLS + p.window.left - 1)];
        std::uint32_t* shown = &p.shown[static_cast<std::size_t>(row * SCREEN_COLS)];
        for (int col = 0; col < cols; ++col) {
            const std::uint32_t wanted = packed(cells[col].code, cells[col].attribute);
            if (shown[col] != wanted) {
                const ScreenCell& left = cells[col > 0 ? col - 1 : col];
                put_cell(row, col, cells[col].code, cells[col].attribute, left.code,
                         left.attribute);
                shown[col] = wanted;
            }
        }
    }
}

// Sends what changed on the information line, the line under the page, padded with blanks.
void put_information_line(const ConsoleState& state) {
    Presenter& p = presenter;
    if (frame_writer().rows < INFORMATION_LINE_ROWS) {
        return;
    }
    const std::string_view text(state.information_line.data(),
                                static_cast<std::size_t>(state.information_length));
    std::uint32_t* shown = &p.shown[static_cast<std::size_t>(SCREEN_ROWS * SCREEN_COLS)];
    const int style_index = text.empty() ? NORMAL_ATTRIBUTE : INFORMATION_STYLE;
    for (int col = 0; col < view_cols(); ++col) {
        const auto index = static_cast<std::size_t>(col);
        const auto code = static_cast<std::uint8_t>(index < text.size() ? text[index] : ' ');
        const std::uint32_t wanted = packed(code, style_index);
        if (shown[col] != wanted) {
            // The cell to its left is a blank or text in the same style.
            const std::size_t left = col > 0 ? index - 1 : index;
            put_cell(SCREEN_ROWS, col, code, style_index,
                     static_cast<std::uint8_t>(left < text.size() ? text[left] : ' '), style_index);
            shown[col] = wanted;
        }
    }
}

// Shows, hides, shapes and places the terminal's cursor on the visible cursor; a visible cursor
// outside the window cannot be shown.
void put_cursor(const ConsoleState& state) {
    Presenter& p = presenter;
    const Strings& s = frame_writer().strings;
    // The pending wrap (column 81) keeps the cursor on column 80, as the PC shows it.
    const int row = state.cursor_row - p.window.top;
    const int col = std::min(state.cursor_col, SCREEN_COLS) - p.window.left;
    const bool in_view = row >= 0 && row < view_rows() && col >= 0 && col < view_cols();
    const bool shown = state.cursor_visible && in_view;
    const bool block = state.cursor_shape == CursorShape::HALF_BLOCK;
    if (shown && !s.shape.empty()) {
        const int shape = block ? CURSOR_BLOCK : CURSOR_UNDERLINE;
        if (shape != p.cursor_shape) {
            add(terminfo_parameterised(s.shape, shape, 0));
            p.cursor_shape = shape;
        }
    }
    int mode = 0;
    if (shown) {
        mode = block && s.shape.empty() && !s.cvvis.empty() ? 2 : 1;
    }
    if (mode != p.cursor_mode) {
        add(mode == 0 ? s.civis : mode == 1 ? s.cnorm : s.cvvis);
        p.cursor_mode = mode;
    }
    if (shown) {
        return_to(row, col);
    }
}

// Starts a frame on a cleared terminal: the terminal may have moved or dropped what it showed.
// Where clearing fills with the background set (or there are no colours), the cleared cells
// are known blanks; elsewhere every cell is sent.
void start_from_cleared_terminal() {
    Presenter& p = presenter;
    const bool blanks_known = clear_terminal();
    std::fill(p.shown.begin(), p.shown.end(),
              blanks_known ? packed(' ', NORMAL_ATTRIBUTE) : UNKNOWN_CELL);
    p.redraw_all = false;
}

// The notice, cut to the terminal's width less one column, so that it never wraps.
void put_size_notice() {
    Presenter& p = presenter;
    FrameWriter& writer = frame_writer();
    move_to(0, 0);
    add(SIZE_NOTICE.substr(0, static_cast<std::size_t>(std::max(0, writer.cols - 1))));
    writer.at_row = -1;
    if (p.cursor_mode != 0) {
        add(writer.strings.civis);
        p.cursor_mode = 0;
    }
}

// The cell that the window keeps in view.
void follow(const ConsoleState& state) {
    Presenter& p = presenter;
    int row = state.cursor_row;
    int col = std::min(state.cursor_col, SCREEN_COLS);
    if (state.focus_row > 0) {
        row = state.focus_row;
        col = state.focus_col;
    }
    const FrameWriter& writer = frame_writer();
    const ViewWindow window = follow_focus(p.window, writer.rows, writer.cols, row, col);
    if (window != p.window) {
        p.window = window;
        p.redraw_all = true;
    }
}

// Takes the terminal's size; the next frame sends everything again.
void measure_terminal() {
    struct winsize size = {};
    Presenter& p = presenter;
    FrameWriter& writer = frame_writer();
    if (ioctl(terminal_state().tty_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
        writer.rows = size.ws_row;
        writer.cols = size.ws_col;
    } else {
        writer.rows = std::max(1, terminfo_number("lines"));
        writer.cols = std::max(1, terminfo_number("cols"));
    }
    p.too_small = is_too_small_for_view(writer.rows, writer.cols);
    p.redraw_all = true;
}

} // namespace

void start_presenter(bool utf8) {
    start_frames(utf8);
    presenter.active = true;
    measure_terminal();
}

void present_after_resize() {
    if (presenter.active) {
        measure_terminal();
        host_present(console());
    }
}

void present_after_continue() {
    presenter.cursor_mode = -1;
    presenter.cursor_shape = -1;
    present_after_resize();
}

bool presenter_shows_notice() {
    return presenter.active && presenter.too_small;
}

void ring_bell_now(int times) {
    if (!presenter.active || times <= 0) {
        return;
    }
    const std::string& bel = frame_writer().strings.bel;
    std::string bells;
    bells.reserve(bel.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) {
        bells += bel;
    }
    write_fully(terminal_state().tty_fd, bells);
}

void host_present(const ConsoleState& state) {
    Presenter& p = presenter;
    if (!p.active) {
        return;
    }
    begin_frame();
    if (!p.too_small) {
        follow(state);
    }
    if (p.redraw_all) {
        start_from_cleared_terminal();
        if (p.too_small) {
            put_size_notice();
        }
    }
    if (!p.too_small) {
        put_information_line(state);
        put_changed_cells(state);
        put_cursor(state);
    }
    if (state.bells != p.bells) {
        add(frame_writer().strings.bel);
        p.bells = state.bells;
    }
    write_fully(terminal_state().tty_fd, frame_writer().frame);
}

// Leaves the terminal as it was found: normal cursor, plain style, keypad strings off, the
// screen cleared and the normal screen back, the modes found.
void host_restore_terminal() {
    if (!presenter.active) {
        return;
    }
    presenter.active = false;
    give_terminal_back();
    emergency_terminal_restore = nullptr; // the terminal is given back already
}
