// The frame writer on real terminfo entries, its frames read by the ANSI terminal model.
//
// Each case loads an entry, writes frames of a page through the writer's interface, as the
// presenter does, and checks every cell the model shows: the glyph, the colours (black, not
// the terminal's default background) or on a terminal without colours the markers' modes, that
// nothing scrolled and nothing went into the scrollback. The entries are chosen for their
// margins (with and without a deferred wrap), sgr0, bold, underline, civis, bce and the
// alternate screen.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>
#include <tuple>

#include "console/terminal/frame.h"
#include "console/terminal/terminal_internal.h"
#include "tests/console/terminal/terminal_model.h"

namespace {

// The codes the test pages use, and the glyph each shows.
struct GlyphCase {
    std::uint8_t code;
    char32_t glyph;
};
constexpr GlyphCase GLYPHS[] = {{'A', U'A'},       {'0', U'0'}, {1, U'\u263A'},
                                {0xB0, U'\u2591'}, {' ', U' '}, {'z', U'z'}};

// A screen of 25 rows whose cells vary with the row, the column and `seed`: text in attribute
// 7, the markers (a "0" in attributes 1 and 2) and blanks, ending in a marker and a letter in
// the last two cells.
std::vector<ScreenCell> test_screen(int seed) {
    std::vector<ScreenCell> cells(SCREEN_CELLS);
    for (int index = 0; index < SCREEN_CELLS; ++index) {
        const int value = index * 7 + seed * 13 + index / SCREEN_COLS;
        const GlyphCase& glyph = GLYPHS[static_cast<std::size_t>(value % 6)];
        const int kind = value % 5;
        cells[static_cast<std::size_t>(index)] = kind == 3 ? ScreenCell{'0', 1}
                                                 : kind == 4
                                                     ? ScreenCell{'0', 2}
                                                     : ScreenCell{glyph.code, NORMAL_ATTRIBUTE};
    }
    cells[SCREEN_CELLS - 2] = {'0', 1};
    cells[SCREEN_CELLS - 1] = {'z', NORMAL_ATTRIBUTE};
    return cells;
}

char32_t glyph_of(std::uint8_t code) {
    for (const GlyphCase& glyph : GLYPHS) {
        if (glyph.code == code) {
            return glyph.glyph;
        }
    }
    return U'?';
}

// The writer and a model for a terminfo entry, with the entry's start-up strings fed.
struct Terminal {
    TerminalModel model;
    std::string name;
};

// The model is like GNU screen (terminal_model.h) where `like_gnu_screen` says so.
Terminal start(const std::string& name, int rows, int cols, bool like_gnu_screen = false) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    EXPECT_EQ(load_terminal_entry(name, fd), "") << name;
    close(fd);
    start_frames(true);
    set_terminal_size({rows, cols});
    Terminal terminal{
        make_model(rows, cols, terminfo_flag("am"), terminfo_flag("xenl"), terminfo_flag("bce")),
        name};
    terminal.model.like_gnu_screen = like_gnu_screen;
    feed(terminal.model, terminfo_string("smcup"));
    return terminal;
}

// Sends screen rows from `top` (from 0) onto the terminal's first `rows` lines in one frame.
std::string present(Terminal& terminal, const std::vector<ScreenCell>& cells, int top, int rows,
                    bool clear) {
    begin_frame();
    if (clear) {
        clear_terminal();
    }
    for (int row = 0; row < rows; ++row) {
        put_cells(row, &cells[static_cast<std::size_t>((top + row) * SCREEN_COLS)], SCREEN_COLS);
    }
    put_cursor(0, 0, CursorLook::UNDERLINE);
    std::string bytes(frame_bytes());
    feed(terminal.model, bytes);
    return bytes;
}

// Whether the entry can draw its last cell without scrolling.
bool draws_last_cell() {
    const bool scrolls = terminfo_flag("am") && !terminfo_flag("xenl");
    const bool can_insert = !terminfo_string("ich1").empty() || !terminfo_string("ich").empty() ||
                            !terminfo_string("smir").empty();
    return !scrolls || !terminfo_string("rmam").empty() || can_insert;
}

