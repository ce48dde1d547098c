// Hostile terminal input and terminal resizing, with the real binary in a real terminal.
//
// Garbage escape sequences, invalid UTF-8, characters code page 437 lacks and 100 KB pasted
// at once: no crash, no byte in the file beyond the characters typed, and the screen right
// afterwards. A terminal resized below 20 x 3 shows a notice instead of a clipped page, drops
// the keys typed meanwhile, and shows the page again when it is large enough; a resize is never
// a key and writes nothing.
#include <gtest/gtest.h>

#include <random>

#include "console/size_notice.h"
#include "tests/reliability/edit_model.h"
#include "tests/reliability/key_script.h"
#include "tests/reliability/terminal_steps.h"

namespace {

constexpr const char* FILE_NAME = "INPUT.BIN";

// Input that carries no key: each piece is dropped whole.
constexpr const char* ESCAPE_GARBAGE[] = {
    "\x1b[1;5A",                                    // Ctrl-Up, a key without a PC counterpart
    "\x1b[1;3D",                                    // Alt-Left, likewise
    "\x1b[99~",                                     // no such key
    "\x1b[57;99;12~", "\x1b[?25h", "\x1b[<0;12;7M", // an SGR mouse press
    "\x1b[<35;1;1m",  "\x1b[M !!",                  // an X10 mouse report
    "\x1b[200~",                                    // bracketed paste, never asked for
};
constexpr const char* UTF8_GARBAGE[] = {
    "\x80", "\xbf", "\xff", "\xfe", "\xc0\x80", "\xc1\xbf", "\xed\xa0\x80", "\xf8\x88\x80\x80\x80",
};
constexpr const char* MISSING_CHARACTERS[] = {"\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe6\x97\xa5"};

struct PasteCase {
    const char* name;
    std::string pasted;
    std::vector<KeyString> keys; // the keys the paste carries
};

// Letters with one garbage piece after each.
PasteCase interleaved(const char* name, const std::vector<std::string>& garbage) {
    PasteCase result{name, "", {}};
    char letter = 'A';
    for (const std::string& piece : garbage) {
        result.pasted += letter;
        result.keys.push_back(character_key(static_cast<std::uint8_t>(letter++)));
        result.pasted += piece;
    }
    result.pasted += 'Z';
    result.keys.push_back(character_key('Z'));
    return result;
}

PasteCase large_paste() {
    PasteCase result{"100 KB at once", "", {}};
    std::mt19937_64 random(100);
    for (int index = 0; index < 100000; ++index) {
        auto code = static_cast<std::uint8_t>(32 + random() % 95);
        result.pasted += static_cast<char>(code);
        result.keys.push_back(character_key(code));
    }
    return result;
}

TEST(HostileTerminalInput, NoCrashNoStrayWritesAndTheScreenRightAfterwards) {
    const PasteCase cases[] = {
        interleaved("escape sequences without a key",
                    {std::begin(ESCAPE_GARBAGE), std::end(ESCAPE_GARBAGE)}),
        interleaved("invalid UTF-8", {std::begin(UTF8_GARBAGE), std::end(UTF8_GARBAGE)}),
        interleaved("characters code page 437 lacks",
                    {std::begin(MISSING_CHARACTERS), std::end(MISSING_CHARACTERS)}),
        large_paste(),
    };
    for (const PasteCase& test : cases) {
        SCOPED_TRACE(test.name);
        TmuxSession session;
        std::string bytes = random_file_bytes(12, 1500);
        std::filesystem::path file = session.work / FILE_NAME;
        write_file(file, bytes);
        ASSERT_EQ(open_in_terminal(session, {}, FILE_NAME), "");
        EditModel model = open_model(bytes);
        ASSERT_EQ(wait_for_screen(session, model), "");
        paste_bytes(session, test.pasted);
        apply_keys(model, test.keys);
        EXPECT_EQ(wait_for_model(session, model, file), "");
        send_keys(session, {scan_key(SCAN_END)});
        apply_key(model, scan_key(SCAN_END));
        EXPECT_EQ(wait_for_model(session, model, file), "");
        EXPECT_EQ(sanitizer_reports(session), "");
    }
}

struct SmallSize {
    int width;
    int height;
};

// The notice: the terminal's rows hold exactly the notice's lines for its size, each from the
// first column, and nothing else; so no row of the page is left, cut to the terminal's width.
// (tmux keeps the rows around the cursor when a window shrinks, so until the editor redraws a
// page row that is not the first can be all that is left.)
bool is_notice(const TerminalScreen& screen) {
    const std::vector<std::string> lines = size_notice_lines(screen.height, screen.width);
    for (int row = 0; row < screen.height; ++row) {
        std::string shown;
        for (int col = 0; col < screen.width; ++col) {
            shown += screen.glyphs[static_cast<std::size_t>(row * screen.width + col)];
        }
        std::string wanted = static_cast<std::size_t>(row) < lines.size()
                                 ? lines[static_cast<std::size_t>(row)]
                                 : "";
        wanted.resize(static_cast<std::size_t>(screen.width), ' ');
        if (shown != wanted) {
            return false;
        }
    }
    return true;
}

TEST(TerminalResized, NoticeWhileTooSmallThenThePageAgainAndNothingWritten) {
    const SmallSize sizes[] = {{19, 20}, {80, 2}, {19, 3}, {10, 1}, {10, 2}, {4, 1}};
    TmuxSession session;
    std::string bytes = random_file_bytes(13, 4567);
    std::filesystem::path file = session.work / FILE_NAME;
    write_file(file, bytes);
    ASSERT_EQ(open_in_terminal(session, {}, FILE_NAME), "");
    EditModel model = open_model(bytes);
    std::vector<KeyString> keys = {scan_key(SCAN_PGDN), character_key('r'), scan_key(SCAN_DOWN)};
    apply_keys(model, keys);
    send_keys(session, keys);
    ASSERT_EQ(wait_for_model(session, model, file), "");
    for (const SmallSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        resize_window(session, size.width, size.height);
        TerminalScreen small;
        EXPECT_TRUE(wait_until([&] {
            small = capture_screen(session);
            return small.width == size.width && is_notice(small);
        })) << "no notice:\n"
            << screen_text(small);
        // Keys typed meanwhile are dropped: nothing of the page can be seen. tmux may pass the
        // keys on after a resize given right after them; they must reach the editor while the
        // terminal is still small (their bytes: s, Right as ESC [ C or ESC O C, t).
        const long read_before = editor_bytes_read(session);
        send_keys(session, {character_key('s'), scan_key(SCAN_RIGHT), character_key('t')});
        EXPECT_TRUE(wait_until([&] { return editor_bytes_read(session) >= read_before + 5; }))
            << "the keys did not reach the editor";
        resize_window(session, 80, 25);
        EXPECT_EQ(wait_for_model(session, model, file), "");
    }
    // A key typed now lands where the model's cursor is: no dropped key moved it or wrote.
    const std::vector<KeyString> last = {character_key('q')};
    apply_keys(model, last);
    send_keys(session, last);
    EXPECT_EQ(wait_for_model(session, model, file), "");
    EXPECT_EQ(sanitizer_reports(session), "");
}

} // namespace
