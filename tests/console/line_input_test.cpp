// The edited input line: the key table as data (keys in, line and bells out), the echo on
// the screen, the break, and redirected input that runs out.
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/line_input.h"
#include "system/failure.h"
#include "tests/console/screen_fixture.h"
#include "tests/support/test_run.h"

namespace {

// The prompt is 26 characters long, so typing starts in column 27 and 54 typed characters fill an
// 80-column row. The row and scroll tests below rest on these numbers.
constexpr std::string_view PROMPT = "FILE NAME (W/ EXTENTION)? ";

// One part of a key script: a run of typed characters or one decoded key.
struct Keys {
    // The constructors are left implicit so that a script can mix text and keys in one braced
    // list, such as {"abc", LEFT, "X"}.
    std::vector<KeyString> keys;
    Keys(std::string_view text) {
        // Reading each byte as unsigned char keeps codes from 128 up positive and fits the 8-bit
        // code field without a narrowing conversion, which the braces would reject for plain char.
        for (unsigned char byte : text) {
            keys.push_back({KeyKind::CHARACTER, byte});
        }
    }
    // This overload and the next are needed because C++ applies only one user-defined conversion
    // implicitly: a literal would otherwise have to become a string_view first and then a Keys.
    Keys(const char* text) : Keys(std::string_view(text)) {}
    Keys(const std::string& text) : Keys(std::string_view(text)) {}
    Keys(KeyString key) : keys{key} {}
};

KeyString code(std::uint8_t value) {
    return {KeyKind::CHARACTER, value};
}
KeyString scan(std::uint8_t value) {
    return {KeyKind::SCAN, value};
}
const KeyString ENTER = code(13);
const KeyString LEFT = scan(SCAN_LEFT);
const KeyString RIGHT = scan(SCAN_RIGHT);
const KeyString HOME = scan(SCAN_HOME);
const KeyString END = scan(SCAN_END);
const KeyString INS = scan(SCAN_INS);
const KeyString DEL = scan(SCAN_DEL);
const KeyString TAB = code(9);
const KeyString BACKSPACE = code(8);
const KeyString ESC = code(27);
const KeyString DROPPED = {KeyKind::DROPPED, 0};

// Queues the parts in order and adds nothing, so a script that is to end the line must bring its
// own Enter.
void type_script(const std::vector<Keys>& parts) {
    for (const Keys& part : parts) {
        for (KeyString key : part.keys) {
            type_key(key);
        }
    }
}

struct LineCase {
    const char* name;
    std::vector<Keys> keys; // Enter is added at the end
    std::string line;
    int bells;
};

// 255 is the longest line the editor holds, and 250 leaves room for five more characters. Both
// strings and the key constants above must stay in front of LINE_CASES, which copies them: objects
// at this level are initialised in the order of their definitions.
const std::string X255(255, 'x');
const std::string X250(250, 'x');

// The index counts from 0: after "abc" it is 3, two Lefts make it 1, and X then replaces b (aXc)
// or, after Ins, goes before it (aXbc). Near the limit a whole group of up to sixteen typed-ahead
// characters is refused with one bell. Behind 250 characters, a to p would make 266 and are
// dropped, while q to t make 254 and stay. The END in between matters, since it makes the letters
// start a group of their own.
const LineCase LINE_CASES[] = {
    {"Enter at once gives the empty line", {}, "", 0},
    {"overwrite mode replaces", {"abc", LEFT, LEFT, "X"}, "aXc", 0},
    {"insert mode after Ins", {"abc", LEFT, LEFT, INS, "X"}, "aXbc", 0},
    {"Ins twice is overwrite again", {"abc", LEFT, INS, INS, "X"}, "abX", 0},
    {"a cursor key goes back to overwrite", {"abc", INS, LEFT, "X"}, "abX", 0},
    {"blanks and letter case stay", {"  My File  "}, "  My File  ", 0},
    {"codes 29 and 28 are Left and Right", {"abc", code(29), code(29), code(28), "Y"}, "abY", 0},
    {"Home and End and codes 11 and 14",
     {"abc", HOME, "X", END, "Y", code(11), "Z", code(14), "W"},
     "ZbcYW",
     0},
    {"Right at the end types a blank", {"ab", RIGHT, "c"}, "ab c", 0},
    {"Backspace deletes before the index", {"abc", LEFT, BACKSPACE}, "ac", 0},
    {"Backspace at index 0 deletes the first character", {"abc", HOME, BACKSPACE}, "bc", 0},
    {"Backspace on an empty line does nothing", {BACKSPACE, "a"}, "a", 0},
    {"Del deletes at the index", {"abc", HOME, DEL}, "bc", 0},
    {"Del at the end does nothing", {"abc", DEL}, "abc", 0},
    {"Tab at index 3 adds five blanks", {"abc", TAB}, "abc     ", 0},
    {"Tab at index 0 adds eight blanks", {TAB, "a"}, "        a", 0},
    {"Tab in insert mode inserts", {"ab", HOME, INS, TAB}, "        ab", 0},
    {"Tab in overwrite mode overwrites", {"abcdefghij", HOME, TAB}, "        ij", 0},
    {"Esc empties the line", {"abc", ESC, "d"}, "d", 0},
    {"code 21 empties the line", {"abc", code(21)}, "", 0},
    {"Ctrl-End deletes to the end", {"abcdef", LEFT, LEFT, LEFT, scan(SCAN_CTRL_END)}, "abc", 0},
    {"code 5 deletes to the end", {"abcdef", HOME, code(5)}, "", 0},
    {"Ctrl-Left goes to the start of the word",
     {"one two", scan(SCAN_CTRL_LEFT), "X"},
     "one Xwo",
     0},
    {"Ctrl-Left over blanks and a word", {"one two  ", code(2), code(2), "X"}, "Xne two  ", 0},
    {"Ctrl-Right goes to the next word",
     {"one, two", HOME, scan(SCAN_CTRL_RIGHT), "X"},
     "one, Xwo",
     0},
    {"code 6 stops at the end", {"one", HOME, code(6), code(6), "!"}, "one!", 0},
    {"code 10 does nothing", {"a", code(10), "b"}, "ab", 0},
    {"Ctrl-T does nothing", {"a", code(20), "b"}, "ab", 0},
    {"the bell keys", {"a", code(7), code(12), code(30), code(31), "b"}, "ab", 4},
    {"other recognised keys ring the bell",
     {scan(SCAN_UP), scan(SCAN_PGDN), scan(SCAN_CTRL_HOME), scan(SCAN_SHIFT_TAB), scan(84),
      scan(113), scan(140), scan(SCAN_ALT_C), scan(120)},
     "",
     9},
    {"F1 to F12 do nothing",
     {scan(SCAN_F1), scan(SCAN_F10), scan(SCAN_F11), scan(SCAN_F12)},
     "",
     0},
    {"a dropped key does nothing", {"a", DROPPED, "b"}, "ab", 0},
    {"codes below 32 are typed", {code(1), code(26), code(255)}, "\x01\x1a\xff", 0},
    {"the 256th character rings the bell", {X255, END, "y"}, X255, 1},
    {"typed-ahead characters that would pass 255 are all dropped",
     {X250, END, "abcdefgh"},
     X250,
     1},
    {"typed-ahead characters are added sixteen at a time",
     {X250, END, "abcdefghijklmnopqrst"},
     X250 + "qrst",
     1},
    {"insert mode also stops at 255", {X255, HOME, INS, "y"}, X255, 1},
};

} // namespace