// The look of each attribute the page uses: exact colours where the entry has them, else the
// normal cells plain and the two markers in modes of their own (one shared mode at worst).
void expect_looks(const Terminal& terminal, const CellLook& normal, const CellLook& zero,
                  const CellLook& ff) {
    const bool colours = terminfo_number("colors") >= 8;
    if (colours) {
        EXPECT_EQ(normal, (CellLook{7, 0})) << terminal.name;
        EXPECT_EQ(zero, (CellLook{4, 0})) << terminal.name;
        EXPECT_EQ(ff, (CellLook{2, 0})) << terminal.name;
        return;
    }
    EXPECT_EQ(normal, CellLook{}) << terminal.name;
    EXPECT_NE(zero, CellLook{}) << terminal.name;
    EXPECT_NE(ff, CellLook{}) << terminal.name;
    const bool one_mode = terminal.name == "sun";
    EXPECT_EQ(zero == ff, one_mode) << terminal.name;
}

// Checks that the model shows screen rows from `top` on its first `rows` lines.
void expect_shown(const Terminal& terminal, const std::vector<ScreenCell>& cells, int top, int rows,
                  const std::string& when) {
    const TerminalModel& model = terminal.model;
    CellLook looks[3];
    bool seen[3] = {};
    const bool colours = terminfo_number("colors") >= 8;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < SCREEN_COLS; ++col) {
            const ScreenCell& cell =
                cells[static_cast<std::size_t>((top + row) * SCREEN_COLS + col)];
            const ModelCell& shown = model_cell(model, row, col);
            const bool last = row == model.rows - 1 && col == model.cols - 1;
            if (last && !draws_last_cell()) {
                continue;
            }
            ASSERT_EQ(shown.glyph, glyph_of(cell.code))
                << terminal.name << " " << when << " at " << row << ", " << col;
            const int kind = cell.attribute == NORMAL_ATTRIBUTE ? 0 : cell.attribute;
            if (cell.code == ' ') {
                // A blank shows its background and reverse video, not its foreground.
                ASSERT_EQ(shown.look.background, colours ? 0 : DEFAULT_COLOUR)
                    << terminal.name << " " << when << " at " << row << ", " << col;
                ASSERT_EQ(shown.look.reverse, false)
                    << terminal.name << " " << when << " at " << row << ", " << col;
                continue;
            }
            if (!seen[kind]) {
                looks[kind] = shown.look;
                seen[kind] = true;
            }
            ASSERT_EQ(shown.look, looks[kind])
                << terminal.name << " " << when << " at " << row << ", " << col;
        }
    }
    expect_looks(terminal, looks[0], looks[1], looks[2]);
    EXPECT_EQ(model.scrollback_lines, 0) << terminal.name << " " << when;
}

class FrameOnEntry : public testing::TestWithParam<const char*> {};

// Whole pages, changed pages and redrawn pages come out cell for cell on a terminal of 80 x 25,
// the last cell too where the entry can draw it without scrolling; the end leaves the style
// plain and the screen empty, with nothing in the scrollback.
TEST_P(FrameOnEntry, ShowsEveryCellWithoutScrolling) {
    Terminal terminal = start(GetParam(), SCREEN_ROWS, SCREEN_COLS);
    const std::vector<ScreenCell> first = test_screen(1);
    const std::vector<ScreenCell> second = test_screen(2);
    present(terminal, first, 0, SCREEN_ROWS, true);
    expect_shown(terminal, first, 0, SCREEN_ROWS, "first page");
    present(terminal, second, 0, SCREEN_ROWS, false);
    expect_shown(terminal, second, 0, SCREEN_ROWS, "changed page");
    present(terminal, first, 0, SCREEN_ROWS, true);
    expect_shown(terminal, first, 0, SCREEN_ROWS, "redrawn page");
    if (!draws_last_cell()) {
        EXPECT_EQ(model_cell(terminal.model, SCREEN_ROWS - 1, SCREEN_COLS - 1).glyph, U' ');
    }

    feed(terminal.model, plain_style_bytes());
    feed(terminal.model, final_clear_bytes());
    EXPECT_EQ(terminal.model.look, CellLook{}) << terminal.name;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int col = 0; col < SCREEN_COLS; ++col) {
            ASSERT_EQ(model_cell(terminal.model, row, col).glyph, U' ') << terminal.name;
        }
    }
    EXPECT_EQ(terminal.model.scrollback_lines, 0) << terminal.name;
}

