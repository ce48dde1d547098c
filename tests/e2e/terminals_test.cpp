// One small session under several terminal types and locales: the page's glyphs and colours,
// and the keys as each terminal sends them (the strings of its terminfo entry, since the
// editor decodes keys through terminfo).
//
// Terminals with colours must show attributes 7, 1 and 2 as light grey, blue and green; one
// without colours must still tell the bytes 0, 48 and 255 apart by their styles. A UTF-8
// locale shows the code page 437 glyphs, C and POSIX show printable ASCII and "." for the
// rest. A key that a terminal cannot send (no terminfo string) is left out of its session.
// A typed é becomes code 130 in UTF-8 and in Latin-1 (a locale made for the test); in C and
// POSIX each byte the terminal sends is its own code. DEL is Backspace on every terminal.
#include <gtest/gtest.h>

#include "tests/e2e/expectations.h"
#include "tests/support/child_process.h"
#include "tests/support/locales.h"

namespace {

struct TerminalCase {
    const char* what;
    const char* term;
    TermSetting setting;
    const char* lang;
    bool colours;
    GlyphSet glyphs;
    const char* e_acute; // the bytes of é in the locale's encoding, as the terminal sends them
    const char* written; // what typing it writes into the file
};

constexpr const char* UTF8_E = "\xc3\xa9";
constexpr const char* CODE_130 = "\x82";

const TerminalCase TERMINAL_CASES[] = {
    {"xterm 256 colours", "xterm-256color", TermSetting::NAMED, "C.UTF-8", true, GlyphSet::UTF8,
     UTF8_E, CODE_130},
    {"screen", "screen", TermSetting::NAMED, "C.UTF-8", true, GlyphSet::UTF8, UTF8_E, CODE_130},
    {"linux console", "linux", TermSetting::NAMED, "C.UTF-8", true, GlyphSet::UTF8, UTF8_E,
     CODE_130},
    {"tmux 256 colours", "tmux-256color", TermSetting::NAMED, "C.UTF-8", true, GlyphSet::UTF8,
     UTF8_E, CODE_130},
    {"tmux default terminal", "", TermSetting::TMUX_DEFAULT, "C.UTF-8", true, GlyphSet::UTF8,
     UTF8_E, CODE_130},
    {"xterm mono", "xterm-mono", TermSetting::NAMED, "C.UTF-8", false, GlyphSet::UTF8, UTF8_E,
     CODE_130},
    {"vt100", "vt100", TermSetting::NAMED, "C.UTF-8", false, GlyphSet::UTF8, UTF8_E, CODE_130},
    {"locale C", "tmux-256color", TermSetting::NAMED, "C", true, GlyphSet::ASCII, UTF8_E, UTF8_E},
    {"locale POSIX", "screen", TermSetting::NAMED, "POSIX", true, GlyphSet::ASCII, "z", "z"},
    {"vt100 in locale C", "vt100", TermSetting::NAMED, "C", false, GlyphSet::ASCII, "z", "z"},
    {"Latin-1 locale", "tmux-256color", TermSetting::NAMED, "en_US.ISO-8859-1", true,
     GlyphSet::ASCII, "\xe9", CODE_130},
};

class Terminals : public ::testing::TestWithParam<TerminalCase> {};

// Shows a case by its description in test names and failure messages.
void PrintTo(const TerminalCase& c, std::ostream* out) {
    *out << c.what;
}

// The first row of the test file: markers, the grey "0", control codes, high codes, a blank.
const std::string SAMPLE = {'\0', '\x01', '0',    '\xff', 'A',    '\xc9', '\x7f',
                            '\r', ' ',    '\x03', '\xb0', '\xe0', 'z'};

// Checks that the cells of the bytes 0, 48 and 255 differ in style on a terminal without
// colours: on one with underline and bold (both mono cases here) the 0 underlined and the 255
// bold, the digit plain.
void expect_markers_distinguishable(const PaneScreen& screen) {
    MonoStyle zero = mono_style(cell_at(screen, 1, 1).style);
    MonoStyle digit = mono_style(cell_at(screen, 1, 3).style);
    MonoStyle full = mono_style(cell_at(screen, 1, 4).style);
    EXPECT_FALSE(zero == digit) << describe_style(cell_at(screen, 1, 1).style);
    EXPECT_FALSE(full == digit) << describe_style(cell_at(screen, 1, 4).style);
    EXPECT_FALSE(zero == full) << describe_style(cell_at(screen, 1, 1).style);
    EXPECT_EQ(zero, (MonoStyle{false, false, true, false, false}))
        << describe_style(cell_at(screen, 1, 1).style);
    EXPECT_EQ(full, (MonoStyle{true, false, false, false, false}))
        << describe_style(cell_at(screen, 1, 4).style);
    EXPECT_EQ(digit, MonoStyle{}) << describe_style(cell_at(screen, 1, 3).style);
}

} // namespace

