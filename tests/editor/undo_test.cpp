// Undo (Alt-U) and redo (Alt-R): the record of changes on its own, then the keys on a file:
// typed and Alt-N bytes, fills inside and past the end (the cut), a file that another program
// lengthened, the redo side emptied by a new change, the record's limit and the count of changes
// on the information line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/view_window.h"
#include "editor/block_fill.h"
#include "editor/byte_entry.h"
#include "editor/change_record.h"
#include "editor/edit_state.h"
#include "editor/editing_loop.h"
#include "editor/information_line.h"
#include "editor/undo.h"
#include "system/channel.h"
#include "tests/editor/editor_fixture.h"

namespace {

// A change of `bytes` at a position, of a file of 100 bytes.
Change change_at(std::int64_t position, std::string old_bytes, std::string new_bytes) {
    Change change;
    change.position = position;
    change.length_before = 100;
    change.known_before = 100;
    change.known_after = 100;
    change.old_bytes = std::move(old_bytes);
    change.new_bytes = std::move(new_bytes);
    return change;
}

TEST(ChangeRecord, UndoAndRedoTakeTheChangesInOrderAndANewChangeEmptiesTheRedoSide) {
    ChangeRecord record;
    EXPECT_FALSE(add_change(record, change_at(1, "a", "x")));
    EXPECT_FALSE(
        add_change(record, change_at(50, std::string(2000, 'b'), std::string(2000, '\0'))));
    EXPECT_FALSE(add_change(record, change_at(7, "cd", "yz")));
    EXPECT_EQ(changes_in_effect(record), 3);

    std::optional<Change> undone = take_undo(record);
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->position, 7);
    EXPECT_EQ(undone->old_bytes, "cd");
    EXPECT_EQ(undone->new_bytes, "yz");
    undone = take_undo(record);
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->position, 50);
    EXPECT_EQ(undone->old_bytes, std::string(2000, 'b'));
    EXPECT_EQ(changes_in_effect(record), 1);

    const std::optional<Change> redone = take_redo(record);
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->position, 50);
    EXPECT_EQ(redone->new_bytes, std::string(2000, '\0'));
    EXPECT_EQ(changes_in_effect(record), 2);

    // The change at 7 could be done again, until a new change comes.
    add_change(record, change_at(9, "e", "w"));
    EXPECT_FALSE(take_redo(record));
    EXPECT_EQ(changes_in_effect(record), 3);
    EXPECT_EQ(take_undo(record)->old_bytes, "e");
    EXPECT_EQ(take_undo(record)->old_bytes, std::string(2000, 'b'));
    EXPECT_EQ(take_undo(record)->old_bytes, "a");
    EXPECT_FALSE(take_undo(record));
    EXPECT_EQ(changes_in_effect(record), 0);
}

TEST(ChangeRecord, TheOldestGoWhenTheLimitIsReachedAndStayInEffect) {
    ChangeRecord record;
    set_change_limit(record, 3 * change_cost(1));
    for (char byte : std::string("abc")) {
        EXPECT_FALSE(add_change(record, change_at(1, std::string(1, byte), "x"))) << byte;
    }
    EXPECT_TRUE(add_change(record, change_at(1, "d", "x")));
    EXPECT_TRUE(add_change(record, change_at(1, "e", "x")));
    EXPECT_EQ(changes_in_effect(record), 5);
    EXPECT_EQ(record.held, 3 * change_cost(1));
    // A fill costs more than the whole limit: it is in effect, and nothing is held.
    EXPECT_TRUE(add_change(record, change_at(1, std::string(2000, 'f'), std::string(2000, 'x'))));
    EXPECT_EQ(changes_in_effect(record), 6);
    EXPECT_FALSE(take_undo(record));

    set_change_limit(record, 3 * change_cost(1));
    for (char byte : std::string("ghij")) {
        add_change(record, change_at(1, std::string(1, byte), "x"));
    }
    for (char byte : std::string("jih")) {
        EXPECT_EQ(take_undo(record)->old_bytes, std::string(1, byte));
    }
    EXPECT_FALSE(take_undo(record));
    EXPECT_EQ(changes_in_effect(record), 7);
}

