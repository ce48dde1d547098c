// Terminals of other sizes than 80 x 25: a window onto the screen that follows the editor's
// cursor, the information line under the page on 26 rows or more and on the last row below 25,
// resizes at any moment.
//
// Each case resizes the pane, moves the editor's cursor, types, and checks on the pane where
// the typed byte shows (it must be on view, at the cell the window rule gives) and on disk
// where it landed. The information line is checked against the file after every step, and
// after the end the user's normal screen must hold nothing of the page.
#include <gtest/gtest.h>

#include "tests/e2e/expectations.h"
#include "tests/e2e/information_line.h"

namespace {

struct WindowSize {
    const char* what;
    int cols;
    int rows;
    int top; // the window's first row and column once the cursor is at row 25, column 71
    int left;
    int left_after; // the first column once it has moved on to column 72
};

const WindowSize WINDOW_SIZES[] = {
    {"80 x 24", 80, 24, 3, 1, 1},
    {"80 x 23", 80, 23, 4, 1, 1},
    {"60 x 20", 60, 20, 7, 12, 13},
    {"120 x 40", 120, 40, 1, 1, 1},
};

class Windows : public ::testing::TestWithParam<WindowSize> {};

void PrintTo(const WindowSize& c, std::ostream* out) {
    *out << c.what;
}

// The pane cell that shows screen cell (row, col) through a window from (top, left).
const PaneCell& shown_cell(const PaneScreen& screen, const WindowSize& size, int row, int col) {
    return cell_at(screen, row - size.top + 1, col - size.left + 1);
}

// Whether the pane comes to show a glyph at screen cell (row, col).
bool comes_to_show(const TmuxSession& session, const WindowSize& size, int row, int col,
                   const std::string& glyph) {
    return wait_until([&] {
        const PaneScreen screen = capture_pane(session);
        return screen.width == size.cols && screen.height == size.rows &&
               shown_cell(screen, size, row, col).glyph == glyph;
    });
}

} // namespace

TEST_P(Windows, TheCellTypedIsOnViewAndTheByteLandsThere) {
    const WindowSize& size = GetParam();
    std::string file = plain_pattern(3000);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "WIN.TXT", file));
    resize_window(session, size.cols, size.rows);
    // Rows 1 to 24 first: a byte typed at (1, 1) shows in the terminal's first cell.
    send_text(session, "K");
    file[0] = 'K';
    EXPECT_TRUE(file_holds(session.work / "WIN.TXT", file));
    EXPECT_TRUE(comes_to_show(session, {"", size.cols, size.rows, 1, 1, 1}, 1, 1, "K"))
        << session_report(session);
    // Row 25, column 71: the window moves to show it, before anything is typed there.
    send_repeated(session, "Down", 24);
    send_repeated(session, "Right", 69);
    EXPECT_TRUE(comes_to_show(session, size, 25, 71, file.substr(1990, 1)))
        << session_report(session);
    send_text(session, "Q");
    file[1990] = 'Q';
    EXPECT_TRUE(file_holds(session.work / "WIN.TXT", file));
    // The cursor moved on to column 72, and the window with it where it must.
    const WindowSize after = {"", size.cols, size.rows, size.top, size.left_after, 0};
    EXPECT_TRUE(comes_to_show(session, after, 25, 71, "Q")) << session_report(session);
    // A page key: the window goes back to the top left with the editor's cursor.
    send_keys(session, {"NPage"});
    send_text(session, "R");
    file[2000] = 'R';
    EXPECT_TRUE(file_holds(session.work / "WIN.TXT", file));
    EXPECT_TRUE(comes_to_show(session, {"", size.cols, size.rows, 1, 1, 1}, 1, 1, "R"))
        << session_report(session);
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
    EXPECT_TRUE(terminal_given_back(session));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Windows, ::testing::ValuesIn(WINDOW_SIZES), CaseName());

