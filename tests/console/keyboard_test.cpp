// The keyboard over the scripted in-memory keys: poll_key's KeyStrings, wait_key_char's one
// byte, the end of redirected input, and that only a present call sends the screen.
#include <string>

#include "console/keyboard.h"
#include "system/failure.h"
#include "tests/console/screen_fixture.h"
#include "tests/support/test_run.h"

namespace {

using std::string_literals::operator""s;

// No separate flag marks a key that counts as none: the test takes an empty expected string to
// mean that is_empty must hold as well.
struct PollCase {
    const char* name;
    KeyString key;
    std::string expected; // the key's bytes
};

// The two-byte strings need the s suffix. Without it "\0\x4F" would convert as a C string, stop at
// its leading zero and become empty, and the End case would then expect no key. With it the string
// is 0 followed by the scan code.
const PollCase POLL_CASES[] = {
    {"letter a", {KeyKind::CHARACTER, 'a'}, "a"},
    {"End", {KeyKind::SCAN, SCAN_END}, "\0\x4F"s},
    {"F1", {KeyKind::SCAN, SCAN_F1}, "\0\x3B"s},
    {"Alt-B", {KeyKind::SCAN, SCAN_ALT_B}, "\0\x30"s},
    {"Ctrl-C is the character 3", {KeyKind::CHARACTER, 3}, "\x03"},
    {"code 255", {KeyKind::CHARACTER, 255}, "\xFF"},
    {"a dropped key (Alt-Esc) gives nothing", {KeyKind::DROPPED, 0}, ""},
    {"the break key gives nothing", {KeyKind::BREAK, 0}, ""},
};

// The keys are all typed before the first call, and the results must use them up exactly, because
// the test ends each case by checking that none is left.
struct WaitCase {
    const char* name;
    std::vector<KeyString> keys;
    std::vector<std::string> results; // of successive wait_key_char calls
};

// In the arrow case two keys answer two calls: the first gives 0, and the second goes straight on
// to q instead of giving Up's scan code.
const WaitCase WAIT_CASES[] = {
    {"a character", {{KeyKind::CHARACTER, '7'}}, {"7"}},
    {"an arrow gives 0 and its scan code is not delivered",
     {{KeyKind::SCAN, SCAN_UP}, {KeyKind::CHARACTER, 'q'}},
     {"\0"s, "q"}},
    {"a dropped key is skipped", {{KeyKind::DROPPED, 0}, {KeyKind::CHARACTER, 'k'}}, {"k"}},
    {"the break key gives 0", {{KeyKind::BREAK, 0}}, {"\0"s}},
    {"Ctrl-C gives 3", {{KeyKind::CHARACTER, 3}}, {"\x03"}},
};

} // namespace

TEST_F(ConsoleTest, PollKeyGivesOneAndTwoByteKeyStrings) {
    for (const PollCase& c : POLL_CASES) {
        SCOPED_TRACE(c.name);
        set_up_pattern_screen();
        type_key(c.key);
        const KeyString key = poll_key();
        // A dropped key and the break key come back from poll_key as keys without bytes, so one
        // call takes just that one key. A loop that skipped them would run into the end of the
        // script here.
        EXPECT_EQ(key_bytes(key), c.expected);
        EXPECT_EQ(is_empty(key), c.expected.empty());
        EXPECT_TRUE(memory_host().keys.empty());
    }
}

TEST_F(ConsoleTest, TheScreenGoesOutBeforeAWaitWithNothingTyped) {
    print_text("shown");
    place_cursor(4, 4, 1);
    // With no key typed the call reports true and sends one frame. It only looks for a key, which
    // is why keys_read stays 0 below.
    EXPECT_TRUE(present_unless_key_waiting());
    EXPECT_EQ(memory_host().presents, 1);
    EXPECT_EQ(memory_host().last_presented.cells, console().cells);
    EXPECT_TRUE(memory_host().last_presented.cursor_visible);
    EXPECT_EQ(memory_host().last_presented.cursor_row, 4);
    EXPECT_EQ(memory_host().keys_read, 0);
}

// The reads themselves send nothing: a frame goes out only where a caller asks for it.
TEST_F(ConsoleTest, NoKeyReadSendsTheScreen) {
    print_text("not shown");
    EXPECT_EQ(run_until_exit([] { poll_key(); }).status, EXIT_AFTER_END);
    set_up_pattern_screen();
    EXPECT_EQ(run_until_exit([] { wait_key_char(); }).status, EXIT_AFTER_END);
    set_up_pattern_screen();
    // At the end of the keys this call returns END_OF_INPUT to its caller, where poll_key and
    // wait_key_char above end the program and need run_until_exit.
    EXPECT_EQ(wait_key_or_end(), (KeyString{KeyKind::END_OF_INPUT, 0}));
    type_text("x");
    EXPECT_EQ(wait_key_or_end(), character_key('x'));
    EXPECT_EQ(memory_host().presents, 0);
}

// Three keys are queued. The frame is held back while one of them is unread, whichever call does
// the reading, and goes out only after Down, the third, is taken.
TEST_F(ConsoleTest, TypedAheadKeysAreHandledBeforeTheScreenIsSent) {
    type_text("ab");
    type_scan(SCAN_DOWN);
    EXPECT_FALSE(present_unless_key_waiting());
    EXPECT_EQ(poll_key(), character_key('a'));
    EXPECT_FALSE(present_unless_key_waiting());
    EXPECT_EQ(wait_key_char(), "b");
    EXPECT_EQ(poll_key(), scan_key(SCAN_DOWN));
    EXPECT_EQ(memory_host().presents, 0);
    EXPECT_TRUE(present_unless_key_waiting());
    EXPECT_EQ(memory_host().presents, 1);
}

TEST_F(ConsoleTest, WaitKeyCharGivesExactlyOneByte) {
    for (const WaitCase& c : WAIT_CASES) {
        SCOPED_TRACE(c.name);
        set_up_pattern_screen();
        for (KeyString key : c.keys) {
            type_key(key);
        }
        for (const std::string& expected : c.results) {
            EXPECT_EQ(wait_key_char(), expected);
        }
        EXPECT_TRUE(memory_host().keys.empty());
    }
}

TEST_F(ConsoleTest, TheEndOfRedirectedInputEndsTheProgramNormally) {
    termination().stdin_redirected = true;
    type_text("x");
    EXPECT_EQ(poll_key(), character_key('x'));
    // The x is used up, so this read meets the end. That is no failure: the exit code is 0, and
    // there is neither a report nor a pause.
    ProgramExit polled = run_until_exit([] { poll_key(); });
    EXPECT_EQ(polled.status, EXIT_AFTER_END);
    EXPECT_EQ(polled.code, 0);
    EXPECT_TRUE(termination().report.empty());
    EXPECT_TRUE(memory_host().pauses.empty());

    set_up_pattern_screen();
    termination().stdin_redirected = true;
    ProgramExit waited = run_until_exit([] { wait_key_char(); });
    EXPECT_EQ(waited.status, EXIT_AFTER_END);
    EXPECT_TRUE(memory_host().restored);
}

TEST_F(ConsoleTest, DiscardKeysDropsEverythingTypedAhead) {
    type_text("abc");
    discard_keys();
    EXPECT_FALSE(is_key_waiting());
}
