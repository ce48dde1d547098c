// The text screen's rules on the in-memory cell memory: printing with the fit check and the
// pending wrap, line ends and the text window's scroll, colours, clearing, cursor placing,
// the scroll owed at start-up, and printing to a redirected standard output.
#include <string>

#include "system/failure.h"
#include "tests/console/screen_fixture.h"
#include "tests/support/test_run.h"

namespace {

// Scrolled once: rows 2 to 24 moved up, row 24 blank, row 25 untouched.
const std::string WINDOW_SCROLLED = "BCDEFGHIJKLMNOPQRSTUVWX Y";

// One printing case: the cursor goes to (row, col), run prints, then the signature, the cursor and
// one stretch of text are compared. The length of text sets how many cells are read back, so its
// trailing characters also check the neighbouring cells. An end_col of 81 stands for a pending
// wrap. As run is a plain function pointer, its lambdas can capture nothing and use only
// namespace-scope data.
struct PrintCase {
    const char* name;
    int row; // the text cursor before
    int col;
    void (*run)();
    std::string signature;
    int end_row; // the text cursor after
    int end_col;
    int text_row; // where the text is expected
    int text_col;
    std::string text;
};

// Ends in column 77, so the expected "xAAA" from there shows the last x and the three cells of row
// 1 that stay.
const std::string SEVENTY_SEVEN(77, 'x');
// One more than a row holds: 80 fill row 1 and the last goes to row 2, column 1, leaving the
// cursor in column 2.
const std::string EIGHTY_ONE(81, 'w');

// In the second case "ab" needs two cells and only one is left, so the line end comes first. It
// scrolls rows 1 to 24 and puts the cursor on row 24, where "ab" ends with the cursor in column 3.
// The signature is then B to X, the new a, and the untouched Y of row 25. The table copies PATTERN
// and WINDOW_SCROLLED, so it must stay below their definitions.
const PrintCase PRINT_CASES[] = {
    {"one character in the last cell stays pending", 25, 80, [] { print_text("0"); }, PATTERN, 25,
     81, 25, 80, "0"},
    {"two characters at the last cell make a line end first", 25, 80, [] { print_text("ab"); },
     "BCDEFGHIJKLMNOPQRSTUVWXaY", 24, 3, 24, 1, "ab "},
    {"empty line on row 24 scrolls the text window", 24, 5, [] { print_line(""); }, WINDOW_SCROLLED,
     24, 1, 25, 1, "YYY"},
    {"empty line on row 25 scrolls the text window only", 25, 9, [] { print_line(""); },
     WINDOW_SCROLLED, 24, 1, 25, 1, "YYY"},
    {"77 characters fit in row 1", 1, 1, [] { print_line(SEVENTY_SEVEN); },
     "xBCDEFGHIJKLMNOPQRSTUVWXY", 2, 1, 1, 77, "xAAA"},
    {"line end in the middle moves one row down", 10, 40, [] { print_line("q"); }, PATTERN, 11, 1,
     10, 40, "qJ"},
    {"text longer than a row from column 1 has no line end first", 1, 1,
     [] { print_text(EIGHTY_ONE); }, "wwCDEFGHIJKLMNOPQRSTUVWXY", 2, 2, 2, 1, "wB"},
    {"text that does not fit the rest of the row starts on the next", 1, 79,
     [] { print_text("abc"); }, "AaCDEFGHIJKLMNOPQRSTUVWXY", 2, 4, 2, 1, "abcB"},
    {"text that fits exactly leaves the wrap pending", 1, 79, [] { print_text("ab"); }, PATTERN, 1,
     81, 1, 78, "Aab"},
    {"a store keeps the pending wrap", 3, 80,
     [] {
         // The a fills column 80 and leaves the wrap pending. The b can reach row 4, column 1 only
         // if the store in between leaves that state alone.
         print_text("a");
         store_cell(5, 5, 'Z', 2);
         print_text("b");
     },
     "ABCbEFGHIJKLMNOPQRSTUVWXY", 4, 2, 3, 80, "a"},
    {"place_cursor cancels the pending wrap", 25, 80,
     [] {
         // Without the place_cursor that follows, the 1 would wrap and scroll. With it, the 1
         // replaces the 0 in the last cell and the pattern stays whole.
         print_text("0");
         place_cursor(25, 80, 1);
         print_text("1");
     },
     PATTERN, 25, 81, 25, 80, "1"},
};

} // namespace

TEST_F(ConsoleTest, PrintingFollowsTheFitCheckPendingWrapAndLineEnd) {
    for (const PrintCase& c : PRINT_CASES) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case needs its own fresh pattern.
        set_up_pattern_screen();
        place_cursor(c.row, c.col, 0);
        c.run();
        EXPECT_EQ(screen_signature(), c.signature);
        EXPECT_EQ(console().cursor_row, c.end_row);
        EXPECT_EQ(console().cursor_col, c.end_col);
        EXPECT_EQ(row_text(c.text_row, c.text_col, c.text.size()), c.text);
    }
}