// A page drawn again with one cell changed, in its own attribute or a marker's, wherever it stands
// in the row (cells are compared several at a time), or with a changed row but for one cell of
// it: each comes out cell for cell. Rows further down change each time too, so that no frame
// is small enough to return to its start with sc and rc.
TEST_P(FrameOnEntry, ShowsOneChangedOrOneKeptCellAnywhereInARow) {
    Terminal terminal = start(GetParam(), SCREEN_ROWS, SCREEN_COLS);
    std::vector<ScreenCell> cells = test_screen(1);
    present(terminal, cells, 0, SCREEN_ROWS, true);
    constexpr int ROW = 3;
    const auto show = [&](const std::string& when) {
        for (std::size_t index = 10 * SCREEN_COLS; index < 14 * SCREEN_COLS; ++index) {
            cells[index].code = cells[index].code == 'A' ? 'z' : 'A';
        }
        present(terminal, cells, 0, SCREEN_ROWS, false);
        expect_shown(terminal, cells, 0, SCREEN_ROWS, when);
    };
    for (int col = 0; col < SCREEN_COLS; ++col) {
        ScreenCell& cell = cells[static_cast<std::size_t>(ROW * SCREEN_COLS + col)];
        cell = {cell.code == 'z' ? std::uint8_t{'A'} : std::uint8_t{'z'}, NORMAL_ATTRIBUTE};
        show("one cell changed at " + std::to_string(col));
        cell = {'0', static_cast<std::uint8_t>(col % 2 + 1)};
        show("one marker at " + std::to_string(col));
    }
    for (int kept = 0; kept < SCREEN_COLS; ++kept) {
        for (int col = 0; col < SCREEN_COLS; ++col) {
            if (col != kept) {
                ScreenCell& cell = cells[static_cast<std::size_t>(ROW * SCREEN_COLS + col)];
                cell = {cell.code == 'A' ? std::uint8_t{1} : std::uint8_t{'A'}, NORMAL_ATTRIBUTE};
            }
        }
        show("all but " + std::to_string(kept) + " changed");
    }
}

// With automatic margins a glyph written in the last column carries the cursor on to the next
// line (at once, or with the next glyph where the wrap is deferred), so that a page of changed
// cells (none of them a blank, which the clear may have drawn already) needs no cursor address
// per row: those of the last cell's own drawing and of the final cursor at most.
TEST_P(FrameOnEntry, APageIsOneRunOfGlyphsWhereTheMarginsWrap) {
    Terminal terminal = start(GetParam(), SCREEN_ROWS, SCREEN_COLS);
    if (!terminfo_flag("am") || terminfo_string("cup") != "\x1b[%i%p1%d;%p2%dH") {
        GTEST_SKIP() << terminal.name << " has no automatic margins or no ANSI cursor address";
    }
    std::vector<ScreenCell> cells = test_screen(1);
    for (ScreenCell& cell : cells) {
        cell.code = cell.code == ' ' ? 'x' : cell.code;
    }
    const std::string bytes = present(terminal, cells, 0, SCREEN_ROWS, true);
    int addresses = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) != 0 || bytes[end] == ';')) {
            ++end;
        }
        addresses += end < bytes.size() && bytes[end] == 'H' && end > at + 2 ? 1 : 0;
    }
    EXPECT_LE(addresses, 4) << terminal.name;
}

// A changed page in one style whose every other cell stays costs no more than all its glyphs
// and a cursor address per line: a cell that stays between two that change is written again
// where that is shorter than the move over it (a glyph of one to three bytes against four).
TEST_P(FrameOnEntry, CellsThatStayBetweenChangesCostNoMoreThanTheirGlyphs) {
    Terminal terminal = start(GetParam(), SCREEN_ROWS, SCREEN_COLS);
    std::vector<ScreenCell> first = test_screen(1);
    for (ScreenCell& cell : first) {
        cell.attribute = NORMAL_ATTRIBUTE;
    }
    std::vector<ScreenCell> second = first;
    std::size_t glyph_bytes = 0;
    for (std::size_t index = 0; index < second.size(); ++index) {
        ScreenCell& cell = second[index];
        if (index % 2 == 0) {
            cell.code = cell.code == 'A' ? 'z' : 'A';
        }
        const char32_t glyph = glyph_of(cell.code);
        glyph_bytes += glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : 3;
    }
    present(terminal, first, 0, SCREEN_ROWS, true);
    const std::string bytes = present(terminal, second, 0, SCREEN_ROWS, false);
    for (int index = 0; index < SCREEN_CELLS - (draws_last_cell() ? 0 : 1); ++index) {
        ASSERT_EQ(model_cell(terminal.model, index / SCREEN_COLS, index % SCREEN_COLS).glyph,
                  glyph_of(second[static_cast<std::size_t>(index)].code))
            << terminal.name << " at " << index;
    }
    EXPECT_LE(bytes.size(), glyph_bytes + SCREEN_ROWS * 8) << terminal.name;
}

