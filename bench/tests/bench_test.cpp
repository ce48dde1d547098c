// Tests of the benchmark's own parts whose faults would give wrong figures without failing:
// the terminal model, the page floor, the page expectations, the strace, callgrind and
// smaps_rollup readers, the start-up clock, the series that stops at a lost page, the median.
//
// Each test works on fixed input: escape sequences as ncurses writes them, pages of chosen
// bytes, and log lines in the forms strace -f -y, callgrind and /proc print. The session tests
// run /bin/sh in a pseudo-terminal and check what was sent and read, never how fast.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/page_floor.h"
#include "bench/programs.h"
#include "bench/pty_session.h"
#include "bench/report.h"
#include "bench/screen_model.h"
#include "bench/terminal_runs.h"
#include "bench/test_files.h"
#include "bench/trace_runs.h"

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

TEST(ScreenModel, ShorterTerminalScrollsAtItsOwnLastRow) {
    ScreenModel screen = make_screen(24);
    feed_screen(screen, "\x1b[24;1HA\r\nB\x1b[30;5HC");
    EXPECT_EQ(row_text(screen, 22, 0, 1), "A");
    EXPECT_EQ(row_text(screen, 23, 0, 5), "B   C");
    EXPECT_EQ(row_text(screen, 24, 0, 5), "     ");
    // A text expected on a row the terminal does not have is never on the screen.
    EXPECT_EQ(expected_fraction(screen, {{24, 0, U" "}}), 0.0);
    EXPECT_EQ(expected_fraction(screen, {{23, 0, U"B"}}), 1.0);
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

// What the text pages are for: every page of text, as the byte floor counts it, is a frame of
// fewer bytes than a pseudo-terminal hands its reader at once, and shows no marker.
TEST(TextPages, EveryPageFitsOneReadOfThePseudoTerminal) {
    constexpr std::size_t PAGE = 2000;
    const std::vector<std::uint8_t> text = text_bytes(1 << 20, 1);
    ASSERT_EQ(text.size(), std::size_t{1} << 20);
    long largest = 0;
    for (std::size_t start = 0; start + PAGE <= text.size(); start += PAGE) {
        const std::span<const std::uint8_t> page(text.data() + start, PAGE);
        largest = std::max(largest, floor_total(page_floor(page)));
        ASSERT_EQ(std::count_if(page.begin(), page.end(),
                                [](std::uint8_t byte) { return byte == 0 || byte == 255; }),
                  0)
            << "page at " << start;
    }
    EXPECT_LT(largest, 4096);
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 0);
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

std::u32string ascii(const std::string& text) {
    return std::u32string(text.begin(), text.end());
}

TEST(Programs, PageExpectations) {
    std::vector<Program> programs = bench_programs("/bin/true", {"\x1b[6~", "\x1b[F", "", "", ""});
    ASSERT_EQ(programs.size(), 4u);
    std::vector<std::uint8_t> data(3 * 2000, 'x');
    data[2000] = 0;
    data[2000 + 24 * 80 - 1] = 'y';

    // The editor's page 1 at 80 x 25 and, windowed at 80 x 24, its first 23 rows above the
    // information line.
    std::vector<ExpectedText> full = page_expectation(programs[0], data, 1);
    ASSERT_EQ(full.size(), 25u);
    EXPECT_EQ(full[0].text.substr(0, 2), U"0x");
    EXPECT_EQ(full[23].text.back(), U'y');
    Program windowed = windowed_editor(programs[0], 24);
    EXPECT_EQ(windowed.page_bytes, 1840);
    EXPECT_EQ(page_expectation(windowed, data, 1).size(), 23u);

    // The peers: the offsets of the first and the last row of the page after k PgDn.
    struct Case {
        std::size_t program;
        long page;
        int first_row;
        std::string first;
        int last_row;
        std::string last;
    };
    const Case cases[] = {
        {1, 2, 0, "00000300", 23, "00000470"},
        {2, 2, 1, "     2E0", 23, "     440"},
        {3, 2, 0, "000002E0", 23, "00000450"},
    };
    for (const Case& test : cases) {
        std::vector<ExpectedText> expect =
            page_expectation(programs[test.program], data, test.page);
        ASSERT_EQ(expect.size(), 2u) << programs[test.program].name;
        EXPECT_EQ(expect[0].row, test.first_row) << programs[test.program].name;
        EXPECT_EQ(expect[0].text, ascii(test.first)) << programs[test.program].name;
        EXPECT_EQ(expect[1].row, test.last_row) << programs[test.program].name;
        EXPECT_EQ(expect[1].text, ascii(test.last)) << programs[test.program].name;
    }
    EXPECT_EQ(programs[3].page_bytes, 384);
    EXPECT_EQ(programs[3].page_step, 368);
}

TEST(MemoryReader, SmapsRollup) {
    const std::string rollup = "55d0c1a4f000-7ffd8e5f3000 ---p 00000000 00:00 0   [rollup]\n"
                               "Rss:                4252 kB\n"
                               "Pss:                2620 kB\n"
                               "Pss_Dirty:           692 kB\n"
                               "Pss_Anon:            552 kB\n"
                               "Shared_Clean:       1856 kB\n"
                               "Private_Clean:      1704 kB\n"
                               "Private_Dirty:       692 kB\n"
                               "Private_Hugetlb:       0 kB\n";
    MemoryUse use = parse_smaps_rollup(rollup);
    EXPECT_EQ(use.rss_kib, 4252);
    EXPECT_EQ(use.pss_kib, 2620);
    EXPECT_EQ(use.private_kib, 1704 + 692);
    EXPECT_EQ(use.private_dirty_kib, 692);

    MemoryUse missing = parse_smaps_rollup("Rss: 10 kB\nPrivate_Dirty: 3 kB");
    EXPECT_EQ(missing.rss_kib, 10);
    EXPECT_EQ(missing.pss_kib, -1);
    EXPECT_EQ(missing.private_kib, 3);
    EXPECT_EQ(missing.private_dirty_kib, 3);
    EXPECT_EQ(memory_use(-1).rss_kib, -1);
}

// The breakdown by mapping: the program's own segments by their permissions, a .bss (the
// anonymous mapping right after a file's writable one) with its file's data, libraries by name,
// the loader as ld.so, and other anonymous mappings apart; groups without private pages left out.
TEST(MemoryReader, SmapsByMapping) {
    const auto mapping = [](const char* header, int clean, int dirty) {
        return std::string(header) +
               "\nRss: 99 kB\nShared_Clean: 7 kB\nPrivate_Clean: " + std::to_string(clean) +
               " kB\nPrivate_Dirty: " + std::to_string(dirty) + " kB\nSwap: 0 kB\n";
    };
    const std::string smaps =
        mapping("5600-5605 r--p 00000000 08:01 12 /opt/bin/quorvel", 20, 0) +
        mapping("5605-5620 r-xp 00005000 08:01 12 /opt/bin/quorvel", 100, 0) +
        mapping("5620-5624 r--p 00020000 08:01 12 /opt/bin/quorvel", 16, 8) +
        mapping("5624-5627 rw-p 00024000 08:01 12 /opt/bin/quorvel", 0, 12) +
        mapping("5627-5640 rw-p 00000000 00:00 0", 0, 40) +
        mapping("6000-6020 rw-p 00000000 00:00 0                  [heap]", 0, 76) +
        mapping("7000-7003 rw-p 00000000 00:00 0", 0, 8) +
        mapping("7010-7020 r-xp 00028000 08:01 40 /usr/lib/x86_64-linux-gnu/libc.so.6", 4, 0) +
        mapping("7020-7022 rw-p 001d3000 08:01 40 /usr/lib/x86_64-linux-gnu/libc.so.6", 0, 8) +
        mapping("7022-702f rw-p 00000000 00:00 0", 0, 20) +
        mapping("7030-7031 r--p 00000000 08:01 41 /usr/lib/locale/C.utf8/LC_CTYPE", 0, 0) +
        mapping("7040-7042 rw-p 00033000 08:01 42 /usr/lib64/ld-linux-x86-64.so.2", 0, 16) +
        mapping("7ff0-7ff3 rw-p 00000000 00:00 0                  [stack]", 0, 48) +
        mapping("7ff4-7ff5 r-xp 00000000 00:00 0                  [vdso]", 0, 0);
    const std::vector<MappingMemory> groups = parse_smaps(smaps, "quorvel");
    struct Expected {
        const char* mapping;
        long clean;
        long dirty;
    };
    const std::vector<Expected> expected = {
        {"the program: code", 100, 0},
        {"the program: read-only data", 36, 8},
        {"the program: data and .bss", 0, 52},
        {"heap", 0, 76},
        {"stack", 0, 48},
        {"libc", 4, 28},
        {"ld.so", 0, 16},
        {"other anonymous mappings", 0, 8},
    };
    ASSERT_EQ(groups.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(groups[i].mapping, expected[i].mapping) << i;
        EXPECT_EQ(groups[i].clean_kib, expected[i].clean) << expected[i].mapping;
        EXPECT_EQ(groups[i].dirty_kib, expected[i].dirty) << expected[i].mapping;
    }
    EXPECT_TRUE(memory_by_mapping(-1, "/opt/bin/quorvel").empty());
}

TEST(Session, StartUpCountsFromTheChildsExec) {
    Clock::time_point before = Clock::now();
    Session session = start_session({"/bin/sh", "-c", "printf ready; sleep 1"}, {}, "/");
    Clock::time_point started = Clock::now();
    ASSERT_GT(session.pid, 0);
    EXPECT_GE(session.exec_at, before);
    EXPECT_LE(session.exec_at, started);
    WaitRule rule;
    rule.expect = {{0, 0, U"ready"}};
    Burst burst = read_burst(session, session.exec_at, rule);
    EXPECT_TRUE(burst.complete);
    EXPECT_EQ(burst.bytes, 5);
    EXPECT_GT(burst.first_seconds, 0.0);
    EXPECT_EQ(burst.first_seconds, burst.seconds);
    end_session(session, {}, 100);
}

TEST(Session, SeriesStopsAtTheFirstPageThatDoesNotCome) {
    // The shell shows no page; the terminal only echoes the keys it is sent.
    Program program = bench_programs("/bin/sh", {"\x1b[6~", "", "", "", ""})[0];
    program.has_title_screen = false;
    Session session = start_session({"/bin/sh", "-c", "sleep 5"}, {}, "/");
    ASSERT_GT(session.pid, 0);
    std::vector<std::uint8_t> data(4000, 'x');
    std::vector<Burst> bursts = press_page_down(session, program, data, 30, {20, 20, 50});
    ASSERT_EQ(bursts.size(), 30u);
    for (const Burst& burst : bursts) {
        EXPECT_FALSE(burst.complete);
    }
    // Only the first key was sent: its echo "^[[6~" is all that came back. The drain waits
    // for those five bytes however late they come, then long enough for a second echo to show.
    WaitRule drain;
    drain.min_bytes = std::max(0L, 5 - static_cast<long>(session.total_bytes));
    drain.idle_ms = 200;
    drain.timeout_ms = 5000;
    read_burst(session, Clock::now(), drain);
    EXPECT_EQ(session.total_bytes, 5);
    end_session(session, {}, 100);
}

// The floor program writes a page as bare glyphs after a cursor home, or, coloured, exactly
// the bytes the page's floor counts: the PgDn bound and the byte floor measure the same page.
TEST(FloorProgram, WritesThePageAsTheFloorCountsIt) {
    std::vector<std::uint8_t> page(2000, 'A');
    page[0] = 0;      // a marker first: the coloured page's first change is the floor's too
    page[1] = 1;      // a glyph of three bytes
    page[500] = 255;  // a marker amid the page, whose cursor move comes at the end
    page[501] = 0x80; // a glyph of two bytes
    char folder_template[] = "/tmp/quorvel-floor-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::string file = std::string(folder_template) + "/page.bin";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(page.data()),
               static_cast<std::streamsize>(page.size()));
    const PageFloor floor = page_floor(page);
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        long bytes;
    };
    const std::vector<Case> cases = {
        {"bare glyphs", {QUORVEL_BENCH_FLOOR, file}, 3 + floor.glyph_bytes},
        {"coloured", {QUORVEL_BENCH_FLOOR, "--colours", file}, floor_total(floor)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Session session = start_session(test.argv, {}, "/");
        ASSERT_GT(session.pid, 0);
        WaitRule rule;
        rule.expect = {{0, 0, U"0\u263AAA"}, {6, 20, U"0\u00C7A"}};
        rule.min_bytes = test.bytes;
        rule.idle_ms = 100;
        const Burst burst = read_burst(session, session.exec_at, rule);
        EXPECT_TRUE(burst.complete);
        EXPECT_EQ(burst.bytes, test.bytes);
        end_session(session, {"q"}, 1000);
    }
    std::remove(file.c_str());
    rmdir(folder_template);
}