TEST(ChangeRecord, HoldsAMillionTypedBytesWithinItsLimit) {
    ChangeRecord record;
    for (int index = 0; index < 1'000'000; ++index) {
        ASSERT_FALSE(add_change(record, change_at(index + 1, "a", "b"))) << index;
    }
    EXPECT_LE(record.held, CHANGE_RECORD_LIMIT);
    EXPECT_EQ(take_undo(record)->position, 1'000'000);
}

class Undo : public EditorTest {};

// The file a script of keys leaves, with what the editor then knows.
struct UndoCase {
    const char* what;
    std::string file;
    const char* keys;
    std::string result;
    const char* message;
    std::int64_t known_length;
    std::int64_t position; // the editor's cursor after the keys
    int bells;
};

// The bytes of `file` with `bytes` written from offset `at` on.
std::string with_bytes(std::string file, std::size_t at, const std::string& bytes) {
    if (file.size() < at + bytes.size()) {
        file.resize(at + bytes.size(), '\0');
    }
    file.replace(at, bytes.size(), bytes);
    return file;
}

TEST_F(Undo, EachKeysChangeIsTakenBackAndDoneAgain) {
    const std::string five = letters(5000);
    const std::string three = letters(3000);
    const UndoCase cases[] = {
        {"a typed byte", five, "<Right>x<A-u>", five, "undone: 1 byte at 0x1", 5000, 2, 0},
        {"an Alt-N byte", five, "<Down><A-n>65<ret><A-u>", five, "undone: 1 byte at 0x50", 5000, 81,
         0},
        {"an Alt-W value", five, "<Right><A-w>u32 0x401000<ret><A-u>", five,
         "undone: 4 bytes at 0x1", 5000, 2, 0},
        {"an Alt-W value past the end: cut back", letters(10),
         "<A-g>8<ret><A-w>#DEADBEEF<ret><A-u>", letters(10), "undone: 4 bytes at 0x8", 10, 9, 0},
        {"an Alt-W value done again", five, "<A-w>#51525354<ret><A-u><A-r>",
         with_bytes(five, 0, "QRST"), "redone: 4 bytes at 0x0", 5000, 1, 0},
        {"the newest first", five, "xyz<A-u><A-u>", with_bytes(five, 0, "x"),
         "undone: 1 byte at 0x1", 5000, 2, 0},
        {"a fill inside the file", five, "<PgDn><A-c><A-u>", five, "undone: page 2 filled with 0",
         5000, 2001, 0},
        {"a fill across the end: cut back", three, "<PgDn><A-b><A-u>", three,
         "undone: page 2 filled with 255", 3000, 2001, 0},
        {"a fill past the end: cut back", three, "<C-PgDn><C-PgDn><A-c><A-u>", three,
         "undone: page 3 filled with 0", 3000, 4001, 0},
        {"bytes typed past the end, back to the end", letters(10), "<C-PgDn>ab<A-u><A-u>",
         letters(10), "undone: 1 byte at 0x7D0", 10, 2001, 0},
        {"a byte that ran onto the next page", five, "<A-g>1999<ret>q<A-u>", five,
         "undone: 1 byte at 0x7CF", 5000, 2000, 0},
        {"redo in order", five, "ab<A-u><A-u><A-r>", with_bytes(five, 0, "a"),
         "redone: 1 byte at 0x0", 5000, 1, 0},
        {"redo of a fill sets its known length", five, "<PgDn><A-c><A-u><A-r>",
         with_bytes(five, 2000, std::string(2000, '\0')), "redone: page 2 filled with 0", 4000,
         2001, 0},
        {"a new change empties the redo side", five, "ab<A-u>c<A-r>", with_bytes(five, 0, "ac"),
         "nothing to redo", 5000, 3, 1},
        {"nothing to undo", five, "<A-u>", five, "nothing to undo", 5000, 1, 1},
        {"every change back to the file as opened", five,
         "<PgDn><A-c>xy<PgUp>z<A-n>0<ret><C-PgDn><C-PgDn><C-PgDn><A-b>"
         "<A-u><A-u><A-u><A-u><A-u><A-u><A-u>",
         five, "nothing to undo", 5000, 2001, 1},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset_program_state_with_screen();
        start_on_file("U.BIN", c.file);
        type_keys(c.keys);
        run_until_exit([] { editing_loop(edit_state()); });
        const EditState& state = edit_state();
        EXPECT_EQ(read_file(dir / "U.BIN"), c.result);
        EXPECT_EQ(state.line_message, c.message);
        EXPECT_EQ(state.known_length, c.known_length);
        EXPECT_EQ(cursor_position(state), c.position);
        EXPECT_EQ(console().bells, c.bells);
    }
}