// The fewest bytes that move the cursor right by `steps` to column col of line row on an entry
// whose moves are ANSI's (all of the tested ones): ESC [ n C where it has that, else a cursor
// address.
std::size_t ansi_move_bytes(int row, int col, int steps) {
    if (terminfo_string("cuf") == "\x1b[%p1%dC") {
        return 3 + std::to_string(steps).size();
    }
    return 4 + std::to_string(row + 1).size() + std::to_string(col + 1).size();
}

// Unchanged cells between changed ones are passed over the cheaper way: written again where
// their glyphs cost no more than the move over them, moved over where the move is shorter; in
// a line of cells and in cells put one at a time (as the information line is).
TEST_P(FrameOnEntry, PassesOverUnchangedCellsTheCheaperWay) {
    constexpr int ROW = 12; // two digits in a cursor address
    struct Gap {
        std::uint8_t code; // of every cell of the gap
        int cells;
    };
    // After each changed cell: a blank, two shaded cells of three bytes each, three letters,
    // twelve letters, one shaded cell, seven letters (more than ESC [ n C, no more than a
    // cursor address from column 10 on).
    constexpr Gap GAPS[] = {{' ', 1}, {0xB0, 2}, {'A', 3}, {'A', 12}, {0xB0, 1}, {'A', 7}};
    for (const bool one_at_a_time : {false, true}) {
        Terminal terminal = start(GetParam(), SCREEN_ROWS, SCREEN_COLS);
        ASSERT_EQ(terminfo_string("cup").rfind("\x1b[%i%p1%d;%p2%dH", 0), 0u) << terminal.name;
        std::vector<ScreenCell> first(SCREEN_CELLS, ScreenCell{'A', NORMAL_ATTRIBUTE});
        std::vector<ScreenCell> second = first;
        ScreenCell* row_first = &first[ROW * SCREEN_COLS];
        ScreenCell* row_second = &second[ROW * SCREEN_COLS];
        // The cursor goes to the first cell of the line: ESC [ 13 H.
        std::size_t bound = 3 + std::to_string(ROW + 1).size();
        int col = 0;
        for (std::size_t gap = 0; col + 1 + GAPS[gap % std::size(GAPS)].cells < SCREEN_COLS - 1;
             ++gap) {
            row_second[col++].code = 'z';
            bound += 1;
            const Gap& kind = GAPS[gap % std::size(GAPS)];
            std::size_t glyphs = 0;
            for (int cell = 0; cell < kind.cells; ++cell) {
                row_first[col + cell].code = row_second[col + cell].code = kind.code;
                const char32_t glyph = glyph_of(kind.code);
                glyphs += glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : 3;
            }
            col += kind.cells;
            bound += std::min(glyphs, ansi_move_bytes(ROW, col, kind.cells));
        }
        row_second[col].code = 'z';
        bound += 1;
        present(terminal, first, 0, SCREEN_ROWS, true);
        begin_frame();
        if (one_at_a_time) {
            for (int at = 0; at < SCREEN_COLS; ++at) {
                put_cell(ROW, at, row_second[at].code, row_second[at].attribute);
            }
        } else {
            put_cells(ROW, row_second, SCREEN_COLS);
        }
        const std::string bytes(frame_bytes());
        feed(terminal.model, bytes);
        for (int at = 0; at < SCREEN_COLS; ++at) {
            ASSERT_EQ(model_cell(terminal.model, ROW, at).glyph, glyph_of(row_second[at].code))
                << terminal.name << " at column " << at;
        }
        EXPECT_LE(bytes.size(), bound)
            << terminal.name << (one_at_a_time ? ", one cell at a time" : ", a line of cells");
    }
}

