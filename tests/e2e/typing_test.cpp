// Byte entry through the real keyboard path: keys typed in the pane are written into the file
// at the editor's cursor at once, echoed in their cells, and the cursor runs over column 80
// into the next row and over row 25 into the next page.
//
// After every step the file on disk and the whole screen are checked, and so is the visible
// cursor, which stays where the last cursor key or page view left it while typing goes on.
// Control keys arrive as their codes (no signals, no flow control, no line-end translation),
// and keys that the editor does not act on write nothing.
#include <gtest/gtest.h>

#include "tests/e2e/expectations.h"

namespace {

// One step of a typing session: cursor keys, then typed keys, and their outcome.
struct TypingStep {
    const char* what;
    std::vector<std::pair<const char*, int>> moves; // tmux key name and number of presses
    std::vector<std::string> keys;                  // typed keys, as tmux key names
    long position;                                  // where the first typed byte lands
    std::string bytes;                              // the bytes the keys write
    long page;                                      // the page shown afterwards
    Position visible;                               // the visible cursor afterwards
};

const TypingStep TYPING_STEPS[] = {
    {"a letter in the first cell", {}, {"A"}, 1, "A", 1, {1, 1}},
    {"a letter at row 3, column 10", {{"Down", 2}, {"Right", 8}}, {"B"}, 170, "B", 1, {3, 10}},
    {"Enter writes 13", {}, {"Enter"}, 171, "\r", 1, {3, 10}},
    {"Backspace writes 8", {}, {"BSpace"}, 172, "\b", 1, {3, 10}},
    {"Tab writes 9", {}, {"Tab"}, 173, "\t", 1, {3, 10}},
    {"Esc writes 27", {}, {"Escape"}, 174, "\x1b", 1, {3, 10}},
    {"Ctrl-C writes 3", {}, {"C-c"}, 175, "\x03", 1, {3, 10}},
    {"Ctrl-Z writes 26", {}, {"C-z"}, 176, "\x1a", 1, {3, 10}},
    {"Ctrl-S and Ctrl-Q write 19 and 17", {}, {"C-s", "C-q"}, 177, "\x13\x11", 1, {3, 10}},
    {"Ctrl-J writes 10", {}, {"C-j"}, 179, "\n", 1, {3, 10}},
    {"over column 80 into row 6",
     {{"Down", 2}, {"Right", 59}},
     {"C", "D", "E"},
     399,
     "CDE",
     1,
     {5, 79}},
    {"over row 25 into page 2",
     {{"Down", 19}, {"Right", 77}},
     {"F", "G", "H"},
     1999,
     "FGH",
     2,
     {1, 1}},
};

} // namespace

TEST(Typing, WritesEachKeyAtTheCursorAndRunsOnAcrossRowsAndPages) {
    std::string file = plain_pattern(4500);
    const long known_length = static_cast<long>(file.size());
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "TYPED.TXT", file));
    ASSERT_TRUE(screen_shows(session, expected_page(file, 1, known_length)));
    for (const TypingStep& step : TYPING_STEPS) {
        SCOPED_TRACE(step.what);
        for (const auto& [key, presses] : step.moves) {
            send_repeated(session, key, presses);
        }
        send_keys(session, step.keys);
        file.replace(static_cast<std::size_t>(step.position - 1), step.bytes.size(), step.bytes);
        ASSERT_TRUE(file_holds(session.work / "TYPED.TXT", file));
        EXPECT_TRUE(screen_shows(session, expected_page(file, step.page, known_length)));
        EXPECT_TRUE(cursor_shown_at(session, step.visible.row, step.visible.col));
    }
}

TEST(Typing, BytesPastTheKnownLengthLengthenTheFileButStayHiddenOnTheNextView) {
    std::string file = plain_pattern(100);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "SHORT.TXT", file));
    ExpectedScreen first_view = expected_page(file, 1, 100);
    ASSERT_TRUE(screen_shows(session, first_view));

    // Row 2, column 21 is position 101, the first cell after the end: the file grows by one.
    send_keys(session, {"Down"});
    send_repeated(session, "Right", 20);
    send_text(session, "X");
    ASSERT_TRUE(file_holds(session.work / "SHORT.TXT", file + "X"));
    ExpectedScreen echoed = first_view;
    put_byte(echoed, 2, 21, 'X');
    EXPECT_TRUE(screen_shows(session, echoed));

    // Row 4, column 20 is position 260: the gap before it reads back as zero bytes.
    send_repeated(session, "Down", 2);
    send_repeated(session, "Right", 79);
    send_repeated(session, "Left", 60);
    send_text(session, "Y");
    std::string grown = file + "X" + std::string(158, '\0') + "Y";
    ASSERT_TRUE(file_holds(session.work / "SHORT.TXT", grown));

    // The known length is still 100: PgDn stays on page 1 and redraws nothing, and after a
    // round trip through page 2 the bytes after position 100 are not shown.
    send_keys(session, {"C-PageDown"});
    EXPECT_TRUE(screen_shows(session, expected_page(grown, 2, 100)));
    send_keys(session, {"PageUp"});
    EXPECT_TRUE(screen_shows(session, first_view));
    send_keys(session, {"PageDown"});
    send_text(session, "Q");
    grown[0] = 'Q';
    EXPECT_TRUE(file_holds(session.work / "SHORT.TXT", grown));
}

TEST(Typing, KeysWithoutAnActionWriteNothing) {
    std::string file = plain_pattern(3000);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "KEYS.TXT", file));
    ASSERT_TRUE(screen_shows(session, expected_page(file, 1, 3000)));
    // Function and editing keys, Alt with other letters and keys, and a character that code
    // page 437 lacks.
    send_keys(session, {"F1", "F5", "F12", "S-F3", "C-F2", "Home", "DC", "IC", "BTab", "M-x", "M-1",
                        "C-PageUp", "C-Home", "C-End", "C-Left", "C-Right"});
    send_text(session, "\u20ac");
    send_text(session, "!");
    file[0] = '!';
    EXPECT_TRUE(file_holds(session.work / "KEYS.TXT", file));
    EXPECT_TRUE(screen_shows(session, expected_page(file, 1, 3000)));
}

TEST(Typing, AKeyBurstRunsIntoTheNextPageOfANewFile) {
    std::string typed;
    for (int i = 0; i < 2100; ++i) {
        typed += static_cast<char>('a' + i % 26);
    }
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "BURST.TXT", ""));
    ASSERT_TRUE(screen_shows(session, marker_screen(BLUE)));
    send_text(session, typed);
    EXPECT_TRUE(file_holds(session.work / "BURST.TXT", typed));

    // Page 2 was drawn when the file ended at 2000, then the last 100 keys were echoed.
    ExpectedScreen screen = marker_screen(BLUE);
    for (int i = 0; i < 100; ++i) {
        put_byte(screen, i / COLS + 1, i % COLS + 1, static_cast<std::uint8_t>(typed[2000 + i]));
    }
    EXPECT_TRUE(screen_shows(session, screen));
    EXPECT_TRUE(cursor_shown_at(session, 25, 80));
}
