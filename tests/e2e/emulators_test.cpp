// Terminal types whose entries lack what the frames are most often made of, each in two
// terminals nobody here wrote: tmux, which always defers the wrap after the last column, and
// pyte (tests/support/pyte_session.h), made to wrap, clear and scroll as the entry says: at once
// where it has automatic margins and no deferred wrap (xenl), filling cleared cells with the
// background only where it has bce. tmux's capture leaves out the background of cleared cells,
// so there a blank on the default background counts as black where the entry has bce. The
// entries lack a deferred wrap (ansi, ansi.sys, cygwin, pcansi), sgr0 (nwp511, ansi77,
// vt220-js), bold and underline (sun) or an alternate screen (vt100, vt220, and most of the
// others), beside two common ones. A third terminal, GNU screen in a tmux pane
// (tests/support/gnu_screen.h), ignores the alternate screen and keeps in its history what
// leaves the top of the screen or of a scroll region, and what a clear from the top left corner
// clears: its own entries run in it, and some with an alternate screen and some without.
//
// Each session opens a page whose last cell (row 25, column 80, a marker) and its left
// neighbour hold bytes, types, moves a window of 24 rows by one row, fills the page, shows the
// information line on 26 rows, and ends. Every cell must show its glyph and colour (without
// colours: one style per attribute, the three apart), nothing of the page may go into the
// terminal's scrollback by the program's doing, and after the end the page is gone, the cursor
// shown and (in pyte, which tells it) the style the plain one.
#include <gtest/gtest.h>

#include "tests/e2e/expectations.h"
#include "tests/support/gnu_screen.h"
#include "tests/support/pyte_session.h"