TEST_F(ConsoleTest, StoreCellWritesCodeAndAttributeAndMovesNoCursor) {
    place_cursor(7, 9, 1);
    set_colour(2, 0);
    // Attribute 1 differs from the current attribute 2, which shows that a store uses the
    // attribute it is given.
    store_cell(25, 80, 255, 1);
    EXPECT_EQ(row_text(25, 80, 1), "\xFF");
    EXPECT_EQ(cell_attribute(25, 80), 1);
    EXPECT_EQ(console().cursor_row, 7);
    EXPECT_EQ(console().cursor_col, 9);
    EXPECT_EQ(console().attribute, 2);
    EXPECT_TRUE(console().cursor_visible);
}

// A run of stores writes its cells, up to the last column, leaving the cells around it, the
// cursors, a pending wrap and the current attribute as they were.
TEST_F(ConsoleTest, StoreCellsWritesARunOfCellsAndMovesNoCursor) {
    place_cursor(25, 80, 1);
    print_text("0");
    // The a in column 10 and the b in column 80 are guards: the runs cover columns 11 to 15 and 78
    // to 79, right beside them.
    store_cell(3, 10, 'a', 7);
    store_cell(3, 80, 'b', 7);
    // The length is given because the run contains a zero byte, at which a plain C string would
    // end.
    store_cells(3, 11, std::string_view("xy\0\xFFz", 5), 1);
    store_cells(3, 78, "pq", 2);
    EXPECT_EQ(row_text(3, 10, 6), std::string("axy\0\xFFz", 6));
    EXPECT_EQ(row_text(3, 78, 3), "pqb");
    for (int col = 11; col <= 15; ++col) {
        EXPECT_EQ(cell_attribute(3, col), 1) << col;
    }
    EXPECT_EQ(cell_attribute(3, 10), 7);
    EXPECT_EQ(cell_attribute(3, 79), 2);
    EXPECT_EQ(cell_attribute(3, 80), 7);
    EXPECT_EQ(console().cursor_row, 25);
    EXPECT_EQ(console().cursor_col, 81);
    EXPECT_EQ(console().attribute, 7);
}

TEST_F(ConsoleTest, PrintingUsesTheCurrentAttribute) {
    place_cursor(3, 1, 1);
    set_colour(1, 0);
    print_text("0");
    set_colour(7);
    print_text("1");
    EXPECT_EQ(cell_attribute(3, 1), 1);
    EXPECT_EQ(cell_attribute(3, 2), 7);
}

TEST_F(ConsoleTest, ColoursGiveTheAttribute) {
    struct ColourCase {
        const char* name;
        std::vector<std::pair<int, int>> calls; // background -1: not given
        int attribute;
    };
    // The attribute is the low four bits of the foreground, the low three bits of the background
    // times 16, and 0x80 for a foreground from 16 on. So {17, 0} gives 1 + 0x80 = 0x81, {7, 15}
    // gives 7 + 0x70 = 0x77, and {7, 1} then {4, -1} keeps 0x10 and gives 0x14.
    const ColourCase cases[] = {
        {"grey on black", {{7, 0}}, 7},
        {"green keeps the background", {{7, 0}, {2, -1}}, 2},
        {"grey again", {{7, 0}, {2, -1}, {7, -1}}, 7},
        {"blue", {{1, 0}}, 1},
        {"background shifts by four bits", {{7, 3}}, 0x37},
        {"a foreground from 16 blinks", {{17, 0}}, 0x81},
        {"bit 3 of the background never reaches the attribute", {{7, 15}}, 0x77},
        {"foreground alone keeps a non-black background", {{7, 1}, {4, -1}}, 0x14},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_up_pattern_screen();
        for (auto [foreground, background] : c.calls) {
            // The -1 is passed on as it stands, so set_colour must take it as a background left
            // out, although it rejects -1 as a foreground.
            set_colour(foreground, background);
        }
        EXPECT_EQ(console().attribute, c.attribute);
    }
}

TEST_F(ConsoleTest, ClearMakesBlanksInTheCurrentAttributeAndHomesTheCursor) {
    place_cursor(12, 40, 1);
    set_colour(1, 0);
    print_text("0");
    set_colour(7, 0);
    clear_screen();
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        EXPECT_EQ(screen_row(row), std::string(80, ' ')) << "row " << row;
        for (int col = 1; col <= SCREEN_COLS; ++col) {
            // An assertion that stops at the first wrong cell keeps a failed clear from reporting
            // up to 2000 cells.
            ASSERT_EQ(cell_attribute(row, col), 7) << row << "," << col;
        }
    }
    EXPECT_EQ(console().cursor_row, 1);
    EXPECT_EQ(console().cursor_col, 1);
    EXPECT_TRUE(console().cursor_visible);

    // The second round uses another attribute and a hidden cursor, so a clear that always used 7
    // or always showed the cursor would fail here.
    place_cursor(5, 5, 0);
    set_colour(2, 0);
    clear_screen();
    EXPECT_EQ(cell_attribute(25, 80), 2);
    EXPECT_FALSE(console().cursor_visible);
}

