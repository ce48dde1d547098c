// The window rule: which part of the 80 x 25 screen a terminal of another size shows, for a
// focus cell and the window shown before, and which sizes are too small for any window.
#include <gtest/gtest.h>

#include "console/view_window.h"

#include <functional>
#include <string>
#include <vector>

#include "console/screen.h"

namespace {

// One call of follow_focus: the terminal's size, the window shown before, the focus cell, and the
// window that must result. Focus cells and the windows' top left corners count from 1, so {1, 1}
// is the screen's own top left and {2, 1} on 24 rows shows rows 2 to 25.
struct WindowCase {
    const char* name;
    int rows; // the terminal's size
    int cols;
    ViewWindow before;
    int focus_row;
    int focus_col;
    ViewWindow expected;
};

// A focus past an edge becomes the last row or column shown: column 61 in 60 columns gives left =
// 61 - 60 + 1 = 2. The previous window matters too: on 24 rows, focus row 24 leaves {1, 1} and {2,
// 1} each as it was. The largest top is 25 - rows + 1, which pulls {6, 21} back to {2, 1} at 80 x
// 24.
const WindowCase WINDOW_CASES[] = {
    {"large enough: the whole screen", 25, 80, {1, 1}, 25, 80, {1, 1}},
    {"larger: still from the top left", 40, 120, {1, 1}, 25, 80, {1, 1}},
    {"larger after a smaller size: back to the top left", 40, 120, {2, 30}, 12, 40, {1, 1}},
    {"80 x 24, focus above row 25: rows 1-24", 24, 80, {1, 1}, 24, 80, {1, 1}},
    {"80 x 24, focus on row 25: rows 2-25", 24, 80, {1, 1}, 25, 1, {2, 1}},
    {"80 x 24, back on row 24 stays at rows 2-25", 24, 80, {2, 1}, 24, 5, {2, 1}},
    {"80 x 24, after a page key: rows 1-24", 24, 80, {2, 1}, 1, 1, {1, 1}},
    {"80 x 23 at row 25: rows 3-25", 23, 80, {1, 1}, 25, 40, {3, 1}},
    {"60 x 20, focus beyond the right edge", 20, 60, {1, 1}, 1, 61, {1, 2}},
    {"60 x 20, focus at the screen's far corner", 20, 60, {1, 1}, 25, 80, {6, 21}},
    {"60 x 20, moves back left only as far as needed", 20, 60, {6, 21}, 10, 15, {6, 15}},
    {"60 x 20, focus inside: nothing moves", 20, 60, {3, 10}, 15, 50, {3, 10}},
    {"the minimum, 20 x 3", 3, 20, {1, 1}, 13, 47, {11, 28}},
    {"a window beyond the screen after a resize is pulled back", 24, 80, {6, 21}, 25, 80, {2, 1}},
};

TEST(ViewWindow, FollowsTheFocusMovingOnlyAsFarAsNeeded) {
    for (const WindowCase& c : WINDOW_CASES) {
        SCOPED_TRACE(c.name);
        const ViewWindow window = follow_focus(c.before, c.rows, c.cols, c.focus_row, c.focus_col);
        EXPECT_EQ(window.top, c.expected.top);
        EXPECT_EQ(window.left, c.expected.left);
        // Whatever the size, the focus is in view.
        EXPECT_GE(c.focus_row, window.top);
        // Top plus rows is the first row below the window, so the bound is exclusive; the columns
        // work alike.
        EXPECT_LT(c.focus_row, window.top + c.rows);
        EXPECT_GE(c.focus_col, window.left);
        EXPECT_LT(c.focus_col, window.left + c.cols);
    }
}

// Either dimension alone can fail: 200 columns don't make up for a single row, nor 100 rows for 10
// columns.
TEST(ViewWindow, OnlyBelowTwentyByThreeIsTooSmall) {
    const struct {
        int rows;
        int cols;
        bool too_small;
    } cases[] = {{3, 20, false}, {2, 20, true},   {3, 19, true},  {24, 80, false},
                 {1, 200, true}, {100, 10, true}, {25, 80, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(is_too_small_for_view(c.rows, c.cols), c.too_small) << c.cols << " x " << c.rows;
    }
}

} // namespace

namespace {

TEST(TerminalLayout, TheLineTakesTheLastRowBelowTwentyFiveAndNoneAtIt) {
    const struct {
        const char* what;
        int rows;
        bool has_line;
        bool asking;
        // First the rows given to the page, then the line's row counted from 0, or -1 for no line.
        // On 24 rows {23, 23} puts the line right below page rows 0 to 22; {25, 24} lays it over
        // the page's last row. Asking claims a row even where has_line is false.
        TerminalLayout expected;
    } cases[] = {
        {"26 rows: under the page", 26, true, false, {25, 25}},
        {"40 rows: under the page", 40, false, false, {25, 25}},
        {"25 rows: the whole screen, no line", 25, true, false, {25, -1}},
        {"25 rows asking: over the last row, the window unmoved", 25, true, true, {25, 24}},
        {"24 rows: 23 rows of page and the line", 24, true, false, {23, 23}},
        {"24 rows without a line: all 24 rows", 24, false, false, {24, -1}},
        {"the minimum, 3 rows: 2 rows of page", 3, true, false, {2, 2}},
        {"3 rows asking", 3, false, true, {2, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminal_layout(c.rows, c.has_line, c.asking), c.expected) << c.what;
    }
}

// The line's parts as the console holds them.
void hold_parts(std::vector<std::string> parts, int name_part) {
    // The console's state is shared by the tests, so it starts afresh here; otherwise an earlier
    // question or withdrawn answer would carry over.
    console() = ConsoleState{};
    set_information_parts(parts, name_part);
}

// Parts are joined by two blanks: 9 + 2 + 6 + 2 + 11 = 30 columns. The name part, index 2, loses
// its front first: at 29 it has 10 columns, "...ng/name", and at 26 the 7 left are too few, so it
// goes. The second part is dropped whole at 16. The first is cut at a blank, 7 giving "first", and
// inside a word only when no whole word fits.
TEST(InformationLineFit, DropsPartsFromTheLastAndCutsTheFirstLast) {
    hold_parts({"first one", "second", "a/long/name"}, 2);
    const struct {
        int width;
        const char* text;
    } cases[] = {
        {80, "first one  second  a/long/name"},
        {30, "first one  second  a/long/name"},
        {29, "first one  second  ...ng/name"},
        {27, "first one  second  .../name"},
        {26, "first one  second"},
        {17, "first one  second"},
        {16, "first one"},
        {7, "first"},
        {5, "first"},
        {3, "fir"},
        {0, ""},
    };
    for (const auto& c : cases) {
        const FittedLine line = fitted_information_line(console(), c.width);
        EXPECT_EQ(line.text, c.text) << c.width;
        EXPECT_EQ(line.cursor, -1);
    }
}

TEST(InformationLineFit, AQuestionShowsTheEndOfTheAnswerWithTheCursor) {
    console() = ConsoleState{};
    // The text has 24 characters, so cursor 24 stands just after the last one.
    set_information_question("go to offset: 0x12345678", 24);
    FittedLine line = fitted_information_line(console(), 80);
    EXPECT_EQ(line.text, "go to offset: 0x12345678");
    EXPECT_EQ(line.cursor, 24);
    // One of the 20 columns stays free for the cursor: the last 19 characters are shown and the
    // cursor moves from 24 to 19, the last column counted from 0.
    line = fitted_information_line(console(), 20);
    EXPECT_EQ(line.text, " offset: 0x12345678");
    EXPECT_EQ(line.cursor, 19);
    EXPECT_TRUE(console().information_asking);
    set_information_line("plain");
    EXPECT_FALSE(console().information_asking);
    EXPECT_EQ(fitted_information_line(console(), 20).text, "plain");
    // An empty text leaves no parts at all, not one empty part.
    set_information_line("");
    EXPECT_EQ(console().information_parts, 0);
}

// A resize withdraws the answer shown over the last row at 25 rows: the same line marked again
// stays off it, until a key is taken or the line says something else (a find's next percent).
TEST(InformationAnswer, AResizeWithdrawsItUntilTheNextKeyOrANewLine) {
    const std::vector<std::string> values = {"0x18 le", "u16 25040"};
    const struct {
        const char* what;
        // What happens between the resize and the next marking. The lambdas capture the local
        // values by reference, so they may run only within this test.
        std::function<void()> after_resize;
        bool answer;
    } cases[] = {
        {"the same line", [&] { set_information_parts(values, -1); }, false},
        {"a key, then the same line",
         [&] {
             note_key_taken();
             set_information_parts(values, -1);
         },
         true},
        {"another line", [] { set_information_line("finding 26%  Esc stops"); }, true},
        {"a line with one part more",
         [&] {
             // The first two parts stay equal, so the line counts as new only if the number of
             // parts is compared as well.
             std::vector<std::string> longer = values;
             longer.emplace_back("u32 25040");
             set_information_parts(longer, -1);
         },
         true},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh console, so a withdrawal left in force by the case before
        // can't refuse the first marking.
        hold_parts(values, -1);
        mark_information_answer();
        ASSERT_TRUE(console().line_is_answer);
        withdraw_information_answer();
        EXPECT_FALSE(console().line_is_answer) << c.what;
        c.after_resize();
        // The marking under test: it takes effect only if the step before it lifted the
        // withdrawal.
        mark_information_answer();
        EXPECT_EQ(console().line_is_answer, c.answer) << c.what;
    }
    // A resize while no answer shows withdraws nothing.
    hold_parts(values, -1);
    // With no answer marked this must leave no withdrawal behind, or the marking of the same line
    // that follows would be refused.
    withdraw_information_answer();
    mark_information_answer();
    EXPECT_TRUE(console().line_is_answer);
}

} // namespace