namespace {

enum class Emulator { TMUX, PYTE, GNU_SCREEN };

struct EntryCase {
    const char* what;
    const char* term;
    // Whether the terminal's last cell can be drawn without scrolling: not where writing it
    // wraps at once and the entry can neither switch the margin off nor insert a character.
    bool corner_drawn;
    // Without colours: whether the two markers can look apart, not where the entry has a
    // single highlight, which both then show in (apart from the digit only).
    bool markers_apart = true;
};

const EntryCase ENTRY_CASES[] = {
    {"ansi", "ansi", true},
    {"ansi.sys", "ansi.sys", true},
    {"cygwin", "cygwin", true},
    {"pcansi", "pcansi", false},
    {"nwp511", "nwp511", true},
    {"ansi77", "ansi77", true},
    {"vt220-js", "vt220-js", true},
    {"sun", "sun", true, false},
    {"vt100", "vt100", true},
    {"vt220", "vt220", true},
    {"xterm 256 colours", "xterm-256color", true},
    {"tmux 256 colours", "tmux-256color", true},
};

// The entries run in GNU screen: its own two, one with an alternate screen that screen ignores,
// and two without one, of which vt100 cannot delete lines.
const EntryCase GNU_SCREEN_CASES[] = {
    {"screen", "screen", true},
    {"screen 256 colours", "screen-256color", true},
    {"xterm 256 colours", "xterm-256color", true},
    {"vt100", "vt100", true},
    {"vt220", "vt220", true},
};

struct EntryRun {
    EntryCase entry;
    Emulator emulator;
};

std::vector<EntryRun> entry_runs() {
    std::vector<EntryRun> runs;
    for (const EntryCase& entry : ENTRY_CASES) {
        runs.push_back({entry, Emulator::TMUX});
        runs.push_back({entry, Emulator::PYTE});
    }
    for (const EntryCase& entry : GNU_SCREEN_CASES) {
        runs.push_back({entry, Emulator::GNU_SCREEN});
    }
    return runs;
}

// The emulator's name in test names and failure messages.
std::string emulator_name(Emulator emulator) {
    return emulator == Emulator::TMUX ? "tmux" : emulator == Emulator::PYTE ? "pyte" : "GNU screen";
}

// Shows a case by its description in test names and failure messages.
void PrintTo(const EntryRun& run, std::ostream* out) {
    *out << run.entry.what << " in " << emulator_name(run.emulator);
}

struct RunName {
    std::string operator()(const ::testing::TestParamInfo<EntryRun>& instance) const {
        return case_name(instance.param.entry.what + std::string(" in ") +
                         emulator_name(instance.param.emulator));
    }
};

// One terminal of either kind with the editor in it.
struct Terminal {
    Emulator emulator;
    std::string term;
    TmuxSession tmux;
    PyteSession pyte;
};

// Whether the terminal is a tmux pane: tmux itself, or GNU screen in one.
bool in_tmux_pane(const Terminal& terminal) {
    return terminal.emulator != Emulator::PYTE;
}

const std::filesystem::path& work(const Terminal& terminal) {
    return in_tmux_pane(terminal) ? terminal.tmux.work : terminal.pyte.work;
}

// Starts the editor on a file in the terminal, 80 x 25, in C.UTF-8.
void start(Terminal& terminal, const std::string& name) {
    if (in_tmux_pane(terminal)) {
        SessionOptions options = with_arguments({name});
        options.term = terminal.term;
        options.in_gnu_screen = terminal.emulator == Emulator::GNU_SCREEN;
        ASSERT_TRUE(!options.in_gnu_screen || has_gnu_screen())
            << "GNU screen is not installed (tools/install-packages installs it)";
        ASSERT_NO_FATAL_FAILURE(start_session(terminal.tmux, options));
        return;
    }
    const std::string clear = terminfo_string(terminal.term, "clear");
    const PyteTerminal behaviour = {
        terminfo_flag(terminal.term, "am") && !terminfo_flag(terminal.term, "xenl"),
        terminfo_flag(terminal.term, "bce"), clear == "\f", clear == "\x1b[2J"};
    ASSERT_TRUE(start_pyte(terminal.pyte, behaviour, {QUORVEL_BINARY, name},
                           {"PATH=/usr/bin:/bin", "HOME=" + terminal.pyte.work.string(),
                            "TERM=" + terminal.term, "LANG=C.UTF-8"}))
        << "pyte did not start";
}

void send(Terminal& terminal, const std::string& bytes) {
    if (in_tmux_pane(terminal)) {
        send_bytes(terminal.tmux, bytes);
    } else {
        pyte_send(terminal.pyte, bytes);
    }
}

PaneScreen capture(Terminal& terminal) {
    return in_tmux_pane(terminal) ? capture_pane(terminal.tmux) : pyte_capture(terminal.pyte);
}

void resize(Terminal& terminal, int cols, int rows) {
    if (in_tmux_pane(terminal)) {
        resize_window(terminal.tmux, cols, rows);
    } else {
        pyte_resize(terminal.pyte, cols, rows);
    }
}

// The lines that went into the terminal's scrollback.
int scrolled_off(Terminal& terminal) {
    if (terminal.emulator == Emulator::PYTE) {
        return pyte_state(terminal.pyte).scrolled_off;
    }
    if (terminal.emulator == Emulator::GNU_SCREEN) {
        return gnu_screen_history_lines(terminal.tmux);
    }
    return std::stoi("0" +
                     tmux_command(terminal.tmux, {"display", "-p", "#{history_size}"}).output);
}

// The bytes the editor has written to the terminal (pyte counts them; 0 in tmux).
long received(Terminal& terminal) {
    return terminal.emulator == Emulator::PYTE ? pyte_state(terminal.pyte).received : 0;
}

// Whether the entry can scroll rows above the information line alone: by deleting and
// inserting lines, or by a region on the alternate screen (on the normal screen a terminal may
// keep what leaves a region in its scrollback).
bool can_scroll_window(const std::string& term) {
    const bool lines =
        (!terminfo_string(term, "dl1").empty() || !terminfo_string(term, "dl").empty()) &&
        (!terminfo_string(term, "il1").empty() || !terminfo_string(term, "il").empty());
    return lines ||
           (!terminfo_string(term, "csr").empty() && !terminfo_string(term, "smcup").empty());
}

// The editor's exit status once it has ended.
std::optional<int> ended(Terminal& terminal) {
    if (in_tmux_pane(terminal)) {
        return exit_status(terminal.tmux);
    }
    const std::optional<std::string> end = pyte_state(terminal.pyte).end;
    if (!end) {
        return std::nullopt;
    }
    return end->rfind("exit ", 0) == 0 ? std::stoi(end->substr(5)) : 128;
}

// All rows, for failure messages.
std::string report(Terminal& terminal) {
    const PaneScreen screen = capture(terminal);
    return "screen:\n" + screen_text(screen) + "cursor: row " + std::to_string(screen.cursor.row) +
           " col " + std::to_string(screen.cursor.col) +
           (screen.cursor.visible ? " visible" : " hidden");
}

// The terminal's last cell, where it cannot be drawn, is taken as right when it shows the blank
// that clearing left there (in whatever colours the clear had).
void take_undrawn_corner(PaneScreen& screen, const PaneCell& as) {
    if (!screen.cells.empty() && screen.cells.back().glyph == " ") {
        screen.cells.back() = as;
    }
}

// Whether the terminal comes to show the expected page, its glyphs and colours, or without
// colours its styles one per attribute and the three apart (the two markers' alike where they
// cannot differ).
::testing::AssertionResult shows(Terminal& terminal, const ExpectedScreen& expected,
                                 Reading reading, const EntryCase& entry) {
    ExpectedScreen styles = expected;
    for (ExpectedCell& cell : styles.cells) {
        cell.attribute = cell.attribute == GREEN && !entry.markers_apart ? BLUE : cell.attribute;
    }
    std::string differences;
    const bool matched = wait_until([&] {
        PaneScreen screen = capture(terminal);
        if (!entry.corner_drawn && screen.height == ROWS) {
            take_undrawn_corner(screen, {" ", {7, 0}});
        }
        differences = screen_differences(screen, expected, reading);
        if (differences.empty() && !reading.colours) {
            differences = style_differences(screen, styles);
        }
        return differences.empty();
    });
    if (matched) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << differences << report(terminal);
}

// The test file: page 1 with markers, the grey "0", control and high codes in its first row,
// a byte in the last cell's left neighbour and a 0 marker in the last cell; half a page 2.
std::string entry_file() {
    std::string file = plain_pattern(2500);
    const std::string first_row = {'\0', '\x01', '0',    '\xff', 'A',    '\xc9', '\x7f',
                                   '\r', ' ',    '\x03', '\xb0', '\xe0', 'z'};
    file.replace(0, first_row.size(), first_row);
    file[1998] = 'L';
    file[1999] = '\0';
    return file;
}

// A key's string a number of times.
std::string repeated(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) {
        keys += key;
    }
    return keys;
}