// Key by key, every page's PgDn reaches each of the three programs and gives a sample of each:
// a key sent to the wrong one would leave a page that never comes.
TEST(PairedRun, EveryPageGivesASampleOfEachProgram) {
    BenchContext context;
    context.keys = terminal_keys();
    context.presses = 3;
    context.folder = make_work_folder("/tmp");
    ASSERT_FALSE(context.folder.empty());
    context.environment = bench_environment(context.folder, "/bin/true");
    const PageFile pages{"PAGES.DAT", random_bytes(5 * 2000, 3)};
    ASSERT_TRUE(write_whole_file(context.folder + "/" + pages.file, pages.data));
    const Program floor = floor_program(QUORVEL_BENCH_FLOOR, context.keys, false);
    const Program coloured = floor_program(QUORVEL_BENCH_FLOOR, context.keys, true);
    PairedFigures figures;
    measure_paired_run(floor, floor, coloured, context, pages, figures);
    EXPECT_EQ(figures.incomplete, 0);
    for (const std::vector<double>* samples :
         {&figures.editor_seconds, &figures.floor_seconds, &figures.coloured_seconds,
          &figures.ratios, &figures.coloured_ratios, &figures.colours_cost}) {
        ASSERT_EQ(samples->size(), 3u);
        EXPECT_TRUE(std::all_of(samples->begin(), samples->end(), [](double x) { return x > 0; }));
    }
    remove_folder(context.folder);
}

TEST(Report, Median) {
    EXPECT_EQ(median({3, 1, 2}), 2);
    EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
    EXPECT_TRUE(std::isnan(median({})));
}

} // namespace