TEST_P(Terminals, ShowTheGlyphsAndTakeTheKeys) {
    const TerminalCase& c = GetParam();
    TmuxSession session;
    SessionOptions options = with_arguments({"TERM.BIN"});
    options.term = c.term;
    options.term_setting = c.setting;
    options.lang = c.lang;
    if (options.lang == latin1_locale().name) {
        if (!latin1_locale().problem.empty()) {
            GTEST_SKIP() << "no Latin-1 locale: " << latin1_locale().problem;
        }
        options.environment.push_back("LOCPATH=" + latin1_locale().directory.string());
    }
    std::string file = SAMPLE;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "TERM.BIN", file, options));
    std::string term = pane_term(session);
    ASSERT_FALSE(term.empty());
    ASSERT_TRUE(screen_shows(session, expected_page(file, 1, 13, c.glyphs), c.colours));
    EXPECT_TRUE(cursor_shown_at(session, 1, 5));
    if (!c.colours) {
        expect_markers_distinguishable(capture_pane(session));
    }

    // Alt-N 66 Enter writes "B" and moves the cursor to column 2; Down shows the cursor on row 2,
    // where a typed key then goes.
    send_bytes(session, ALT_N + "66\r");
    file[0] = 'B';
    EXPECT_TRUE(file_holds(session.work / "TERM.BIN", file));
    send_bytes(session, terminfo_string(term, "kcud1"));
    EXPECT_TRUE(cursor_shown_at(session, 2, 2));
    send_bytes(session, c.e_acute); // é is code 130 in code page 437
    std::string typed = file + std::string(81 - file.size(), '\0') + c.written;
    EXPECT_TRUE(file_holds(session.work / "TERM.BIN", typed));
    // The Backspace key as nearly every emulator sends it, DEL, writes the PC's Backspace, 8,
    // also where the entry says it sends Ctrl-H (vt100).
    send_bytes(session, "\x7f");
    typed += '\b';
    EXPECT_TRUE(file_holds(session.work / "TERM.BIN", typed));

    std::string page_down = terminfo_string(term, "knp");
    if (!page_down.empty()) {
        // PgDn does nothing (known length 13); Ctrl-PgDn goes on to page 2, PgUp back. So does
        // Ctrl-Shift-PgDn, where Shift gives way to Ctrl. The xterm forms stand in where the
        // entry has no string.
        send_bytes(session, page_down);
        const std::pair<const char*, const char*> ctrl_page_downs[] = {{"kNXT5", "\x1b[6;5~"},
                                                                       {"kNXT6", "\x1b[6;6~"}};
        for (const auto& [capability, xterm_form] : ctrl_page_downs) {
            SCOPED_TRACE(capability);
            std::string ctrl_page_down = terminfo_string(term, capability);
            send_bytes(session, ctrl_page_down.empty() ? xterm_form : ctrl_page_down);
            EXPECT_TRUE(screen_shows(session, marker_screen(BLUE), c.colours));
            send_bytes(session, terminfo_string(term, "kpp"));
            EXPECT_TRUE(screen_shows(session, expected_page(typed, 1, 13, c.glyphs), c.colours));
        }
    }

    std::string end = terminfo_string(term, "kend");
    if (!end.empty()) {
        send_bytes(session, end);
        EXPECT_TRUE(ends_with_status(session, 0));
    } else {
        send_bytes(session, ALT_N + "256\r");
        EXPECT_TRUE(report_appears(session, "Illegal function call"));
        EXPECT_TRUE(key_ends_editor(session, 1));
    }
    EXPECT_TRUE(terminal_given_back(session));
}

INSTANTIATE_TEST_SUITE_P(Cases, Terminals, ::testing::ValuesIn(TERMINAL_CASES), CaseName());