// Both cursors stand on the change's first byte of its page, drawn from the file as a page key
// draws it.
TEST_F(Undo, ShowsTheChangesPageWithBothCursorsOnItsFirstByte) {
    std::string file = letters(6000);
    file[4100] = '\0';
    start_on_file("U.BIN", file);
    type_keys("<PgDn><PgDn><A-b><PgUp><PgUp><A-u>");
    run_until_exit([] { editing_loop(edit_state()); });
    const std::string undone = picture();
    EXPECT_EQ(visible_cursor(), "1,1");
    EXPECT_EQ(edit_state().page, 3);

    reset_program_state_with_screen();
    start_on_file("U.BIN", file);
    type_keys("<PgDn><PgDn>");
    run_until_exit([] { editing_loop(edit_state()); });
    EXPECT_EQ(picture(), undone);

    // A typed byte's cell, in the middle of a page.
    reset_program_state_with_screen();
    start_on_file("U.BIN", file);
    type_keys("<Down><Down><Right>Q<PgDn><A-u>");
    run_until_exit([] { editing_loop(edit_state()); });
    EXPECT_EQ(edit_state().page, 1);
    EXPECT_EQ(visible_cursor(), "3,2");
    EXPECT_EQ(picture_row(3).substr(0, 3), file.substr(160, 3));
}

// Another program lengthened the file after a fill lengthened it: the old bytes go back but the
// length stays, as cutting would take the other program's bytes.
TEST_F(Undo, AFileLengthenedSinceKeepsItsLengthAndTheLineSaysWhy) {
    start_on_file("U.BIN", letters(3000));
    EditState& state = edit_state();
    state.page = 2;
    fill_page(state, 0);
    std::filesystem::resize_file(dir / "U.BIN", 4500);
    undo_change(state);
    std::string expected = letters(3000) + std::string(1500, '\0');
    EXPECT_EQ(read_file(dir / "U.BIN"), expected);
    EXPECT_EQ(
        state.line_message,
        "undone: page 2 filled with 0; the length is left, as the file's length changed since");
    EXPECT_EQ(state.known_length, 3000);

    // One cut shorter than the change's end: the old bytes inside it go back, nothing grows.
    redo_change(state);
    std::filesystem::resize_file(dir / "U.BIN", 2500);
    undo_change(state);
    EXPECT_EQ(read_file(dir / "U.BIN"), letters(2500));
    EXPECT_NE(state.line_message.find("the length is left"), std::string::npos);
}

// Another program renamed a file over the name: undo, like typing, writes the file the editor
// has open (reached here through a second name made before), and the new file under the name
// is left alone.
TEST_F(Undo, AReplacedFileIsStillTheOneWritten) {
    start_on_file("U.BIN", letters(100));
    std::filesystem::create_hard_link(dir / "U.BIN", dir / "KEEP.BIN");
    EditState& state = edit_state();
    state.key_buffer = "x";
    enter_byte(state);
    write_file(dir / "NEW.BIN", "another program's file");
    std::filesystem::rename(dir / "NEW.BIN", dir / "U.BIN");
    undo_change(state);
    EXPECT_EQ(read_file(dir / "KEEP.BIN"), letters(100));
    EXPECT_EQ(read_file(dir / "U.BIN"), "another program's file");
    EXPECT_EQ(state.line_message, "undone: 1 byte at 0x0");
}

