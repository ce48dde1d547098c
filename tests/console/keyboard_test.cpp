// The keyboard over the scripted in-memory keys: poll_key's KeyStrings, wait_key_char's one
// byte, the end of redirected input, and when the screen is sent to the terminal.
#include <string>

#include "console/keyboard.h"
#include "screen_fixture.h"
#include "system/failure.h"
#include "tests/support/test_run.h"

namespace {

using std::string_literals::operator""s;

struct PollCase {
    const char* name;
    HostKey key;
    KeyString expected;
};

// The s suffix keeps the leading zero byte of the two-byte results; a plain literal would be read
// as a C string and end at that zero. End is thus the bytes 0 and 0x4F, while the dropped key and
// the break key expect the empty string.
const PollCase POLL_CASES[] = {
    {"letter a", {HostKeyKind::CHARACTER, 'a'}, "a"},
    {"End", {HostKeyKind::SCAN, SCAN_END}, "\0\x4F"s},
    {"F1", {HostKeyKind::SCAN, SCAN_F1}, "\0\x3B"s},
    {"Alt-B", {HostKeyKind::SCAN, SCAN_ALT_B}, "\0\x30"s},
    {"Ctrl-C is the character 3", {HostKeyKind::CHARACTER, 3}, "\x03"},
    {"code 255", {HostKeyKind::CHARACTER, 255}, "\xFF"},
    {"a dropped key (Alt-Esc) gives nothing", {HostKeyKind::DROPPED, 0}, ""},
    {"the break key gives nothing", {HostKeyKind::BREAK, 0}, ""},
};

struct WaitCase {
    const char* name;
    std::vector<HostKey> keys;
    std::vector<KeyString> results; // of successive wait_key_char calls
};

// A case can have fewer results than keys: the dropped key and 'k' are two keys but one result,
// because the call goes on to the next key. The 'q' behind the arrow shows that no scan byte is
// left pending, as the second call would return that byte instead.
const WaitCase WAIT_CASES[] = {
    {"a character", {{HostKeyKind::CHARACTER, '7'}}, {"7"}},
    {"an arrow gives 0 and its scan code is not delivered",
     {{HostKeyKind::SCAN, SCAN_UP}, {HostKeyKind::CHARACTER, 'q'}},
     {"\0"s, "q"}},
    {"a dropped key is skipped", {{HostKeyKind::DROPPED, 0}, {HostKeyKind::CHARACTER, 'k'}}, {"k"}},
    {"the break key gives 0", {{HostKeyKind::BREAK, 0}}, {"\0"s}},
    {"Ctrl-C gives 3", {{HostKeyKind::CHARACTER, 3}}, {"\x03"}},
};

} // namespace

TEST_F(ConsoleTest, PollKeyGivesOneAndTwoByteKeyStrings) {
    for (const PollCase& c : POLL_CASES) {
        SCOPED_TRACE(c.name);
        set_up_pattern_screen();
        type_key(c.key);
        EXPECT_EQ(poll_key(), c.expected);
        // An empty result does not show by itself that the key was taken, so the queue is checked
        // too.
        EXPECT_TRUE(memory_host().keys.empty());
    }
}

TEST_F(ConsoleTest, PollKeyWithNothingTypedShowsTheScreenBeforeItWaits) {
    print_text("shown");
    // With no key queued the call cannot return; the end of the scripted keys comes out as a
    // program exit, which run_until_exit hands back.
    ProgramExit exit = run_until_exit([] { poll_key(); });
    EXPECT_EQ(exit.status, EXIT_AFTER_END);
    EXPECT_EQ(memory_host().presents, 1);
    EXPECT_EQ(memory_host().last_presented.cells, console().cells);
    EXPECT_EQ(memory_host().keys_read, 0);
}