class Entries : public ::testing::TestWithParam<EntryRun> {};

} // namespace

TEST_P(Entries, ShowEveryCellAndLeaveNothingBehind) {
    const EntryRun& run = GetParam();
    Terminal terminal{run.emulator, run.entry.term, {}, {}};
    const bool colours = std::atoi(terminfo_string(run.entry.term, "colors").c_str()) >= 8;
    const Reading reading = {colours,
                             in_tmux_pane(terminal) && terminfo_flag(run.entry.term, "bce")};
    std::string file = entry_file();
    write_file(work(terminal) / "ENTRY.BIN", file);
    ASSERT_NO_FATAL_FAILURE(start(terminal, "ENTRY.BIN"));
    ASSERT_TRUE(wait_until([&] { return row_of(capture(terminal), TITLE_LINE_1) != 0; }))
        << report(terminal);
    send(terminal, "x");

    // The page; where the last cell cannot be drawn it keeps the blank of the clear.
    const bool corner_drawn = run.entry.corner_drawn;
    ExpectedScreen page = expected_page(file, 1, 2500);
    if (!run.entry.corner_drawn) {
        page.cells.back() = ExpectedCell{};
    }
    EXPECT_TRUE(shows(terminal, page, reading, run.entry));
    EXPECT_TRUE(wait_until([&] {
        return capture(terminal).cursor == PaneCursor{25, 80, true};
    })) << "the visible cursor belongs beside the last marker\n"
        << report(terminal);

    // A typed byte.
    send(terminal, "Q");
    file[0] = 'Q';
    EXPECT_TRUE(file_holds(work(terminal) / "ENTRY.BIN", file));
    put_byte(page, 1, 1, 'Q');
    EXPECT_TRUE(shows(terminal, page, reading, run.entry));

    // On 24 rows the window has 23 above the information line; Down to row 24 moves it by one
    // row, which scrolls the rows shown and sends the one that comes in. Nothing goes into the
    // scrollback then. (Making a terminal without an alternate screen smaller may: tmux keeps
    // the top rows of a full screen that shrinks in its history, before the program hears of it.)
    resize(terminal, 80, 24);
    EXPECT_TRUE(wait_until([&] {
        return row_of(capture(terminal), "offset 0x1 = 1  page 1 row 1 col 2") == 24;
    })) << report(terminal);
    int kept = scrolled_off(terminal);
    const std::string down = terminfo_string(run.entry.term, "kcud1");
    send(terminal, repeated(down, 22));
    EXPECT_TRUE(wait_until([&] {
        return row_of(capture(terminal), "offset 0x6E1 = 1761  page 1 row 23 col 2") == 24;
    })) << report(terminal);
    const long sent_before = received(terminal);
    send(terminal, down);
    std::string window;
    EXPECT_TRUE(wait_until([&] {
        const PaneScreen screen = capture(terminal);
        window = screen.height == 24 ? "" : "the terminal is not 24 rows high";
        for (int row = 1; row <= 23 && window.empty(); ++row) {
            for (int col = 1; col <= COLS && window.empty(); ++col) {
                const ExpectedCell& want =
                    page.cells[static_cast<std::size_t>(row * COLS + col - 1)];
                if (!cell_matches(cell_at(screen, row, col), want, reading)) {
                    window = "row " + std::to_string(row) + " col " + std::to_string(col) +
                             " does not show the page's row " + std::to_string(row + 1);
                }
            }
        }
        return window.empty();
    })) << window
        << "\n"
        << report(terminal);
    EXPECT_EQ(scrolled_off(terminal), kept) << "rows of the page went into the scrollback";
    // Where the entry can scroll those rows alone, the move costs about one row's bytes, not
    // the window's (pyte counts them).
    if (run.emulator == Emulator::PYTE && can_scroll_window(run.entry.term)) {
        EXPECT_LE(received(terminal) - sent_before, 400);
    }

    // Back on 25 rows the whole page; then the page filled with 255.
    resize(terminal, 80, 25);
    EXPECT_TRUE(shows(terminal, page, reading, run.entry));
    send(terminal, ALT_B);
    std::fill_n(file.begin(), PAGE_CELLS, '\xff');
    EXPECT_TRUE(file_holds(work(terminal) / "ENTRY.BIN", file));
    ExpectedScreen filled = marker_screen(GREEN);
    filled.cells.back() = page.cells.back().glyph == " " ? ExpectedCell{} : filled.cells.back();
    EXPECT_TRUE(shows(terminal, filled, reading, run.entry));

    // On 26 rows the information line comes under the whole page: the page's last cell is no
    // longer the terminal's, the line's is.
    resize(terminal, 80, 26);
    EntryCase drawn = run.entry;
    drawn.corner_drawn = true;
    EXPECT_TRUE(shows(terminal, marker_screen(GREEN), reading, drawn));
    std::string information;
    EXPECT_TRUE(wait_until([&] {
        PaneScreen screen = capture(terminal);
        if (!corner_drawn && screen.height == ROWS + 1) {
            PaneCell blank = cell_at(screen, ROWS + 1, COLS - 1);
            blank.glyph = " ";
            take_undrawn_corner(screen, blank);
        }
        const std::string text = row_text(screen, ROWS + 1);
        information = information_differences(screen, ROWS + 1, text, reading);
        // The name has room for its last characters beside the longer numbers only where the
        // line may use the terminal's last cell.
        const std::string numbers =
            "offset 0x731 = 1841  page 1 row 24 col 2  byte 255 = 0xFF  length 2500";
        return text == numbers + (corner_drawn ? "  ...Y.BIN" : "") && information.empty();
    })) << information
        << report(terminal);
    resize(terminal, 80, 25);
    EXPECT_TRUE(shows(terminal, filled, reading, run.entry));
    kept = scrolled_off(terminal);

    // The end: by End where the entry has the key, else by a failure report and a key.
    const std::string end = terminfo_string(run.entry.term, "kend");
    int status = 0;
    if (!end.empty()) {
        send(terminal, end);
    } else {
        send(terminal, ALT_N + "256\r");
        EXPECT_TRUE(wait_until([&] {
            return row_matching(capture(terminal), report_pattern("Illegal function call")) != 0;
        })) << report(terminal);
        status = 1;
        EXPECT_TRUE(wait_until([&] {
            send(terminal, "q");
            return wait_until([&] { return ended(terminal).has_value(); },
                              std::chrono::milliseconds(500));
        }));
    }
    EXPECT_TRUE(wait_until([&] { return ended(terminal).has_value(); })) << report(terminal);
    EXPECT_EQ(ended(terminal), status);
    const PaneScreen after = capture(terminal);
    EXPECT_EQ(row_of(after, "0000000000"), 0) << "the page was left on the screen\n"
                                              << report(terminal);
    EXPECT_TRUE(after.cursor.visible);
    EXPECT_EQ(scrolled_off(terminal), kept) << "rows of the page went into the scrollback";
    if (run.emulator == Emulator::TMUX) {
        EXPECT_TRUE(terminal_given_back(terminal.tmux));
    } else if (run.emulator == Emulator::PYTE) {
        EXPECT_TRUE(pyte_state(terminal.pyte).plain_style) << "a style was left on";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Entries, ::testing::ValuesIn(entry_runs()), RunName());

namespace {

// A file name of `length` characters (1 to 12) that the name rules take as it is: up to eight
// letters, or letters and ".BIN".
std::string name_of_length(int length) {
    return length <= 8 ? std::string(static_cast<std::size_t>(length), 'N')
                       : std::string(static_cast<std::size_t>(length - 4), 'N') + ".BIN";
}

// The information line that `terminal` shows on its last row at 80 x 24 for a file of the
// name, once it shows the first page.
std::string information_line_at_80x24(Terminal& terminal, const std::string& name) {
    write_file(work(terminal) / name, plain_pattern(5000));
    start(terminal, name);
    if (!wait_until([&] { return row_of(capture(terminal), TITLE_LINE_1) != 0; })) {
        ADD_FAILURE() << "no title screen\n" << report(terminal);
        return "";
    }
    send(terminal, "x");
    resize(terminal, 80, 24);
    std::string line;
    wait_until([&] {
        const PaneScreen screen = capture(terminal);
        line = screen.height == 24 ? row_text(screen, 24) : "";
        return line.rfind("offset 0x0 = 0", 0) == 0 && line.find(".BIN") != std::string::npos;
    });
    return line;
}

} // namespace

// An information line as wide as the terminal shows whole where its last cell can be written,
// and where writing that cell would scroll the terminal (automatic margins without a deferred
// wrap, and neither a margin that can be switched off nor an insert: pcansi), it is fitted to
// one column less: the file name loses its beginning behind "...", never its end.
TEST(InformationLine, FitsBesideALastCellThatCannotBeWritten) {
    // The name that makes the line exactly 80 columns long on this build's line.
    Terminal measure{Emulator::TMUX, "xterm-256color", {}, {}};
    const std::string short_line = information_line_at_80x24(measure, "Q.BIN");
    ASSERT_FALSE(short_line.empty()) << report(measure);
    const int name_length = 80 - (static_cast<int>(short_line.size()) - 5);
    ASSERT_TRUE(name_length >= 9 && name_length <= 12)
        << "no name of 9 to 12 characters makes this line 80 long: " << short_line;
    const std::string name = name_of_length(name_length);
    const std::string before_name = short_line.substr(0, short_line.size() - 5);
    const std::string whole = before_name + name;
    // In 79 columns the name keeps its end behind "...".
    const std::string fitted =
        before_name + "..." + name.substr(name.size() - (79 - before_name.size() - 3));
    const struct {
        const char* term;
        Emulator emulator;
        bool last_cell_written;
    } cases[] = {
        {"pcansi", Emulator::TMUX, false},
        {"pcansi", Emulator::PYTE, false},
        {"ansi", Emulator::PYTE, true}, // the margin switched off for the last cell
        {"xterm-256color", Emulator::TMUX, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " in " + emulator_name(c.emulator));
        Terminal terminal{c.emulator, c.term, {}, {}};
        const std::string line = information_line_at_80x24(terminal, name);
        EXPECT_EQ(line, c.last_cell_written ? whole : fitted) << report(terminal);
    }
}