// Changes a few rows apart in nearby columns (as a value panel's numbers are) reach the next
// one down by cud1 and a few steps where that is shorter than a cursor address, and come out in
// their cells on every entry, with nothing scrolled.
TEST_P(FrameOnEntry, GoesDownToTheNextChangeTheCheaperWay) {
    struct Change {
        int row;
        int col;
    };
    // Down one and left, down two and right, down three and left, down four (farther than cud1
    // goes), then onto the last line.
    constexpr Change CHANGES[] = {{10, 60}, {11, 57}, {13, 66}, {16, 66}, {20, 50}, {24, 52}};
    Terminal terminal = start(GetParam(), SCREEN_ROWS, SCREEN_COLS);
    const std::vector<ScreenCell> first(SCREEN_CELLS, ScreenCell{'A', NORMAL_ATTRIBUTE});
    std::vector<ScreenCell> second = first;
    for (const Change& change : CHANGES) {
        for (int col = change.col; col < change.col + 3; ++col) {
            second[static_cast<std::size_t>(change.row * SCREEN_COLS + col)].code = 'z';
        }
    }
    present(terminal, first, 0, SCREEN_ROWS, true);
    const std::string bytes = present(terminal, second, 0, SCREEN_ROWS, false);
    for (const Change& change : CHANGES) {
        for (int col = change.col - 1; col < change.col + 4; ++col) {
            ASSERT_EQ(
                model_cell(terminal.model, change.row, col).glyph,
                glyph_of(second[static_cast<std::size_t>(change.row * SCREEN_COLS + col)].code))
                << terminal.name << " at " << change.row << ", " << col;
        }
    }
    EXPECT_EQ(terminal.model.scrollback_lines, 0) << terminal.name;
    if (terminal.name == "xterm-256color") {
        // ESC [ 11 ; 61 H, then LF and ESC [ 6 D, LF LF and ESC [ 6 C, LF LF LF and three cub1,
        // then cursor addresses, each before its three glyphs.
        EXPECT_NE(bytes.find("\x1b[11;61Hzzz\n\x1b[6Dzzz\n\n\x1b[6Czzz\n\n\n\b\b\bzzz"
                             "\x1b[21;51Hzzz\x1b[25;53Hzzz"),
                  std::string::npos)
            << testing::PrintToString(bytes);
    }
}

// The bytes that one row of cells costs at most: its glyphs, a colour change per cell that
// differs from the one before, and a cursor address.
std::size_t row_bound(const ScreenCell* cells) {
    std::size_t bytes = 8;
    for (int col = 0; col < SCREEN_COLS; ++col) {
        const char32_t glyph = glyph_of(cells[col].code);
        bytes += glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : 3;
        if (col > 0 && cells[col].attribute != cells[col - 1].attribute) {
            bytes += 12;
        }
    }
    return bytes;
}

// A window of 24 lines moved down the screen by one row and back, alone on the terminal and
// with a line below it (the information line's place): only the row that comes in is sent
// after the scroll, where the entry can scroll those lines, and the line below stays. A window
// moved down keeps the terminal's first line in place, so that no line leaves the top of the
// screen, and sends it again too.
TEST_P(FrameOnEntry, ScrollsAWindowMovedByOneRow) {
    constexpr int ROWS = 24;
    const std::vector<ScreenCell> cells = test_screen(3);
    const std::vector<ScreenCell> below = test_screen(4);
    for (const auto& [before, after, window_rows] :
         {std::tuple{0, 1, ROWS}, {1, 0, ROWS}, {0, 1, ROWS - 1}, {1, 0, ROWS - 1}}) {
        Terminal terminal = start(GetParam(), ROWS, SCREEN_COLS);
        const std::string when = "window from row " + std::to_string(before + 1) + " to " +
                                 std::to_string(after + 1) + " on " + std::to_string(window_rows) +
                                 " lines";
        present(terminal, cells, before, window_rows, true);
        if (window_rows < ROWS) {
            begin_frame();
            put_cells(ROWS - 1, below.data(), SCREEN_COLS);
            feed(terminal.model, frame_bytes());
        }
        begin_frame();
        const bool scrolled = scroll_lines(0, window_rows - 1, after - before);
        const std::string scroll(frame_bytes());
        feed(terminal.model, scroll);
        const std::string rest = present(terminal, cells, after, window_rows, false);
        expect_shown(terminal, cells, after, window_rows, when);
        const int drawn_cols = draws_last_cell() ? SCREEN_COLS : SCREEN_COLS - 1;
        for (int col = 0; col < drawn_cols && window_rows < ROWS; ++col) {
            ASSERT_EQ(model_cell(terminal.model, ROWS - 1, col).glyph, glyph_of(below[col].code))
                << terminal.name << " " << when << ", line below, column " << col;
        }
        if (scrolled) {
            const int incoming = after > before ? after + window_rows - 1 : after;
            const std::size_t first_line =
                after > before ? row_bound(&cells[after * SCREEN_COLS]) : 0;
            EXPECT_LE(rest.size(), row_bound(&cells[incoming * SCREEN_COLS]) + first_line)
                << terminal.name << " " << when;
            EXPECT_LE(scroll.size(), 40u) << terminal.name << " " << when;
        }
        // Lines move up only by deleting and inserting lines, as what leaves the top of a region
        // goes into some terminals' scrollback; down also with a region on the alternate screen
        // (tmux keeps what leaves any region of the normal screen in its scrollback).
        const bool by_lines = !terminfo_string("dl1").empty();
        const bool by_region = !terminfo_string("csr").empty() &&
                               !terminfo_string("smcup").empty() && !terminfo_string("ri").empty();
        EXPECT_EQ(scrolled, by_lines || (after < before && by_region))
            << terminal.name << " " << when;
    }
}

