// Tests of the benchmark's own parts whose faults would give wrong figures without failing:
// the terminal model, the page floor, the strace and callgrind readers and the median.
//
// Each test works on fixed input: escape sequences as ncurses writes them, pages of chosen
// bytes, and log lines in the forms strace -f -y and callgrind print.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "page_floor.h"
#include "report.h"
#include "screen_model.h"
#include "trace_runs.h"

namespace {

struct ScreenCase {
    const char* name;
    std::string input;
    int row;
    int col;
    std::string expected;
};

std::string full_row(char c) {
    return std::string(MODEL_COLS, c);
}

TEST(ScreenModel, PlacesTextAsXtermDoes) {
    const std::vector<ScreenCase> cases = {
        {"cursor position then text", "\x1b[3;5Hab", 2, 3, " ab "},
        {"pending wrap puts the next character on the next row", full_row('x') + "Y", 1, 0, "Y"},
        {"a cursor move cancels the pending wrap", full_row('x') + "\x1b[1;1HY", 1, 0, " "},
        {"without autowrap the last column is overwritten", "\x1b[?7l" + full_row('x') + "Y", 0, 78,
         "xY"},
        {"repeat the last character", "a\x1b[3b", 0, 0, "aaaa "},
        {"erase characters", "abcdef\x1b[1;2H\x1b[2X", 0, 0, "a  def"},
        {"erase to the end of the line", "abcdef\x1b[1;3H\x1b[K", 0, 0, "ab    "},
        {"clear the screen", "abc\x1b[H\x1b[2J", 0, 0, "   "},
        {"column and row addressing", "\x1b[4d\x1b[7Gz", 3, 6, "z"},
        {"UTF-8 glyphs take one cell each", "\xe2\x98\xba\xc3\x87!", 0, 0, "\xe2\x98\xba\xc3\x87!"},
        {"line feed at the bottom of the region scrolls it", "\x1b[1;2rA\r\nB\r\nC", 0, 0, "B"},
        {"insert blank characters", "abc\x1b[1;2H\x1b[2@", 0, 0, "a  bc"},
        {"delete characters", "abcdef\x1b[1;2H\x1b[2P", 0, 0, "adef "},
        {"colours and charset changes place nothing", "\x1b[32m\x1b[40m\x1b(B\x1b[mq", 0, 0, "q "},
    };
    for (const ScreenCase& test : cases) {
        ScreenModel screen;
        feed_screen(screen, test.input);
        int length = 0;
        for (unsigned char c : test.expected) {
            length += (c & 0xC0) != 0x80;
        }
        EXPECT_EQ(row_text(screen, test.row, test.col, length), test.expected) << test.name;
    }
}

TEST(ScreenModel, AnswersCursorPositionQueries) {
    ScreenModel screen;
    feed_screen(screen, "\x1b[2;3H\x1b[6n");
    EXPECT_EQ(screen.replies, "\x1b[2;3R");
}

TEST(ScreenModel, SequenceSplitAcrossReads) {
    ScreenModel screen;
    feed_screen(screen, "\x1b[1");
    feed_screen(screen, "0;2H\xe2\x98");
    feed_screen(screen, "\xba");
    EXPECT_EQ(cell_at(screen, 9, 1), U'\u263A');
}

TEST(PageFloor, CountsGlyphsColoursAndCursorMoves) {
    std::vector<std::uint8_t> page(2000, 'A');
    PageFloor plain = page_floor(page);
    EXPECT_EQ(plain.glyph_bytes, 2000);
    EXPECT_EQ(plain.colour_bytes, 0);
    EXPECT_EQ(plain.cursor_bytes, 6); // home, and home again for the visible cursor

    page[0] = 0;
    page[1999] = 255;
    PageFloor marked = page_floor(page);
    EXPECT_EQ(marked.glyph_bytes, 2000);
    EXPECT_EQ(marked.colour_bytes, 15);    // to blue, back to grey, to green
    EXPECT_EQ(marked.cursor_bytes, 3 + 8); // home, then ESC [ 2 5 ; 8 0 H
}

TEST(PageFloor, GlyphLengthsInUtf8) {
    struct Case {
        std::uint8_t code;
        int bytes;
    };
    const Case cases[] = {{0, 1},   {255, 1},  {1, 3},    {0x14, 2}, {32, 1},
                          {127, 3}, {0x80, 2}, {0xB0, 3}, {0xE0, 2}, {0xFE, 3}};
    for (const Case& test : cases) {
        EXPECT_EQ(utf8_length(page_cell_char(test.code)), test.bytes) << int(test.code);
    }
}

std::string write_temp(const std::string& text) {
    char name[] = "/tmp/bench-test-XXXXXX";
    int fd = mkstemp(name);
    close(fd);
    std::ofstream(name) << text;
    return name;
}

TEST(TraceReaders, CountsOnlyTheFilesCalls) {
    std::string log = write_temp("9017  pread64(8</w/RND.DAT>, \"\\301\"..., 2001, 0) = 2001\n"
                                 "12345 read(3</w/RND.DAT>, \"x\", 1) = 1\n"
                                 "pwrite64(8</w/RND.DAT>, \"A\", 1, 0) = 1\n"
                                 "9017  <... pread64 resumed>\"x\", 1, 0) = 1\n"
                                 "9017  read(4</w/OTHER.DAT>, \"x\", 1) = 1\n"
                                 "9017  read(5</w/RND.DAT.BAK>, \"x\", 1) = 1\n"
                                 "9017  lseek(8</w/RND.DAT>, 0, SEEK_SET) = 0\n"
                                 "9017  newfstatat(8</w/RND.DAT>, \"\", {...}, AT_EMPTY_PATH) = 0\n"
                                 "9017  --- SIGCHLD {si_signo=SIGCHLD} ---\n");
    FileCalls calls = count_file_calls(log, "/w/RND.DAT");
    EXPECT_EQ(calls.reads, 2);
    EXPECT_EQ(calls.writes, 1);
    EXPECT_EQ(calls.seeks, 1);
    EXPECT_EQ(calls.other, 1);
    std::remove(log.c_str());
}

TEST(TraceReaders, CallgrindTotal) {
    std::string out = write_temp("events: Ir\nfl=x\n0 5\nsummary: 2296155\ntotals: 2296155\n");
    EXPECT_EQ(callgrind_total(out), 2296155);
    std::remove(out.c_str());
    EXPECT_EQ(callgrind_total("/nonexistent/callgrind.out"), -1);
}

TEST(Report, Median) {
    EXPECT_EQ(median({3, 1, 2}), 2);
    EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
    EXPECT_TRUE(std::isnan(median({})));
}

} // namespace
