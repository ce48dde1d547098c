// The page keys: PgDn goes on while the known length reaches past the current page, PgUp
// back to page 1, Ctrl-PgDn on without limit past the end of the file; a page key that may
// not act does nothing at all.
//
// Whether a page key acted is seen on the screen and, where it must have done nothing, by
// typing a letter afterwards: it lands on the first cell of the page the editor is really on.
#include <gtest/gtest.h>

#include "tests/e2e/expectations.h"

namespace {

// A page key, the page the editor must then be on, and whether the screen was redrawn.
struct PageCase {
    const char* what;
    long length;                   // the file's length
    std::vector<std::string> keys; // page keys pressed from page 1
    long page;                     // the page then shown
};

const PageCase PAGE_CASES[] = {
    {"4000 bytes: PgDn reaches page 2", 4000, {"PageDown"}, 2},
    {"4000 bytes: PgDn stops on page 2", 4000, {"PageDown", "PageDown", "PageDown"}, 2},
    {"4001 bytes: PgDn reaches page 3", 4001, {"PageDown", "PageDown"}, 3},
    {"4001 bytes: PgDn stops on page 3", 4001, {"PageDown", "PageDown", "PageDown"}, 3},
    {"PgUp on page 1 stays", 4001, {"PageUp"}, 1},
    {"PgUp returns to page 1", 4001, {"PageDown", "PageDown", "PageUp", "PageUp", "PageUp"}, 1},
    {"Ctrl-PgDn past the end", 4001, {"PageDown", "PageDown", "C-PageDown", "C-PageDown"}, 5},
    {"PgDn after Ctrl-PgDn past the end",
     4001,
     {"C-PageDown", "C-PageDown", "C-PageDown", "PageDown"},
     4},
    {"PgUp from past the end", 4001, {"C-PageDown", "C-PageDown", "C-PageDown", "PageUp"}, 3},
};

class PageKeys : public ::testing::TestWithParam<PageCase> {};

// Shows a case by its description in test names and failure messages.
void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.what;
}

} // namespace

TEST_P(PageKeys, LeadToTheRightPage) {
    const PageCase& c = GetParam();
    // A pattern with a few markers, so that each page has its own look and cursor position.
    std::string file = plain_pattern(static_cast<std::size_t>(c.length));
    for (std::size_t at = 37; at < file.size(); at += 1013) {
        file[at] = (at / 1013) % 2 == 0 ? '\0' : '\xff';
    }
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "PAGES.BIN", file));
    send_keys(session, c.keys);
    EXPECT_TRUE(screen_shows(session, expected_page(file, c.page, c.length)));
    Position cursor = cursor_after_page(file, c.page, c.length);
    EXPECT_TRUE(cursor_shown_at(session, cursor.row, cursor.col));

    send_text(session, "@");
    long position = page_position(c.page, 1, 1);
    std::string typed = file;
    if (position > static_cast<long>(typed.size())) {
        typed.resize(static_cast<std::size_t>(position), '\0');
    }
    typed[static_cast<std::size_t>(position - 1)] = '@';
    EXPECT_TRUE(file_holds(session.work / "PAGES.BIN", typed));
}

INSTANTIATE_TEST_SUITE_P(Cases, PageKeys, ::testing::ValuesIn(PAGE_CASES), CaseName());

TEST(NewFile, ShowsBlueMarkersWithTheCursorInTheLastCell) {
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(start_session(session, with_arguments({"NEW.DAT"})));
    ASSERT_NO_FATAL_FAILURE(leave_title_screen(session));
    EXPECT_TRUE(screen_shows(session, marker_screen(BLUE)));
    EXPECT_TRUE(cursor_shown_at(session, 25, 80));
    EXPECT_TRUE(file_holds(session.work / "NEW.DAT", ""));

    // With a known length of 0 PgDn does nothing; Ctrl-PgDn shows page 2, also all markers.
    send_keys(session, {"PageDown", "C-PageDown"});
    EXPECT_TRUE(screen_shows(session, marker_screen(BLUE)));
    send_text(session, "N");
    EXPECT_TRUE(file_holds(session.work / "NEW.DAT", std::string(2000, '\0') + "N"));
    ExpectedScreen typed = marker_screen(BLUE);
    put_byte(typed, 1, 1, 'N');
    EXPECT_TRUE(screen_shows(session, typed));
    EXPECT_TRUE(cursor_shown_at(session, 25, 80));
}