// On a terminal that ignores the alternate screen and keeps what leaves the top of the screen
// or of a scroll region in its scrollback, as GNU screen does by default, nothing of the page
// goes there: not when a window of 23 lines above the information line moves down and up the
// screen a row at a time, not when the page is drawn anew after a clear, not at the end.
TEST_P(FrameOnEntry, LeavesNothingInTheScrollbackOfATerminalWithoutAlternateScreen) {
    constexpr int ROWS = 24;
    constexpr int WINDOW_ROWS = ROWS - 1;
    Terminal terminal = start(GetParam(), ROWS, SCREEN_COLS, true);
    const std::vector<ScreenCell> cells = test_screen(6);
    const std::vector<ScreenCell> below = test_screen(7);
    present(terminal, cells, 0, WINDOW_ROWS, true);
    begin_frame();
    put_cells(ROWS - 1, below.data(), SCREEN_COLS);
    feed(terminal.model, frame_bytes());
    for (const auto& [before, after] : {std::pair{0, 1}, {1, 2}, {2, 1}, {1, 0}}) {
        const std::string when =
            "window from row " + std::to_string(before + 1) + " to " + std::to_string(after + 1);
        begin_frame();
        scroll_lines(0, WINDOW_ROWS - 1, after - before);
        feed(terminal.model, frame_bytes());
        present(terminal, cells, after, WINDOW_ROWS, false);
        expect_shown(terminal, cells, after, WINDOW_ROWS, when);
    }
    for (const int seed : {8, 9}) {
        const std::vector<ScreenCell> anew = test_screen(seed);
        present(terminal, anew, 0, WINDOW_ROWS, true);
        expect_shown(terminal, anew, 0, WINDOW_ROWS, "page drawn anew");
    }
    feed(terminal.model, plain_style_bytes());
    feed(terminal.model, final_clear_bytes());
    for (int row = 0; row < ROWS; ++row) {
        for (int col = 0; col < SCREEN_COLS; ++col) {
            ASSERT_EQ(model_cell(terminal.model, row, col).glyph, U' ') << terminal.name;
        }
    }
    EXPECT_EQ(terminal.model.scrollback_lines, 0) << terminal.name << " at the end";
}

