// A small model of the terminal the benchmark plays: 80 columns of xterm-256color, 25 rows or
// fewer (`rows`; the cells always hold 25, the rows below `rows` stay blank).
//
// It reads what a program writes (UTF-8 text and the control sequences that ncurses sends for
// xterm-256color) and keeps the characters on the screen, so that a measurement can tell that
// a page is really shown. Rows and columns are 0-based here; colours and modes other than the
// ones that move text are read and dropped. Queries (cursor position, device attributes) get
// the answer a real terminal gives, collected in `replies` for the caller to send back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr int MODEL_ROWS = 25;
constexpr int MODEL_COLS = 80;

enum class ParseState { GROUND, ESCAPE, CHARSET, CSI, STRING, STRING_ESCAPE };

struct ScreenModel {
    std::vector<char32_t> cells = std::vector<char32_t>(MODEL_ROWS * MODEL_COLS, U' ');
    int rows = MODEL_ROWS;
    int row = 0;
    int col = 0;
    bool pending_wrap = false;
    bool autowrap = true;
    int top = 0;
    int bottom = MODEL_ROWS - 1;
    int saved_row = 0;
    int saved_col = 0;
    char32_t last_printed = U' ';
    ParseState state = ParseState::GROUND;
    std::string params;
    char32_t utf8_value = 0;
    int utf8_left = 0;
    std::string replies;
};

// A blank screen of `rows` rows (at most MODEL_ROWS).
ScreenModel make_screen(int rows);

// Feeds bytes the program wrote; the screen and `replies` change accordingly.
void feed_screen(ScreenModel& screen, std::string_view bytes);

// The character in a cell (0-based row and column).
char32_t cell_at(const ScreenModel& screen, int row, int col);

// The text of a row from a column on, as UTF-8, `length` cells long.
std::string row_text(const ScreenModel& screen, int row, int col, int length);