TEST(InformationLine, TellsTheOffsetTheByteAndTheLengthAsOnDisk) {
    std::string file = plain_pattern(2100);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "INFO.TXT", file));
    resize_window(session, 80, 26);
    EXPECT_TRUE(information_reads(
        session, "offset 0x0 = 0  page 1 row 1 col 1  byte 65 = 0x41 'A'  length 2100  INFO.TXT"));
    send_keys(session, {"Down", "Right", "Right"});
    EXPECT_TRUE(information_reads(
        session,
        "offset 0x52 = 82  page 1 row 2 col 3  byte 68 = 0x44 'D'  length 2100  INFO.TXT"));
    send_keys(session, {"NPage", "Down", "Down"});
    EXPECT_TRUE(information_reads(
        session, "offset 0x870 = 2160  page 2 row 3 col 1  end of file  length 2100  INFO.TXT"));
    // Typing past the end lengthens the file; the line follows what is on disk.
    send_text(session, "AB");
    file.resize(2160, '\0');
    file += "AB";
    EXPECT_TRUE(file_holds(session.work / "INFO.TXT", file));
    EXPECT_TRUE(information_reads(
        session, "offset 0x872 = 2162  page 2 row 3 col 3  end of file  length 2162  INFO.TXT"));
    send_keys(session, {"Left"});
    EXPECT_TRUE(information_reads(
        session, "offset 0x871 = 2161  page 2 row 3 col 2  byte 66 = 0x42 'B'  length 2162"));
    // Alt-C fills the page with zero bytes.
    send_bytes(session, ALT_C);
    file.resize(4000, '\0');
    std::fill(file.begin() + 2000, file.end(), '\0');
    EXPECT_TRUE(file_holds(session.work / "INFO.TXT", file));
    EXPECT_TRUE(information_reads(session, "offset 0x871 = 2161  page 2 row 3 col 2  byte 0 = "
                                           "0x00  length 4000  INFO.TXT"));
    send_keys(session, {"C-NPage"});
    EXPECT_TRUE(information_reads(
        session, "offset 0xFA0 = 4000  page 3 row 1 col 1  end of file  length 4000  INFO.TXT"));
    send_keys(session, {"PPage", "PPage"});
    EXPECT_TRUE(information_reads(
        session, "offset 0x0 = 0  page 1 row 1 col 1  byte 65 = 0x41 'A'  length 4000  INFO.TXT"));
}

// At exactly 25 rows nothing shows the line, so keys there make none; a resize that makes room
// shows it for where the cursor is then.
TEST(InformationLine, ComesUpToDateWithTheRoomAfterKeysAtExactly25Rows) {
    std::string file = plain_pattern(4100);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "STALE.TXT", file));
    send_keys(session, {"NPage", "Down", "Right", "Right"});
    send_text(session, "Z");
    file[2082] = 'Z';
    EXPECT_TRUE(file_holds(session.work / "STALE.TXT", file));
    resize_window(session, 80, 26);
    EXPECT_TRUE(information_reads(
        session, "offset 0x823 = 2083  page 2 row 2 col 4  byte 86 = 0x56 'V'  length 4100"));
    resize_window(session, 80, 25);
    send_keys(session, {"PPage"});
    EXPECT_TRUE(wait_until([&] {
        return row_text(capture_pane(session), 1) == file.substr(0, 80);
    })) << session_report(session);
    resize_window(session, 80, 26);
    EXPECT_TRUE(information_reads(
        session, "offset 0x0 = 0  page 1 row 1 col 1  byte 65 = 0x41 'A'  length 4100  STALE.TXT"));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

TEST(InformationLine, At80x24TakesTheLastRowUnderTwentyThreeRowsOfThePage) {
    std::string file = plain_pattern(2100);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "SMALL.TXT", file));
    resize_window(session, 80, 24);
    EXPECT_TRUE(information_reads(
        session, "offset 0x0 = 0  page 1 row 1 col 1  byte 65 = 0x41 'A'  length 2100  SMALL.TXT",
        24));
    // Rows 1 to 23 of the page above it.
    EXPECT_TRUE(wait_until([&] {
        return row_text(capture_pane(session), 23) == file.substr(22 * 80, 80);
    })) << session_report(session);
    // Row 24 of the page comes into view only as the cursor reaches it: the window moves by one.
    send_repeated(session, "Down", 23);
    EXPECT_TRUE(information_reads(session,
                                  "offset 0x730 = 1840  page 1 row 24 col 1  byte 72 = 0x48 'H'  "
                                  "length 2100",
                                  24));
    EXPECT_TRUE(wait_until([&] {
        const PaneScreen screen = capture_pane(session);
        return row_text(screen, 1) == file.substr(80, 80) &&
               row_text(screen, 23) == file.substr(23 * 80, 80);
    })) << session_report(session);
    // The name had no room beside the longer numbers; it is the first part to go.
    send_text(session, "Z");
    file[1840] = 'Z';
    EXPECT_TRUE(file_holds(session.work / "SMALL.TXT", file));
    // At exactly 25 rows the whole page, without the line.
    resize_window(session, 80, 25);
    EXPECT_TRUE(screen_shows(session, expected_page(file, 1, 2100)));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