// Cells in reverse video (the information line's style, and the value panel's) beside cells
// without it, in both directions and across frames, each show their own look on every entry:
// where the entry ends reverse video alone (rmso ESC [ 27 m where smso is rev) that is the
// switch, with the colours kept; where its ending string resets the colours too (ESC [ m on
// ansi), the colours are set again.
TEST_P(FrameOnEntry, LeavesReverseVideoForTheCellsBesideIt) {
    constexpr int ROW = 5;
    struct Put {
        int col;
        std::uint8_t code;
        int style_index;
    };
    constexpr Put PUTS[] = {{0, 'A', INFORMATION_STYLE},
                            {1, 'z', INFORMATION_STYLE},
                            {2, 'z', NORMAL_ATTRIBUTE},
                            {3, 'A', INFORMATION_STYLE},
                            {4, '0', 1},
                            {5, 'A', INFORMATION_STYLE},
                            {6, '0', 2}};
    Terminal terminal = start(GetParam(), SCREEN_ROWS, SCREEN_COLS);
    present(terminal, std::vector<ScreenCell>(SCREEN_CELLS, ScreenCell{' ', NORMAL_ATTRIBUTE}), 0,
            SCREEN_ROWS, true);
    std::string bytes;
    // The second frame starts in the style the first left (the last cell's), then goes back.
    for (const bool backwards : {false, true}) {
        begin_frame();
        for (std::size_t index = 0; index < std::size(PUTS); ++index) {
            const Put& put = PUTS[backwards ? std::size(PUTS) - 1 - index : index];
            put_cell(ROW + (backwards ? 1 : 0), put.col, put.code, put.style_index);
        }
        put_cursor(0, 0, CursorLook::UNDERLINE);
        bytes = frame_bytes();
        feed(terminal.model, bytes);
        const ModelCell& information = model_cell(terminal.model, ROW, 0);
        for (const Put& put : PUTS) {
            const ModelCell& shown = model_cell(terminal.model, ROW + (backwards ? 1 : 0), put.col);
            ASSERT_EQ(shown.glyph, glyph_of(put.code)) << terminal.name << " at " << put.col;
            if (put.style_index == INFORMATION_STYLE) {
                EXPECT_EQ(shown.look, information.look) << terminal.name << " at " << put.col;
            }
        }
        const CellLook& normal = model_cell(terminal.model, ROW, 2).look;
        EXPECT_NE(information.look, normal) << terminal.name;
        expect_looks(terminal, normal, model_cell(terminal.model, ROW, 4).look,
                     model_cell(terminal.model, ROW, 6).look);
        if (terminfo_number("colors") >= 8) {
            EXPECT_EQ(information.look, (CellLook{7, 0, false, false, false, false, true}))
                << terminal.name;
        }
    }
    if (terminal.name == "xterm-256color") {
        // From the end, two cells left each time: reverse video on with the normal foreground
        // after the green marker, off with the blue marker's foreground, on again, off again
        // for the normal cell.
        EXPECT_NE(bytes.find("\x1b[7m\x1b[37mA\b\b\x1b[27m\x1b[34m0\b\b\x1b[7m\x1b[37mA\b\b"
                             "\x1b[27mz"),
                  std::string::npos)
            << testing::PrintToString(bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, FrameOnEntry,
                         testing::Values("xterm-256color", "tmux-256color", "screen", "linux",
                                         "vt100", "vt220", "xterm-mono", "rxvt-unicode", "putty",
                                         "ansi", "ansi.sys", "cygwin", "pcansi", "sun", "vt220-js",
                                         "ansi77"),
                         [](const testing::TestParamInfo<const char*>& entry) {
                             std::string name = entry.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                             }
                             return name;
                         });

// A cursor that is to be hidden goes off where the entry has civis, and is parked on the cell
// given (the editor's cursor) where it has none.
TEST(FrameCursor, HiddenOrParkedWhereItMisleadsLeast) {
    for (const char* name : {"xterm-256color", "vt100", "xterm-mono"}) {
        Terminal terminal = start(name, SCREEN_ROWS, SCREEN_COLS);
        present(terminal, test_screen(5), 0, SCREEN_ROWS, true);
        begin_frame();
        put_cursor(6, 9, CursorLook::HIDDEN);
        feed(terminal.model, frame_bytes());
        if (terminfo_string("civis").empty()) {
            EXPECT_TRUE(terminal.model.cursor_visible) << name;
            EXPECT_EQ(terminal.model.row, 6) << name;
            EXPECT_EQ(terminal.model.col, 9) << name;
        } else {
            EXPECT_FALSE(terminal.model.cursor_visible) << name;
        }
        begin_frame();
        put_cursor(3, 4, CursorLook::UNDERLINE);
        feed(terminal.model, frame_bytes());
        EXPECT_TRUE(terminal.model.cursor_visible) << name;
        EXPECT_EQ(terminal.model.row, 3) << name;
        EXPECT_EQ(terminal.model.col, 4) << name;
    }
}

} // namespace
