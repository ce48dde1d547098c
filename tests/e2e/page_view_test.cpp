// The page view of real binary files, checked cell by cell against the file's bytes: glyph
// and colour of every one of the 2000 cells, and where the view leaves the visible cursor.
//
// The files are copies of programs on the machine (the editor's own binary and a small system
// program), so their bytes are whatever a compiler and linker produced: many zero bytes, runs
// of 255, control codes and every high code. The pages are shown with colours and UTF-8, in
// the C locale (ASCII), and on a terminal without colours.
#include <gtest/gtest.h>

#include "tests/e2e/expectations.h"

namespace {

// A page key pressed some times, and the page it must lead to.
struct PageStep {
    const char* key;
    int presses;
    long page;
};

// A terminal type and locale to show the pages on.
struct Display {
    const char* what;
    const char* term;
    const char* lang;
    bool colours;
    GlyphSet glyphs;
};

const Display DISPLAYS[] = {
    {"colours and UTF-8", "tmux-256color", "C.UTF-8", true, GlyphSet::UTF8},
    {"colours and locale C", "tmux-256color", "C", true, GlyphSet::ASCII},
    {"no colours", "xterm-mono", "C.UTF-8", false, GlyphSet::UTF8},
};

class Displays : public ::testing::TestWithParam<Display> {};

// Shows a case by its description in test names and failure messages.
void PrintTo(const Display& c, std::ostream* out) {
    *out << c.what;
}

const Display& DEFAULT_DISPLAY = DISPLAYS[0];

// Checks the screen and the visible cursor for one page of a file.
void expect_page(const TmuxSession& session, const std::string& file, long page,
                 const Display& display = DEFAULT_DISPLAY) {
    long known_length = static_cast<long>(file.size());
    SCOPED_TRACE("page " + std::to_string(page));
    ExpectedScreen expected = expected_page(file, page, known_length, display.glyphs);
    EXPECT_TRUE(screen_shows(session, expected, display.colours));
    if (!display.colours) {
        std::string differences = style_differences(capture_pane(session), expected);
        EXPECT_TRUE(differences.empty()) << differences;
    }
    Position cursor = cursor_after_page(file, page, known_length);
    EXPECT_TRUE(cursor_shown_at(session, cursor.row, cursor.col));
}

// A small program of the system, for a file with few pages.
std::string small_system_program() {
    for (const char* path : {"/usr/bin/true", "/bin/true", "/usr/bin/env"}) {
        if (std::filesystem::exists(path)) {
            return read_file(path);
        }
    }
    return {};
}

} // namespace

TEST_P(Displays, ShowEveryCellOfTheEditorsOwnBinary) {
    const Display& display = GetParam();
    std::string file = read_file(QUORVEL_BINARY);
    ASSERT_GT(file.size(), 20u * PAGE_CELLS);
    TmuxSession session;
    SessionOptions options;
    options.term = display.term;
    options.lang = display.lang;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "PROG.BIN", file, options));
    const PageStep steps[] = {
        {"PageDown", 0, 1},
        {"PageDown", 1, 2},
        {"PageDown", 7, 9},
        {"PageUp", 1, 8},
    };
    for (const PageStep& step : steps) {
        send_repeated(session, step.key, step.presses);
        expect_page(session, file, step.page, display);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Displays, ::testing::ValuesIn(DISPLAYS), CaseName());

TEST(PageView, StopsAfterTheLastByteOfASmallProgram) {
    std::string file = small_system_program();
    ASSERT_GT(file.size(), 2u * PAGE_CELLS);
    ASSERT_NE(file.size() % PAGE_CELLS, 0u) << "the last page must be a partial one";
    long last_page = static_cast<long>(file.size() + PAGE_CELLS - 1) / PAGE_CELLS;
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "TRUE.EXE", file));
    expect_page(session, file, 1);
    send_repeated(session, "PageDown", static_cast<int>(last_page - 1));
    expect_page(session, file, last_page);

    // PgDn on the last page does nothing, so the next key is written on this page's first cell.
    send_keys(session, {"PageDown"});
    send_text(session, "Z");
    std::string changed = file;
    changed[static_cast<std::size_t>(page_position(last_page, 1, 1) - 1)] = 'Z';
    EXPECT_TRUE(file_holds(session.work / "TRUE.EXE", changed));
    EXPECT_TRUE(
        screen_shows(session, expected_page(changed, last_page, static_cast<long>(file.size()))));
}