TEST_F(ConsoleTest, KeysEditTheLine) {
    for (const LineCase& c : LINE_CASES) {
        SCOPED_TRACE(c.name);
        // The bell count is compared case by case, so it has to start again from zero here.
        set_up_pattern_screen();
        clear_screen();
        type_script(c.keys);
        type_key(ENTER);
        EXPECT_EQ(read_line(PROMPT), c.line);
        EXPECT_EQ(console().bells, c.bells);
        // Nothing may be left behind: the line input has to take each key up to and including
        // Enter, also those that change nothing.
        EXPECT_TRUE(memory_host().keys.empty());
    }
}

TEST_F(ConsoleTest, ThePromptIsPrintedExactlyAndTypingStartsInColumn27) {
    clear_screen();
    type_script({"ab\x01", ENTER});
    EXPECT_EQ(read_line(PROMPT), "ab\x01");
    // The row is compared in full: 26 prompt characters, 3 typed ones and 51 blanks make 80. Code
    // 1 stands in its cell as typed.
    EXPECT_EQ(screen_row(1), std::string(PROMPT) + "ab\x01" + std::string(51, ' '));
    EXPECT_EQ(cell_attribute(1, 27), 7);
    EXPECT_EQ(console().cursor_row, 2);
    EXPECT_EQ(console().cursor_col, 1);
}

TEST_F(ConsoleTest, TheEchoShowsTheEditedLineAndBlanksWhatItGaveUp) {
    type_script({"abcdef", HOME, DEL, DEL, END, "Z", ENTER});
    EXPECT_EQ(read_line("> "), "cdefZ");
    // The screen is not cleared first, so the A pattern shows what was touched. The echo once
    // reached column 8 and the final line ends in column 7: column 8 must be blanked, while
    // columns 9 and 10 keep their A.
    EXPECT_EQ(row_text(1, 1, 10), "> cdefZ AA");
}