TEST(InformationLine, AtTheSmallestSizeTwoRowsOfThePageAndTheOffset) {
    std::string file = plain_pattern(2100);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "TINY.TXT", file));
    resize_window(session, 20, 3);
    EXPECT_TRUE(information_reads(session, "offset 0x0 = 0", 3));
    send_repeated(session, "Down", 5);
    send_repeated(session, "Right", 30);
    EXPECT_TRUE(information_reads(session, "offset 0x1AE = 430", 3));
    // The window's two rows hold the cursor's cell: row 6, column 31 on the pane's last column.
    EXPECT_TRUE(wait_until([&] {
        const PaneScreen screen = capture_pane(session);
        return row_text(screen, 2) == file.substr(5 * 80 + 11, 20);
    })) << session_report(session);
    send_text(session, "Z");
    file[430] = 'Z';
    EXPECT_TRUE(file_holds(session.work / "TINY.TXT", file));
    EXPECT_TRUE(information_reads(session, "offset 0x1AF = 431", 3));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

TEST(InformationLine, ShowsAFailedBackupCopyUntilTheFirstKey) {
    TmuxSession session;
    // A directory in the way of the backup name: the copy says what is in its way.
    std::filesystem::create_directory(session.work / "DATA.BAK");
    std::string file = plain_pattern(100);
    SessionOptions options;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "DATA.TXT", file, options));
    resize_window(session, 80, 26);
    EXPECT_TRUE(information_reads(session, "backup copy failed: Cannot copy onto a directory - "
                                           "DATA.BAK  DATA.TXT"));
    send_keys(session, {"Right"});
    EXPECT_TRUE(information_reads(
        session, "offset 0x1 = 1  page 1 row 1 col 2  byte 72 = 0x48 'H'  length 100  DATA.TXT"));
}

// At exactly 25 rows, which have no information line, the failed copy is told over the last
// row, as at 24 rows on the line there, until the first key gives the row back to the page.
TEST(InformationLine, AtExactlyTwentyFiveRowsTellsAFailedBackupCopyOverTheLastRow) {
    TmuxSession session;
    std::filesystem::create_directory(session.work / "DATA.BAK");
    const std::string file = plain_pattern(3000);
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "DATA.TXT", file));
    EXPECT_TRUE(information_reads(session,
                                  "backup copy failed: Cannot copy onto a directory - "
                                  "DATA.BAK  DATA.TXT",
                                  25));
    send_keys(session, {"Right"});
    EXPECT_TRUE(screen_shows(session, expected_page(file, 1, 3000)));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

// Where there is no information to give (the title screen of a start without a name, the
// instructions), the row under the page (from 26 rows on) is drawn as a row of blanks like the
// page's, with no bar; the line comes with the file, on a terminal without colours in reverse
// video.
TEST(InformationLine, IsNoBarWhileThereIsNothingToTell) {
    const struct {
        const char* term;
        bool colours;
    } terminals[] = {{"tmux-256color", true}, {"xterm-mono", false}};
    for (const auto& terminal : terminals) {
        SCOPED_TRACE(terminal.term);
        TmuxSession session;
        write_file(session.work / "BAR.TXT", "xyz");
        SessionOptions options;
        options.term = terminal.term;
        ASSERT_NO_FATAL_FAILURE(start_session(session, options));
        resize_window(session, 80, 26);
        ASSERT_TRUE(text_appears(session, TITLE_LINE_1));
        EXPECT_TRUE(information_reads(session, "", 26, terminal.colours));
        send_keys(session, {"x"});
        ASSERT_TRUE(text_appears(session, " * PRESS ANY KEY TO CONTINUE"));
        EXPECT_TRUE(information_reads(session, "", 26, terminal.colours));
        send_keys(session, {"x"});
        ASSERT_TRUE(text_appears(session, "FILE NAME"));
        send_text(session, "BAR.TXT");
        send_keys(session, {"Enter"});
        EXPECT_TRUE(information_reads(
            session, "offset 0x0 = 0  page 1 row 1 col 1  byte 120 = 0x78 'x'  length 3  BAR.TXT",
            26, terminal.colours));
        // The page above it keeps its own colours, after the line's reverse video too.
        const ExpectedScreen page = expected_page("xyz", 1, 3);
        EXPECT_TRUE(screen_shows(session, page, terminal.colours));
        if (!terminal.colours) {
            const std::string styles = style_differences(capture_pane(session), page);
            EXPECT_TRUE(styles.empty()) << styles;
        }
    }
}

