// The presenter: the console's cell memory shown on the terminal, in frames of its own making.
//
// The terminal shows a window onto the 80 x 25 screen (all of it when the terminal is large
// enough; view_window.h says which part otherwise): screen cell (r, c) goes to terminal line
// r - top, column c - left, both from 0. The information line stands under the page on 26
// lines or more and takes the last line below 25 (view_window.h), as wide as the terminal (as far
// as the writer keeps cells). The value panel stands right of the page or under it where there is
// room (value_panel.h). Every frame puts all cells of the window, the line and the panel; the
// writer (frame.h), which knows what the terminal shows, sends only those that differ, the colour
// changes and cursor moves between them and the cursor's state, in one write. A window moved by a
// few rows is scrolled. Below the minimum size a notice is shown (size_notice.h).
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>

#include "console/size_notice.h"
#include "console/terminal/frame.h"
#include "console/terminal/terminal_internal.h"
#include "console/terminal_seam.h"
#include "console/value_panel.h"
#include "console/view_window.h"
#include "system/failure.h"

namespace {

struct Presenter {
    bool active = false;
    ViewWindow window;
    bool too_small = false;
    bool redraw_all = true; // the next frame starts by clearing the terminal
    int bells = 0;          // bells already rung
    PanelPlace panel;       // where the last frame drew the value panel
    // The panel's picture last made, and what it was made of.
    PanelPicture picture;
    PanelPlace picture_place;
    ValuePanel picture_panel;
    // The entry's lines and columns, for a terminal that cannot tell its size.
    TerminalSize entry_size;
};

Presenter presenter;

// The terminal's rows as the window and the information line share them now.
[[gnu::hot]] TerminalLayout current_layout(const ConsoleState& state) {
    return terminal_layout(terminal_size().rows, state.information_parts > 0,
                           state.information_asking || state.line_is_answer);
}

[[gnu::hot]] int view_rows(const ConsoleState& state) {
    return std::min(current_layout(state).window_rows, SCREEN_ROWS);
}

[[gnu::hot]] int view_cols() {
    return std::min(terminal_size().cols, SCREEN_COLS);
}

// The columns of the information line: the terminal's width, as far as the writer keeps cells.
[[gnu::hot]] int line_cols() {
    return std::min(terminal_size().cols, DRAWN_COLS);
}

// The columns the information line on terminal row line_row fills: the line's, less the
// terminal's last cell where that cannot be written (writing it would scroll the terminal).
[[gnu::hot]] int information_cols(int line_row) {
    const TerminalSize size = terminal_size();
    const bool has_last_cell = line_row == size.rows - 1 && line_cols() == size.cols;
    return has_last_cell && !can_draw_last_cell() ? line_cols() - 1 : line_cols();
}

// The column the visible cursor shows on: the pending wrap (column 81) keeps it on column 80,
// as the PC shows it.
int visible_cursor_col(const ConsoleState& state) {
    return std::min(state.cursor_col, SCREEN_COLS);
}

// The length of the next character of the host's text in the locale's encoding, and the
// character: "?" for one the locale cannot show in one column (a control, a wide or a combining
// one), and for each byte that begins no character.
std::size_t next_host_character(std::string_view text, wchar_t& character) {
    // A printable ASCII character is itself in every locale's encoding: the common case needs
    // none of the locale's tables.
    if (text[0] >= ' ' && text[0] <= '~') {
        character = static_cast<wchar_t>(text[0]);
        return 1;
    }
    std::mbstate_t decoding = {};
    const std::size_t length = std::mbrtowc(&character, text.data(), text.size(), &decoding);
    if (length == 0 || length > text.size()) {
        character = L'?';
        return 1;
    }
    if (std::iswprint(static_cast<wint_t>(character)) == 0 || wcwidth(character) != 1) {
        character = L'?';
    }
    return length;
}

// Sends the information line, fitted to its columns and padded with blanks: code page 437, but
// for the file name, which is the host's text and goes in the locale's encoding, a character a
// column.
void put_information_line(const ConsoleState& state) {
    const int line_row = current_layout(state).line_row;
    if (line_row < 0) {
        return;
    }
    const FittedLine line = fitted_information_line(state, information_cols(line_row));
    const std::string_view text = line.text;
    const int style_index = state.information_parts == 0 ? NORMAL_ATTRIBUTE : INFORMATION_STYLE;
    const int cols = line_cols();
    // The code page's text before the name goes as one run of cells, as do the blanks after
    // the text.
    const std::string_view codes = text.substr(0, std::min(line.name_begin, text.size()))
                                       .substr(0, static_cast<std::size_t>(cols));
    put_text_cells(line_row, 0, codes, style_index);
    std::size_t at = codes.size();
    int col = static_cast<int>(codes.size());
    for (; col < cols && at < text.size(); ++col) {
        wchar_t character = 0;
        const std::size_t length = next_host_character(text.substr(at), character);
        if (character < 0x80) {
            put_cell(line_row, col, static_cast<std::uint8_t>(character), style_index);
        } else {
            put_host_cell(line_row, col, text.substr(at, length), static_cast<char32_t>(character),
                          style_index);
        }
        at += length;
    }
    static constexpr std::array<char, DRAWN_COLS> BLANKS = [] {
        std::array<char, DRAWN_COLS> blanks{};
        blanks.fill(' ');
        return blanks;
    }();
    put_text_cells(line_row, col,
                   std::string_view(BLANKS.data(), static_cast<std::size_t>(cols - col)),
                   style_index);
}

// Finds where the value panel goes now and makes its picture, in the information line's style
// with the cursor's byte in the normal one; the cells of a panel drawn before elsewhere, or no
// longer shown, become blanks. The picture is made again only when what it shows changed.
void prepare_value_panel(const ConsoleState& state) {
    const TerminalSize size = terminal_size();
    const PanelPlace place = state.value_panel.shown
                                 ? panel_place(size.rows, size.cols, current_layout(state))
                                 : PanelPlace{};
    Presenter& view = presenter;
    if (place != view.panel) {
        const std::string blanks(static_cast<std::size_t>(view.panel.cols), ' ');
        for (int row = 0; row < view.panel.rows; ++row) {
            put_text_cells(view.panel.top + row, view.panel.left, blanks, NORMAL_ATTRIBUTE);
        }
        view.panel = place;
    }
    if (place != view.picture_place || !(state.value_panel == view.picture_panel)) {
        view.picture = panel_picture(state.value_panel, place);
        view.picture_place = place;
        view.picture_panel = state.value_panel;
    }
}

// Sends the value panel's part of terminal row `row`, if it has one; a question over the last row
// covers the panel's part of it too.
void put_panel_row(int row, int line_row) {
    const PanelPlace& place = presenter.panel;
    const PanelPicture& picture = presenter.picture;
    const int index = row - place.top;
    if (index < 0 || index >= place.rows || row == line_row) {
        return;
    }
    const std::string_view text = picture.row(index);
    if (index != picture.mark_row) {
        put_text_cells(row, place.left, text, INFORMATION_STYLE);
        return;
    }
    const auto mark = static_cast<std::size_t>(picture.mark_col);
    put_text_cells(row, place.left, text.substr(0, mark), INFORMATION_STYLE);
    put_text_cells(row, place.left + picture.mark_col, text.substr(mark, 2), NORMAL_ATTRIBUTE);
    put_text_cells(row, place.left + picture.mark_col + 2, text.substr(mark + 2),
                   INFORMATION_STYLE);
}

// Sends the cells of the window that the terminal does not show yet; a row that the
// information line covers is left to it.
void put_window(const ConsoleState& state) {
    const ViewWindow& window = presenter.window;
    const int line_row = current_layout(state).line_row;
    const int rows = view_rows(state);
    const int cols = view_cols();
    for (int row = 0; row < rows; ++row) {
        if (row == line_row) {
            continue;
        }
        put_cells(row,
                  &state.cells[static_cast<std::size_t>((window.top - 1 + row) * SCREEN_COLS +
                                                        window.left - 1)],
                  cols);
    }
}

// Sends the panel's rows after the page's, so that the page's style changes once to the
// panel's and not on every row.
void put_value_panel(const ConsoleState& state) {
    const int line_row = current_layout(state).line_row;
    const PanelPlace& place = presenter.panel;
    for (int row = place.top; row < place.top + place.rows; ++row) {
        put_panel_row(row, line_row);
    }
}

// Shows, hides, shapes and places the terminal's cursor on the visible cursor; a visible cursor
// outside the window cannot be shown. A terminal that cannot hide its cursor gets it on the
// editor's cursor (the focus), where the next byte goes, else on the visible cursor's cell. A
// question on the information line has the cursor where its answer goes.
void put_terminal_cursor(const ConsoleState& state) {
    const ViewWindow& window = presenter.window;
    const TerminalLayout layout = current_layout(state);
    if (state.information_asking && layout.line_row >= 0) {
        const int cols = information_cols(layout.line_row);
        const int answer_col = fitted_information_line(state, cols).cursor;
        put_cursor(layout.line_row, std::min(answer_col, cols - 1), CursorLook::UNDERLINE);
        return;
    }
    const int row = state.cursor_row - window.top;
    const int col = visible_cursor_col(state) - window.left;
    const bool in_view = row >= 0 && row < view_rows(state) && row != layout.line_row && col >= 0 &&
                         col < view_cols();
    if (state.cursor_visible && in_view) {
        put_cursor(row, col,
                   state.cursor_shape == CursorShape::HALF_BLOCK ? CursorLook::BLOCK
                                                                 : CursorLook::UNDERLINE);
        return;
    }
    const int park_row = (state.focus_row > 0 ? state.focus_row : state.cursor_row) - window.top;
    const int park_col =
        (state.focus_row > 0 ? state.focus_col : visible_cursor_col(state)) - window.left;
    put_cursor(std::clamp(park_row, 0, view_rows(state) - 1),
               std::clamp(park_col, 0, view_cols() - 1), CursorLook::HIDDEN);
}

// The notice in the lines that fit the terminal (size_notice.h), from its top left corner.
void put_size_notice() {
    const TerminalSize size = terminal_size();
    int row = 0;
    for (const std::string& line : size_notice_lines(size.rows, size.cols)) {
        put_text(row++, 0, line);
    }
    put_cursor(-1, -1, CursorLook::HIDDEN);
}

// Moves the window so that it keeps the focus cell in view: the editor's cursor while editing,
// else the visible cursor. A window moved by fewer rows than it shows scrolls them along;
// any other move sends everything again.
void keep_focus_in_view(const ConsoleState& state) {
    Presenter& view = presenter;
    int row = state.cursor_row;
    int col = visible_cursor_col(state);
    if (state.focus_row > 0) {
        row = state.focus_row;
        col = state.focus_col;
    }
    const ViewWindow window = follow_focus(view.window, view_rows(state), view_cols(), row, col);
    if (window == view.window) {
        return;
    }
    const ViewWindow before = view.window;
    view.window = window;
    if (!view.redraw_all && window.left == before.left) {
        view.redraw_all = !scroll_lines(0, view_rows(state) - 1, window.top - before.top);
    } else {
        view.redraw_all = true;
    }
}

// Takes the terminal's size; the next frame sends everything again.
void measure_terminal() {
    struct winsize size = {};
    TerminalSize measured;
    if (ioctl(terminal_state().tty_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
        measured = {size.ws_row, size.ws_col};
    } else {
        measured = presenter.entry_size;
    }
    set_terminal_size(measured);
    presenter.too_small = is_too_small_for_view(measured.rows, measured.cols);
    presenter.redraw_all = true;
    presenter.panel = {}; // the clear takes it away
}

} // namespace

void start_presenter(bool utf8) {
    start_frames(utf8);
    presenter.entry_size = {std::max(1, terminfo_number("lines")),
                            std::max(1, terminfo_number("cols"))};
    presenter.active = true;
    measure_terminal();
}

// A resize is no key: at exactly 25 rows the page's last row shows after it, not an answer.
void present_after_resize() {
    if (presenter.active) {
        withdraw_information_answer();
        measure_terminal();
        terminal_present(console());
    }
}

void present_after_continue() {
    forget_terminal_state();
    present_after_resize();
}

[[gnu::hot]] bool presenter_shows_notice() {
    return presenter.active && presenter.too_small;
}

void ring_bell_now(int times) {
    if (!presenter.active || times <= 0) {
        return;
    }
    begin_frame();
    for (int i = 0; i < times; ++i) {
        ring_bell();
    }
    write_fully(terminal_state().tty_fd, frame_bytes());
}

// Where the terminal has neither a row for the line nor room for the panel, there is nothing
// of them to make.
[[gnu::hot]] bool terminal_shows_information() {
    if (!presenter.active || presenter.too_small) {
        return presenter.active;
    }
    const TerminalSize size = terminal_size();
    const TerminalLayout layout = terminal_layout(size.rows, true, false);
    return layout.line_row >= 0 ||
           panel_place(size.rows, size.cols, layout).side != PanelSide::NONE;
}

[[gnu::hot]] void terminal_present(const ConsoleState& state) {
    Presenter& view = presenter;
    if (!view.active) {
        return;
    }
    if (state.information_source != nullptr && terminal_shows_information()) {
        make_deferred_information_line();
    }
    begin_frame();
    if (!view.too_small) {
        keep_focus_in_view(state);
    }
    if (view.redraw_all) {
        clear_terminal();
        view.redraw_all = false;
        if (view.too_small) {
            put_size_notice();
        }
    }
    if (!view.too_small) {
        put_information_line(state);
        prepare_value_panel(state);
        put_window(state);
        put_value_panel(state);
        put_terminal_cursor(state);
    }
    if (state.bells != view.bells) {
        ring_bell();
        view.bells = state.bells;
    }
    write_fully(terminal_state().tty_fd, frame_bytes());
}

// Leaves the terminal as it was found: normal cursor, plain style, keypad strings off, the
// screen cleared and the normal screen back, the modes found.
void terminal_restore() {
    if (!presenter.active) {
        return;
    }
    presenter.active = false;
    give_terminal_back();
    emergency_terminal_restore = nullptr; // the terminal is given back already
}