TEST_F(ConsoleTest, ALongLineRunsAcrossRowsAndScrollsTheTextWindow) {
    clear_screen();
    place_cursor(24, 1, 0);
    const std::string text(60, 'n');
    // The X goes into the row that scrolled up; Enter is pressed with the cursor there, so the
    // line end goes to the row below it without a scroll.
    type_script({text, HOME, "X", ENTER});
    std::string edited = text;
    edited[0] = 'X';
    EXPECT_EQ(read_line(PROMPT), edited);
    EXPECT_EQ(screen_row(22), std::string(80, ' '));
    // Prompt and text take 86 cells, so 54 characters end the first row and 6 run on into the
    // next. That wrap scrolls once and moves the prompt from row 24 to row 23.
    EXPECT_EQ(screen_row(23), std::string(PROMPT) + edited.substr(0, 54));
    EXPECT_EQ(screen_row(24), std::string(6, 'n') + std::string(74, ' '));
    EXPECT_EQ(console().cursor_row, 24);
    EXPECT_EQ(console().cursor_col, 1);
}

TEST_F(ConsoleTest, EnterBehindALineEndingInColumn80GoesTwoRowsOn) {
    clear_screen();
    place_cursor(24, 1, 0);
    // The 54 characters fill row 24 exactly, so the cursor has already wrapped and scrolled once
    // before Enter scrolls again. The text therefore ends up in row 22 with an empty row 23 below
    // it.
    type_script({std::string(54, 'e'), ENTER});
    read_line(PROMPT);
    EXPECT_EQ(screen_row(22), std::string(PROMPT) + std::string(54, 'e'));
    EXPECT_EQ(screen_row(23), std::string(80, ' '));
    EXPECT_EQ(console().cursor_row, 24);
}

TEST_F(ConsoleTest, TheVisibleCursorIsPutBackAsItWas) {
    place_cursor(3, 1, 1);
    type_key(ENTER);
    read_line("?");
    EXPECT_TRUE(console().cursor_visible);
    EXPECT_EQ(console().cursor_shape, CursorShape::UNDERLINE);

    set_up_pattern_screen();
    place_cursor(3, 1, 0);
    // Ins is still on when Enter comes, so the line input must put back both the shape it changed
    // and the hidden state.
    type_script({"a", INS, "b", ENTER});
    read_line("?");
    EXPECT_FALSE(console().cursor_visible);
    EXPECT_EQ(console().cursor_shape, CursorShape::UNDERLINE);
}

TEST_F(ConsoleTest, TypedCharactersAreShownBeforeTheWaitForTheNextKey) {
    termination().stdin_redirected = true; // no key wait after the report, one present only
    clear_screen();
    type_text("ab");
    // There is no Enter in the script. The line input takes both letters, finds nothing more,
    // sends the screen and only then meets the end of the input. The checks use the last frame
    // sent, because the failure report writes to the console afterwards.
    run_until_exit([] { read_line("?"); });
    ASSERT_EQ(memory_host().presents, 1);
    const ScreenCell* first = memory_host().last_presented.cells.data();
    EXPECT_EQ(std::string({static_cast<char>(first[0].code), static_cast<char>(first[1].code),
                           static_cast<char>(first[2].code)}),
              "?ab");
}

TEST_F(ConsoleTest, TheCursorShowsInsertModeAsAHalfBlockWhileWaiting) {
    termination().stdin_redirected = true; // no key wait after the report, one present only
    clear_screen();
    type_script({"ab", INS});
    ProgramExit exit = run_until_exit([] { read_line("?"); });
    EXPECT_EQ(exit.code, ERR_INPUT_PAST_END);
    const ConsoleState& shown = memory_host().last_presented;
    EXPECT_TRUE(shown.cursor_visible);
    EXPECT_EQ(shown.cursor_shape, CursorShape::HALF_BLOCK);
    EXPECT_EQ(shown.cursor_row, 1);
    // The question mark and two letters fill columns 1 to 3, so the cursor waits in column 4.
    EXPECT_EQ(shown.cursor_col, 4);
    EXPECT_EQ(memory_host().presents, 1);
}