TEST_F(Undo, TheRecordsLimitDropsTheOldestAndSaysSoOnce) {
    start_on_file("U.BIN", letters(100));
    set_change_limit(edit_state().changes, 3 * change_cost(1));
    type_keys("abcd");
    run_until_exit([] { editing_loop(edit_state()); });
    EXPECT_EQ(edit_state().line_message, "the oldest changes can no longer be undone");

    reset_program_state_with_screen();
    start_on_file("U.BIN", letters(100));
    set_change_limit(edit_state().changes, 3 * change_cost(1));
    type_keys("abcde<A-u><A-u><A-u><A-u>");
    run_until_exit([] { editing_loop(edit_state()); });
    EXPECT_EQ(read_file(dir / "U.BIN"), "ab" + letters(100).substr(2));
    EXPECT_EQ(edit_state().line_message, "nothing to undo");
    EXPECT_EQ(console().bells, 1);
    EXPECT_EQ(changes_in_effect(edit_state().changes), 2);
}

// Undo's messages answer no question: at exactly 25 rows, which have no information line,
// they leave the page's last row alone, while a go-to's answer after them still shows there.
TEST_F(Undo, ItsMessagesStayOffThePageAtExactly25Rows) {
    const struct {
        const char* keys;
        const char* message;
        bool over_last_row;
    } cases[] = {
        {"<A-c><A-u>", "undone: page 1 filled with 0", false},
        {"<A-u>", "nothing to undo", false},
        {"<A-c><A-u><A-g>12z<ret>", "not an offset: decimal, 0x hex, +N or -N", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        reset_program_state_with_screen();
        start_on_file("U.BIN", letters(3000));
        type_keys(c.keys);
        run_until_exit([] { editing_loop(edit_state()); });
        EXPECT_EQ(edit_state().line_message, c.message);
        show_information_line(edit_state());
        const ConsoleState& screen = console();
        const bool shown = screen.information_asking || screen.line_is_answer;
        EXPECT_EQ(terminal_layout(25, true, shown).line_row != -1, c.over_last_row);
        EXPECT_NE(terminal_layout(26, true, shown).line_row, -1);
    }
}

// The count is the plain number of changes in effect, and the first part of the line to go.
TEST_F(Undo, TheLineCountsTheChangesInEffectAndDropsTheCountFirst) {
    const struct {
        const char* keys;
        const char* count;
    } cases[] = {
        {"", "no changes"},
        {"a", "1 change"},
        {"abc<A-c>", "4 changes"},
        {"abc<A-c><A-u><A-u>", "2 changes"},
        {"abc<A-c><A-u><A-u><A-r>", "3 changes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        reset_program_state_with_screen();
        start_on_file("U", letters(100));
        type_keys(c.keys);
        run_until_exit([] { editing_loop(edit_state()); });
        EditState& state = edit_state();
        state.line_message.clear();
        const std::string whole = shown_information_text(state, 200);
        EXPECT_EQ(whole.substr(whole.size() - std::string(c.count).size()), c.count) << whole;
        // One column short of the count, the line ends with the name (at the page's width or
        // less, where no part is padded).
        const InformationParts line = information_parts(state);
        std::string through_name;
        for (int part = 0; part <= line.name_part; ++part) {
            through_name += (part > 0 ? "  " : "") + line.parts[static_cast<std::size_t>(part)];
        }
        ASSERT_EQ(line.parts.back(), c.count);
        EXPECT_EQ(
            shown_information_text(
                state, static_cast<int>(through_name.size() + 2 + line.parts.back().size()) - 1),
            through_name);
    }
}

} // namespace