namespace {

// Terminal settings with which the terminal is present but cannot be used, and the cause that
// standard error gives. Out of descriptors, the terminal cannot be opened (five: the three
// standard ones and the signal wake-up's two) or its terminfo entry cannot be read (six).
struct UnusableTerminal {
    const char* what;
    const char* term;
    TermSetting setting;
    const char* cause;
    std::int64_t open_files_limit = -1;
};

const UnusableTerminal UNUSABLE_TERMINALS[] = {
    {"TERM unset", "", TermSetting::UNSET, "TERM is not set"},
    {"TERM unknown", "no-such-terminal", TermSetting::NAMED, "unknown terminal type"},
    {"TERM dumb", "dumb", TermSetting::NAMED, "cannot move the cursor"},
    {"no descriptor for the terminal", "tmux-256color", TermSetting::NAMED, "Too many open files",
     5},
    {"no descriptor for the terminfo entry", "tmux-256color", TermSetting::NAMED,
     "Too many open files", 6},
};

class UnusableTerminals : public ::testing::TestWithParam<UnusableTerminal> {};

// Shows a case by its description in test names and failure messages.
void PrintTo(const UnusableTerminal& c, std::ostream* out) {
    *out << c.what;
}

} // namespace

TEST_P(UnusableTerminals, EndTheStartWithTheInitializationReport) {
    const UnusableTerminal& c = GetParam();
    TmuxSession session;
    SessionOptions options = with_arguments({"NEW.BIN"});
    options.term = c.term;
    options.term_setting = c.setting;
    options.open_files_limit = c.open_files_limit;
    ASSERT_NO_FATAL_FAILURE(start_session(session, options));
    EXPECT_TRUE(ends_with_status(session, 1));
    EXPECT_TRUE(text_appears(session, "Error during run-time initialization"));
    EXPECT_TRUE(terminal_given_back(session));
    EXPECT_NE(editor_errors(session).find(c.cause), std::string::npos)
        << "standard error: " << editor_errors(session);
    EXPECT_TRUE(std::filesystem::is_empty(session.work)) << "a file was created";
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableTerminals, ::testing::ValuesIn(UNUSABLE_TERMINALS),
                         CaseName());

// Without a controlling terminal (/dev/tty cannot be opened) but with standard input on one,
// the editor runs on that terminal: the screen is shown, the keys are raw (Enter is 13), and the
// terminal is given back at the end.
TEST(Terminals, WithoutAControllingTerminalStandardInputsTerminalIsUsed) {
    TmuxSession session;
    SessionOptions options;
    options.new_session = true;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "NOCTTY.TXT", "abc", options));
    EXPECT_TRUE(screen_shows(session, expected_page("abc", 1, 3)));
    EXPECT_TRUE(pane_modes(session).alternate_screen);
    send_keys(session, {"Enter"});
    EXPECT_TRUE(file_holds(session.work / "NOCTTY.TXT", "\rbc"));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
    EXPECT_TRUE(terminal_given_back(session));
}

TEST(TerminalSize, TooSmallShowsANoticeAndTheScreenComesBack) {
    std::string file = plain_pattern(1500);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "SIZE.TXT", file));
    ASSERT_TRUE(screen_shows(session, expected_page(file, 1, 1500)));

    // Smaller than 20 x 3: a notice instead of a clipped page; keys are dropped, none writes.
    resize_window(session, 60, 2);
    EXPECT_TRUE(wait_until([&] {
        PaneScreen screen = capture_pane(session);
        std::string first = row_text(screen, 1) + row_text(screen, 2);
        return first.find("20 x 3") != std::string::npos && row_of(screen, file.substr(0, 20)) == 0;
    })) << session_report(session);
    // The keys' bytes: Z, Right (ESC [ C or ESC O C), Alt-C (ESC c), Ctrl-C.
    const long read_before = editor_bytes_read(session);
    send_text(session, "Z");
    send_keys(session, {"Right", "M-c", "C-c"});
    EXPECT_TRUE(wait_until([&] { return editor_bytes_read(session) >= read_before + 7; }))
        << "the keys did not reach the editor";
    EXPECT_TRUE(file_holds(session.work / "SIZE.TXT", file));

    // Large enough again: the page and the cursor are back, and the resizes wrote nothing. A
    // key typed now lands on the first byte: none of the dropped keys moved the cursor.
    resize_window(session, 80, 25);
    EXPECT_TRUE(screen_shows(session, expected_page(file, 1, 1500)));
    EXPECT_TRUE(cursor_shown_at(session, 1, 1));
    EXPECT_TRUE(file_holds(session.work / "SIZE.TXT", file));
    send_text(session, "Q");
    file[0] = 'Q';
    EXPECT_TRUE(file_holds(session.work / "SIZE.TXT", file));
}