TEST_F(ConsoleTest, BadCursorAndColourArgumentsAreIllegalFunctionCalls) {
    struct BadCall {
        const char* name;
        void (*run)();
    };
    // Each call has one argument a single step outside its range, and the others are valid. The
    // accepted ranges are rows 1 to 25, columns 1 to 80, visible 0 or 1, foregrounds 0 to 31 and
    // backgrounds 0 to 15.
    const BadCall calls[] = {
        {"row 26", [] { place_cursor(26, 1, 1); }},
        {"column 81", [] { place_cursor(1, 81, 1); }},
        {"row 0", [] { place_cursor(0, 1, 1); }},
        {"column 0", [] { place_cursor(1, 0, 0); }},
        {"visible 2", [] { place_cursor(1, 1, 2); }},
        {"foreground 32", [] { set_colour(32); }},
        {"negative foreground", [] { set_colour(-1, 0); }},
        {"background 16", [] { set_colour(7, 16); }},
    };
    for (const BadCall& call : calls) {
        SCOPED_TRACE(call.name);
        set_up_pattern_screen();
        ProgramExit exit = run_until_exit(call.run);
        EXPECT_EQ(exit.code, ERR_ILLEGAL_FUNCTION_CALL);
        EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
        // The report is matched only up to "at ", so what follows may vary, but both spaces before
        // "at" count.
        EXPECT_NE(termination().report.find("Illegal function call in module QUORVEL  at "),
                  std::string::npos);
    }
}

TEST_F(ConsoleTest, TheLastCellAndTheLargestColoursAreAccepted) {
    place_cursor(25, 80, 1);
    // 31 gives 0x0F and the blink bit 0x80, and 15 is cut to 7 and gives 0x70, together 0xFF.
    set_colour(31, 15);
    EXPECT_EQ(console().cursor_row, 25);
    EXPECT_EQ(console().cursor_col, 80);
    EXPECT_EQ(console().attribute, 0xFF);
}

TEST(ConsoleStart, CursorFoundOnRow25ScrollsTheTextWindowBeforeTheFirstOperation) {
    reset_program_state();
    start_console(25, 7, false);
    EXPECT_EQ(console().cursor_row, 24);
    EXPECT_EQ(console().cursor_col, 7);
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        // The letters go straight into the cell memory, because a console operation could carry
        // out the owed scroll before the pattern is complete.
        console().cells[static_cast<std::size_t>((row - 1) * SCREEN_COLS)].code =
            static_cast<std::uint8_t>('A' + row - 1);
    }
    print_text("x");
    // The second print must not scroll again: the signature shows exactly one scroll, and both
    // letters stand side by side on row 24.
    print_text("y");
    EXPECT_EQ(screen_signature(), WINDOW_SCROLLED);
    EXPECT_EQ(row_text(24, 7, 2), "xy");
}

TEST(ConsoleStart, CursorFoundElsewhereStaysWithoutAScroll) {
    reset_program_state();
    start_console(12, 30, false);
    console().cells[0].code = 'A';
    print_text("x");
    EXPECT_EQ(screen_row(1)[0], 'A');
    EXPECT_EQ(row_text(12, 30, 1), "x");
}

TEST(ConsoleStart, SetUpClearsToGreyBlanksWithTheCursorHomeAndHidden) {
    reset_program_state();
    start_console(25, 7, false);
    // Index 100 is row 2, column 21. This stray cell and the colour set next must both be gone
    // after the set-up.
    console().cells[100] = {'Q', 0x1F};
    set_colour(3, 1);
    setup_text_screen();
    for (const ScreenCell& cell : console().cells) {
        ASSERT_EQ(cell, (ScreenCell{32, 7}));
    }
    EXPECT_EQ(console().cursor_row, 1);
    EXPECT_EQ(console().cursor_col, 1);
    EXPECT_FALSE(console().cursor_visible);
    EXPECT_EQ(console().attribute, 7);
}

TEST(ConsoleRedirected, PrintedTextGoesToStandardOutputWithCrLf) {
    reset_program_state();
    start_console(1, 1, true);
    setup_text_screen();
    select_screen_memory();
    place_cursor(3, 4, 1);
    print_text("ab");
    print_line("cd");
    print_line("");
    // Only printing is redirected: the store still reaches the cell memory, while row 3 stays
    // blank and the cursor stays where place_cursor put it.
    store_cell(1, 1, 'S', 7);
    EXPECT_EQ(memory_host().output, "abcd\r\n\r\n");
    EXPECT_EQ(screen_row(3), std::string(80, ' '));
    EXPECT_EQ(console().cursor_row, 3);
    EXPECT_EQ(console().cursor_col, 4);
    EXPECT_EQ(screen_row(1)[0], 'S');
}