// Every key writes into the file from the first page on, so the title screen, which a key
// leaves for the file, says which file that is where the terminal has the information line
// (under the page, or on the last row below 25 rows): the host path the name leads to. At
// exactly 25 rows nothing but the title shows.
TEST(InformationLine, TheTitleSaysWhichFileAnyKeyOpens) {
    const struct {
        int rows;
        int line_row;
    } sizes[] = {{26, 26}, {24, 24}, {25, 0}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.rows);
        TmuxSession session;
        write_file(session.work / "hello.txt", "hello");
        ASSERT_NO_FATAL_FAILURE(start_session(session, with_arguments({"hello.txt"})));
        resize_window(session, 80, size.rows);
        ASSERT_TRUE(text_appears(session, TITLE_LINE_1));
        if (size.line_row != 0) {
            EXPECT_TRUE(information_reads(session, "any key opens hello.txt", size.line_row));
        }
        EXPECT_TRUE(text_appears(session, TITLE_LINE_2));
        if (size.line_row == 0) {
            // The title and its line come in one frame: no line now is none at all.
            EXPECT_EQ(row_of(capture_pane(session), "any key opens"), 0) << session_report(session);
            EXPECT_EQ(row_text(capture_pane(session), 25), "") << session_report(session);
        }
        EXPECT_TRUE(std::filesystem::exists(session.work / "hello.txt"));
        send_keys(session, {"End"});
        send_keys(session, {"End"});
        EXPECT_TRUE(ends_with_status(session, 0));
        EXPECT_EQ(read_file(session.work / "hello.txt"), "hello");
    }
}

// The file name is the host's text: the path that was opened, with the letter case of the file
// on disk (not the command line's upper case), shown in the locale's encoding, a character it
// cannot show in one column and a byte that is no character as "?", while the byte's glyph stays
// that of code page 437.
TEST(InformationLine, ShowsTheNameInTheLocalesEncoding) {
    const struct {
        const char* lang;
        const char* name;
        const char* line;
    } cases[] = {
        {"C.UTF-8", "caf\u00e9.bin",
         "offset 0x0 = 0  page 1 row 1 col 1  byte 130 = 0x82 '\u00e9'  length 1  caf\u00e9.bin"},
        {"C.UTF-8", "\u65e5\u672c.bin",
         "offset 0x0 = 0  page 1 row 1 col 1  byte 130 = 0x82 '\u00e9'  length 1  ??.bin"},
        {"C", "caf\u00e9.bin",
         "offset 0x0 = 0  page 1 row 1 col 1  byte 130 = 0x82 '.'  length 1  caf??.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.name);
        TmuxSession session;
        SessionOptions options;
        options.lang = c.lang;
        ASSERT_NO_FATAL_FAILURE(open_in_editor(session, c.name, "\x82", options));
        resize_window(session, 80, 26);
        EXPECT_TRUE(information_reads(session, c.line));
    }
}

TEST(TerminalResizes, AtAnyMomentTheScreenAsItIsAndNothingLeftAfterTheEnd) {
    std::string file = plain_pattern(3000);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "LIVE.TXT", file));
    const std::pair<int, int> sizes[] = {{60, 20}, {120, 40}, {80, 23}, {80, 24}, {80, 25}};
    std::size_t at = 0;
    for (const auto& [cols, rows] : sizes) {
        SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
        resize_window(session, cols, rows);
        send_text(session, "xy");
        file[at++] = 'x';
        file[at++] = 'y';
        EXPECT_TRUE(file_holds(session.work / "LIVE.TXT", file));
    }
    // Back at 80 x 25 the whole page, exactly.
    EXPECT_TRUE(screen_shows(session, expected_page(file, 1, 3000)));
    resize_window(session, 60, 20);
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
    EXPECT_TRUE(terminal_given_back(session));
    resize_window(session, 80, 25);
    const PaneScreen screen = capture_pane(session);
    EXPECT_EQ(row_of(screen, file.substr(20, 20)), 0) << session_report(session);
    const CommandResult history = tmux_command(session, {"display", "-p", "#{history_size}"});
    EXPECT_EQ(history.output, "0\n") << "rows of the page went into the history";
}

TEST(TerminalResizes, TheReportAndItsKeyWaitStayOnView) {
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "REPORT.TXT", plain_pattern(100)));
    resize_window(session, 60, 20);
    // Code 999 is out of range: a failure report, then the key wait.
    send_bytes(session, ALT_N);
    send_text(session, "999");
    send_keys(session, {"Enter"});
    EXPECT_TRUE(text_appears(session, "Illegal function call")) << session_report(session);
    EXPECT_TRUE(text_appears(session, HIT_ANY_KEY)) << session_report(session);
    resize_window(session, 80, 24);
    EXPECT_TRUE(text_appears(session, HIT_ANY_KEY)) << session_report(session);
    resize_window(session, 40, 12);
    EXPECT_TRUE(text_appears(session, "Hit any key")) << session_report(session);
    EXPECT_TRUE(key_ends_editor(session, 1));
    EXPECT_TRUE(terminal_given_back(session));
}