TEST_F(ConsoleTest, TypedAheadKeysAreHandledBeforeTheScreenIsSent) {
    type_text("ab");
    type_scan(SCAN_DOWN);
    // Both functions take from the same queue in typing order, so they can be mixed freely.
    EXPECT_EQ(poll_key(), "a");
    EXPECT_EQ(wait_key_char(), "b");
    EXPECT_EQ(poll_key(), "\0\x50"s);
    EXPECT_EQ(memory_host().presents, 0);
    // This fourth call is the first to find the queue empty, so the single present belongs to it.
    run_until_exit([] { poll_key(); });
    EXPECT_EQ(memory_host().presents, 1);
}

TEST_F(ConsoleTest, WaitKeyCharGivesExactlyOneByte) {
    for (const WaitCase& c : WAIT_CASES) {
        SCOPED_TRACE(c.name);
        set_up_pattern_screen();
        for (HostKey key : c.keys) {
            type_key(key);
        }
        for (const KeyString& expected : c.results) {
            EXPECT_EQ(wait_key_char(), expected);
        }
        EXPECT_TRUE(memory_host().keys.empty());
    }
}

TEST_F(ConsoleTest, WaitingWithNothingTypedShowsTheScreenFirst) {
    // The last argument turns the cursor on; the present has to carry the cursor state as well as
    // the cells.
    place_cursor(4, 4, 1);
    ProgramExit exit = run_until_exit([] { wait_key_char(); });
    EXPECT_EQ(memory_host().presents, 1);
    EXPECT_TRUE(memory_host().last_presented.cursor_visible);
    EXPECT_EQ(memory_host().last_presented.cursor_row, 4);
    EXPECT_EQ(exit.status, EXIT_AFTER_END);
}

TEST_F(ConsoleTest, TheEndOfRedirectedInputEndsTheProgramNormally) {
    termination().stdin_redirected = true;
    type_text("x");
    EXPECT_EQ(poll_key(), "x");
    ProgramExit polled = run_until_exit([] { poll_key(); });
    EXPECT_EQ(polled.status, EXIT_AFTER_END);
    EXPECT_EQ(polled.code, 0);
    EXPECT_TRUE(termination().report.empty());
    EXPECT_TRUE(memory_host().pauses.empty());

    set_up_pattern_screen();
    // Set again after the new setup, so that the wait also runs with redirected input.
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

namespace {

struct IdleCheckRecord {
    bool changes = false; // what the check reports
    int runs = 0;
    int presents_before = -1; // the presents done when it last ran
};

IdleCheckRecord idle_record;

// The count is taken before the check prints, so it tells how many presents came before the
// change.
bool recorded_idle_check() {
    ++idle_record.runs;
    idle_record.presents_before = memory_host().presents;
    if (idle_record.changes) {
        print_text("changed");
    }
    return idle_record.changes;
}

} // namespace

// The idle check is for the editing loop's polling only: it runs after the screen went out,
// never while keys are typed ahead, and what it changed goes out before the wait.
TEST_F(ConsoleTest, TheIdleCheckRunsOnceTheScreenIsOutAndItsChangeIsShown) {
    for (const bool changes : {false, true}) {
        SCOPED_TRACE(changes ? "the check changes the screen" : "nothing changes");
        set_up_pattern_screen();
        // Only changes is given; runs and presents_before go back to 0 and -1 for each round.
        idle_record = {changes};
        set_idle_check(recorded_idle_check);
        type_text("ab");
        EXPECT_EQ(poll_key(), "a");
        EXPECT_EQ(wait_key_char(), "b");
        EXPECT_EQ(idle_record.runs, 0);
        run_until_exit([] { wait_key_char(); });
        EXPECT_EQ(idle_record.runs, 0);
        // Read after the wait above, whose own present must not count. If it is 1 here, the check
        // must see 2, and the total ends at 2 without a change or 3 with one.
        const int presents = memory_host().presents;
        run_until_exit([] { poll_key(); });
        // Removed before the expectations, so the check does not stay installed after the round.
        set_idle_check(nullptr);
        EXPECT_EQ(idle_record.runs, 1);
        EXPECT_EQ(idle_record.presents_before, presents + 1);
        EXPECT_EQ(memory_host().presents, presents + (changes ? 2 : 1));
        EXPECT_EQ(memory_host().last_presented.cells, console().cells);
    }
}
