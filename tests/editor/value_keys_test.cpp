// Alt-W and Alt-I through the editing loop, and the value panel's content that the editor hands
// over: every answer form written at the cursor (also across a row, across the page's end and
// past the file's end), the errors and Esc that write nothing, -R, a failed write, the line's
// three states, and the panel's bytes at the page's edges and after another program's change.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "console/screen.h"
#include "console/view_window.h"
#include "editor/edit_state.h"
#include "editor/editing_loop.h"
#include "editor/information_line.h"
#include "system/channel.h"
#include "system/failure.h"
#include "tests/editor/editor_fixture.h"

namespace {

class ValueKeys : public EditorTest {};

void fresh_run() {
    close_all_channels();
    reset_program_state();
    edit_state() = EditState{};
    setup_text_screen();
    select_screen_memory();
}

// Runs the keys through the editing loop on a file shown from its first page.
void run_keys(const std::string& name, const std::string& file, const std::string& keys) {
    fresh_run();
    start_on_file(name, file);
    type_keys(keys);
    run_until_exit([] { editing_loop(edit_state()); });
}

std::int64_t position_now() {
    return cursor_position(edit_state());
}

std::string keys_to(int steps, const char* key) {
    std::string keys;
    for (int step = 0; step < steps; ++step) {
        keys += key;
    }
    return keys;
}

TEST_F(ValueKeys, AltWWritesTheValueAtTheCursorAndMovesPastIt) {
    const std::string dots(300, '.');
    const struct {
        const char* what;
        std::string keys;
        std::string written; // the bytes written at `at` (1-based); empty for none
        std::int64_t at;
        std::int64_t position; // the cursor's afterwards
        const char* message;
    } cases[] = {
        {"hex", "<A-w>#DEADBEEF<ret>", "\xde\xad\xbe\xef", 1, 5, ""},
        {"hex with blanks", "<Right><A-w>#DE AD<ret>", "\xde\xad", 2, 4, ""},
        {"u32 little-endian", keys_to(24, "<Right>") + "<A-w>u32 0x401000<ret>",
         std::string("\x00\x10\x40\x00", 4), 25, 29, ""},
        {"i16 big-endian", "<A-w>i16be -2<ret>", "\xff\xfe", 1, 3, ""},
        {"f64", "<A-w>f64 1.5<ret>", std::string("\x00\x00\x00\x00\x00\x00\xf8\x3f", 8), 1, 9, ""},
        {"across a row", keys_to(78, "<Right>") + "<A-w>#01020304<ret>", "\x01\x02\x03\x04", 79, 83,
         ""},
        {"backspace edits", "<A-w>u8 2566<bs><bs><ret>", "\x19", 1, 2, ""},
        {"out of range", "<A-w>u8 256<ret>", "", 0, 1,
         "not written: 256 is out of range for u8 (0 to 255)"},
        {"unknown type", "<A-w>u24 1<ret>", "", 0, 1,
         "not written: u24 is no type (u8 to u64, i8 to i64, f32, f64; be after it: big-endian)"},
        {"nothing", "<A-w><ret>", "", 0, 1,
         "not written: give #hex bytes, or a type and a number (u32 1000, i16be -2, f64 1.5)"},
        {"Esc cancels", "<A-w>u32 7<esc>", "", 0, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_keys("V.BIN", dots, c.keys);
        std::string expected = dots;
        if (!c.written.empty()) {
            expected.replace(static_cast<std::size_t>(c.at - 1), c.written.size(), c.written);
        }
        EXPECT_EQ(read_file(dir / "V.BIN"), expected);
        EXPECT_EQ(position_now(), c.position);
        EXPECT_EQ(edit_state().line_message, c.message);
    }
}

// The bytes are echoed in their cells as typed bytes are, the markers too; the next byte typed
// goes after the value.
TEST_F(ValueKeys, AltWEchoesTheBytesAsTypedBytesAndTypingGoesOnAfterThem) {
    run_keys("V.BIN", std::string(100, '.'), "<A-w>#41 00 FF 42<ret>Z");
    EXPECT_EQ(read_file(dir / "V.BIN"), std::string("A\x00\xff"
                                                    "BZ",
                                                    5) +
                                            std::string(95, '.'));
    EXPECT_EQ(picture_row(1).substr(0, 6), "A~^BZ.");
    EXPECT_EQ(position_now(), 6);
}

// Past the page's last cell the cursor runs into the next page, which is drawn from the file;
// past the file's end the file grows as by typed bytes, and the known length stays.
TEST_F(ValueKeys, AltWRunsIntoTheNextPageAndPastTheEndAsTypingDoes) {
    run_keys("V.BIN", std::string(1998, '.'),
             keys_to(24, "<Down>") + keys_to(77, "<Right>") + "<A-w>#01020304<ret>");
    EXPECT_EQ(read_file(dir / "V.BIN"), std::string(1997, '.') + "\x01\x02\x03\x04");
    EXPECT_EQ(edit_state().page, 2);
    EXPECT_EQ(position_now(), 2002);
    EXPECT_EQ(edit_state().known_length, 1998);
    EXPECT_EQ(picture_row(1).substr(0, 3), "\x04~~");
}

// A value is one change: undo takes all of its bytes back (and cuts what it added past the end),
// redo writes them again.
TEST_F(ValueKeys, AltWIsOneChangeForUndoAndRedo) {
    run_keys("V.BIN", "....", "<Right><A-w>u32 0x01020304<ret><A-u>");
    EXPECT_EQ(read_file(dir / "V.BIN"), "....");
    EXPECT_EQ(position_now(), 2);
    run_keys("V.BIN", "....", "<Right><A-w>u32 0x01020304<ret><A-u><A-r>");
    EXPECT_EQ(read_file(dir / "V.BIN"), ".\x04\x03\x02\x01");
}

TEST_F(ValueKeys, AltWUnderReadOnlyRingsTheBellAndWritesNothing) {
    fresh_run();
    start_on_file("V.BIN", "abcd");
    edit_state().read_only = true;
    const int bells = console().bells;
    type_keys("<A-w>u8 1<ret>");
    run_until_exit([] { editing_loop(edit_state()); });
    EXPECT_EQ(read_file(dir / "V.BIN"), "abcd");
    EXPECT_GE(console().bells, bells + 1);
    EXPECT_FALSE(console().information_asking);
}

// A write that fails ends the program through the failure report, as a typed byte's does.
TEST_F(ValueKeys, AFailedWriteEndsTheProgramAsATypedBytesDoes) {
    fresh_run();
    start_on_file("V.BIN", std::string(10, '.'));
    type_keys(keys_to(9, "<Right>") + "<A-w>u32 1<ret>");
    const ProgramExit exit = run_with_file_size_limit(10, [] { editing_loop(edit_state()); });
    EXPECT_EQ(exit.code, ERR_DISK_FULL);
    EXPECT_EQ(read_file(dir / "V.BIN").substr(0, 9), std::string(9, '.'));
}

// Alt-I: the position, then the values in little-endian order, in big-endian order, and back;
// they follow the cursor, and the line is marked to show at exactly 25 rows until the next key.
TEST_F(ValueKeys, AltIGoesThroughTheLinesValuesAndFollowsTheCursor) {
    const std::string file("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    const struct {
        const char* keys;
        const char* line;
        bool answers;
    } cases[] = {
        {"<A-i>",
         "0x0 le  u16 513  u32 67305985  i32 67305985  u64 578437695752307201  f32 1.5399896e-36  "
         "f64 5.447603722011605e-270",
         true},
        {"<A-i><Right>",
         "0x1 le  u16 770  u32 84148994  i32 84148994  u64 650777868590383874  f32 6.2071626e-36  "
         "f64 3.7258146895053074e-265",
         false},
        {"<A-i><A-i>",
         "0x0 be  u16 258  u32 16909060  i32 16909060  u64 72623859790382856  f32 2.3879393e-38  "
         "f64 8.20788039913184e-304",
         true},
        {"<A-i><A-i><Right><Right><Right><Right><Right><Right><Right>",
         "0x7 be  u16 2057  u32 past end  i32 past end  u64 past end  f32 past end  f64 past end",
         false},
        {"<A-i><A-i><A-i>", "offset 0x0 = 0       page 1 row 1 col 1    byte 1 = 0x01 '\x01'",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        run_keys("V.BIN", file, c.keys);
        EXPECT_EQ(
            fitted_information_line(console(), 200).text.substr(0, std::string(c.line).size()),
            c.line);
        EXPECT_EQ(console().line_is_answer, c.answers);
    }
}

// The panel's 64 bytes start a row of 16 before the cursor's, but never before the page, and
// reach past the page's end; the length on disk says which of them the file holds.
TEST_F(ValueKeys, ThePanelGetsTheBytesAroundTheCursorWithinThePagesBytes) {
    std::string file;
    for (int index = 0; index < 4100; ++index) {
        file += static_cast<char>(index % 251);
    }
    const struct {
        std::string keys;
        std::int64_t first_offset;
        int cursor;
    } cases[] = {
        {"", 0, 0},
        {keys_to(20, "<Right>"), 0, 20},
        {keys_to(40, "<Right>"), 16, 24},
        {"<PgDn>", 2000, 0},
        {"<PgDn>" + keys_to(24, "<Down>") + keys_to(79, "<Right>"), 3968, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        run_keys("P.BIN", file, c.keys);
        const ValuePanel& panel = console().value_panel;
        EXPECT_TRUE(panel.shown);
        EXPECT_EQ(panel.first_offset, c.first_offset);
        EXPECT_EQ(panel.cursor, c.cursor);
        EXPECT_EQ(panel.on_disk, std::min<std::int64_t>(64, 4100 - c.first_offset));
        for (int index = 0; index < panel.on_disk; ++index) {
            EXPECT_EQ(
                panel.bytes[static_cast<std::size_t>(index)],
                static_cast<std::uint8_t>(file[static_cast<std::size_t>(c.first_offset + index)]))
                << index;
        }
    }
}

// Another program's change to the bytes around the cursor reaches the panel at the next look.
TEST_F(ValueKeys, ThePanelFollowsAChangeByAnotherProgram) {
    fresh_run();
    start_on_file("P.BIN", "hello world");
    EditState& state = edit_state();
    note_file_on_disk(state);
    struct stat before {};
    ASSERT_EQ(stat("P.BIN", &before), 0);
    for (struct stat after = before; after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                                     after.st_ctim.tv_nsec == before.st_ctim.tv_nsec;
         stat("P.BIN", &after)) {
        usleep(1000);
        write_file("P.BIN", "HELLO");
    }
    note_file_on_disk(state);
    show_information_line(state);
    const ValuePanel& panel = console().value_panel;
    EXPECT_EQ(panel.on_disk, 5);
    EXPECT_EQ(std::string(panel.bytes.begin(), panel.bytes.begin() + 5), "HELLO");
}

} // namespace