TEST_F(ConsoleTest, CtrlCShowsBreakBehindTheTypedTextAndTheKeyWaitBelow) {
    for (KeyString break_key : {code(3), KeyString{KeyKind::BREAK, 0}}) {
        SCOPED_TRACE(static_cast<int>(break_key.kind));
        set_up_pattern_screen();
        clear_screen();
        place_cursor(1, 1, 1);
        // Two Lefts leave the index at 1, yet the break text must go behind the whole line and not
        // over b and c. The keys after the break are there to be discarded; otherwise the first of
        // them would answer the key wait at once.
        type_script({"abc", LEFT, LEFT, break_key, "typed after"});
        ProgramExit exit = run_until_exit([] { read_line("P? "); });
        EXPECT_EQ(exit.code, CODE_BREAK);
        EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
        EXPECT_EQ(screen_row(1).substr(0, 14), "P? abc*Break* ");
        EXPECT_EQ(screen_row(2).substr(0, 32), "Hit any key to return to system ");
        EXPECT_EQ(memory_host().keys_read, 6); // the keys typed after the break were discarded
        EXPECT_TRUE(memory_host().last_presented.cursor_visible); // as before the line input
        EXPECT_TRUE(memory_host().restored);
    }
}

TEST_F(ConsoleTest, RedirectedInputUsesTheKeyTableOnBytes) {
    termination().stdin_redirected = true;
    // Byte 10 does not end the line, only 13 does. The line goes from abcd to abc with code 8, is
    // emptied by code 27, gets eight blanks from the Tab at index 0, and then z.
    type_text("ab\ncd\x08\x1b\x09z\r");
    EXPECT_EQ(read_line("?"), "        z");
}

TEST_F(ConsoleTest, RedirectedInputThatRunsOutIsInputPastEndOfFile) {
    termination().stdin_redirected = true;
    clear_screen();
    type_text("name");
    ProgramExit exit = run_until_exit([] { read_line(PROMPT); });
    EXPECT_EQ(exit.code, ERR_INPUT_PAST_END);
    EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
    // The search stops before the address, so the test does not depend on its value.
    EXPECT_NE(termination().report.find("Input past end of file in module QUORVEL  at address "),
              std::string::npos);
    EXPECT_EQ(screen_row(2).substr(0, 22), "Input past end of file");
    EXPECT_EQ(screen_row(4), std::string(80, ' ')); // no key wait
    EXPECT_TRUE(memory_host().pauses.empty());
}

// Neither the input nor the output is the terminal: the echo and the line end go into the
// output behind the prompt, as the line stands when the input ends it, and the screen keeps
// what it showed. Where only one of them is redirected the echo stays on the screen.
TEST_F(ConsoleTest, RedirectedInputAndOutputGetTheEchoBehindThePrompt) {
    // Where code is 0, output_start must be the whole output. Otherwise it is only the beginning,
    // since more can follow, such as the address in the failure message.
    struct EndCase {
        const char* name;
        std::string input;
        std::string output_start;
        FailureCode code; // 0: Enter ends the line input
    };
    // Only the finished line may appear, not the steps to it. In the first case Esc empties "az",
    // nXme is typed, three Lefts go back to index 1 and a replaces X. That literal is split
    // because "\x1da" would be read as one hexadecimal escape. In the break case code 2 goes to
    // the start of the word, so X replaces a.
    const EndCase cases[] = {
        {"Enter",
         "ab\x08z\x1bnXme\x1d\x1d\x1d"
         "a\r",
         "P? name\r\n", 0},
        {"Enter at once", "\r", "P? \r\n", 0},
        {"a break", "abc\x02X\x03", "P? Xbc*Break*", CODE_BREAK},
        {"input that runs out", "abc",
         "P? abc\r\nInput past end of file in module QUORVEL  at address ", ERR_INPUT_PAST_END},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_up_pattern_screen();
        // The console and the termination state each hold their own flag for redirected output, so
        // a test has to set both.
        console().stdout_redirected = true;
        termination().stdout_redirected = true;
        termination().stdin_redirected = true;
        type_text(c.input);
        if (c.code == 0) {
            read_line("P? ");
            EXPECT_EQ(memory_host().output, c.output_start);
        } else {
            EXPECT_EQ(run_until_exit([] { read_line("P? "); }).code, c.code);
            EXPECT_EQ(memory_host().output.substr(0, c.output_start.size()), c.output_start);
        }
        EXPECT_EQ(screen_signature(), PATTERN);
        EXPECT_EQ(screen_row(1), std::string(80, 'A'));
    }

    // Only the output redirected: the keyboard's echo is on the screen, the prompt in the file.
    set_up_pattern_screen();
    // The input flag is not set in this part, so it relies on the set-up above to clear the one
    // the last case left.
    console().stdout_redirected = true;
    termination().stdout_redirected = true;
    type_text("ab\r");
    EXPECT_EQ(read_line("P? "), "ab");
    EXPECT_EQ(memory_host().output, "P? ");
    // The echo starts in column 1 because the prompt went to the file and did not move the
    // screen's cursor. The A in column 3 is still the pattern.
    EXPECT_EQ(row_text(1, 1, 3), "abA");
}
