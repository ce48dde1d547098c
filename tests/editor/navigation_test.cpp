// Finding one's way beyond the PC program's keys: offset words as typed, the go-to (Alt-G), the
// find (Alt-F) as the editing loop runs it (its search over blocks is in find_test.cpp), and the
// keys that a file opened only to look refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/view_window.h"
#include "editor/edit_state.h"
#include "editor/editing_loop.h"
#include "editor/find.h"
#include "editor/find_scan.h"
#include "editor/information_line.h"
#include "editor/offset_word.h"
#include "system/channel.h"
#include "system/failure.h"
#include "tests/editor/editor_fixture.h"

namespace {

// Reads each word with the cursor at offset 100, so "-100" lands on 0 and "-101" falls before the
// start. The largest offset accepted is 2147483646, because positions are counted from 1 and its
// position, 2147483647, is the last one that fits in 32 bits. From offset 100, "+2147483546" just
// reaches it, and one more is past the largest.
TEST(OffsetWord, EveryFormItsBoundsAndItsErrors) {
    constexpr std::int64_t CURSOR = 100;
    const struct {
        const char* word;
        // Says whether a signed word is allowed: "+5" gives 105 when it is, and is not a number
        // when it isn't.
        bool relative;
        // Each row with an error expects 0 here, so a refused word never leaves a half-read offset
        // behind.
        std::int64_t offset;
        OffsetError error;
    } cases[] = {
        {"0", false, 0, OffsetError::NONE},
        {"1144", false, 1144, OffsetError::NONE},
        {"  1144 ", false, 1144, OffsetError::NONE},
        {"0x10000", false, 0x10000, OffsetError::NONE},
        {"0XfF", false, 255, OffsetError::NONE},
        {"007", false, 7, OffsetError::NONE},
        {"2147483646", false, 2147483646, OffsetError::NONE},
        {"0x7FFFFFFE", false, 2147483646, OffsetError::NONE},
        {"2147483647", false, 0, OffsetError::PAST_LARGEST},
        {"0x80000000", false, 0, OffsetError::PAST_LARGEST},
        {"99999999999999999999999999", false, 0, OffsetError::PAST_LARGEST},
        {"0xFFFFFFFFFFFFFFFFFFFFFFFF", false, 0, OffsetError::PAST_LARGEST},
        {"+5", true, 105, OffsetError::NONE},
        {"-5", true, 95, OffsetError::NONE},
        {"+0x10", true, 116, OffsetError::NONE},
        {"-100", true, 0, OffsetError::NONE},
        {"-101", true, 0, OffsetError::BEFORE_START},
        {"-0x65", true, 0, OffsetError::BEFORE_START},
        {"+2147483546", true, 2147483646, OffsetError::NONE},
        {"+2147483547", true, 0, OffsetError::PAST_LARGEST},
        {"+5", false, 0, OffsetError::NOT_A_NUMBER},
        {"-5", false, 0, OffsetError::NOT_A_NUMBER},
        {"", true, 0, OffsetError::EMPTY},
        {"   ", true, 0, OffsetError::EMPTY},
        {"0x", false, 0, OffsetError::NOT_A_NUMBER},
        {"12z", false, 0, OffsetError::NOT_A_NUMBER},
        {"1 2", false, 0, OffsetError::NOT_A_NUMBER},
        {"0x1G", false, 0, OffsetError::NOT_A_NUMBER},
        {"ff", false, 0, OffsetError::NOT_A_NUMBER},
        {"+", true, 0, OffsetError::NOT_A_NUMBER},
        {"++5", true, 0, OffsetError::NOT_A_NUMBER},
        {"-0x", true, 0, OffsetError::NOT_A_NUMBER},
    };
    for (const auto& c : cases) {
        const OffsetWord word = read_offset_word(c.word, CURSOR, c.relative);
        // The word goes into the message because the rows share one loop and have no trace of
        // their own.
        EXPECT_EQ(word.error, c.error) << '"' << c.word << '"';
        EXPECT_EQ(word.offset, c.offset) << '"' << c.word << '"';
    }
}

// A leading # switches from plain text to hex, where upper and lower case and a blank between
// bytes are all accepted. An odd number of digits, a wrong digit or no digit at all is an error.
// The wholly empty answer is none: it has no bytes and no error text, which lets the editing loop
// take it as a request to find the last pattern again.
TEST(FindAnswer, TextAsTypedOrHexAfterAHash) {
    const struct {
        const char* answer;
        // This is a std::string and not a C string because the pattern for "#00FF" begins with a
        // zero byte, which would end a C string at once. That row gives its length, 2, for the
        // same reason.
        std::string bytes;
        bool error;
    } cases[] = {
        {"MZ", "MZ", false},
        {"a b", "a b", false},
        {"#4D5A", "MZ", false},
        {"#4d 5a", "MZ", false},
        {"#00FF", std::string("\0\xff", 2), false},
        {"#", "", true},
        {"#4D5", "", true},
        {"#4G", "", true},
        {"", "", false},
    };
    for (const auto& c : cases) {
        const FindAnswer found = read_find_answer(c.answer);
        // On an error the pattern must be empty: "#4D5" gives no bytes at all, not the M that its
        // first two digits spell.
        EXPECT_EQ(found.pattern.bytes, c.bytes) << c.answer;
        EXPECT_EQ(!found.error.empty(), c.error) << c.answer;
    }
}

class Find : public EditorTest {};

// The stop offsets follow from a block of 262144 bytes. Forwards, the search starts just after the
// cursor at offset 1, and 1 + 262144 = 262145 = 0x40001. Backwards, it goes round to the last
// offset of the 600006 bytes, and 600005 - 262144 = 337861 = 0x527C5. A stopped find leaves the
// cursor at position 1.
TEST_F(Find, EscStopsALongSearchAndOtherKeysTypedMeanwhileAreDropped) {
    // More than one block of the search, with the only match at the end; backwards from
    // offset 0 the search goes round from the end, so its only match is at the start.
    const std::string ahead = letters(600000) + "NEEDLE";
    const std::string behind = "NEEDLE" + letters(600000);
    const struct {
        const char* what;
        // Refers to the strings above instead of copying them, so they must outlive the table.
        const std::string& file;
        const char* keys;
        // Positions count from 1, so the match at offset 600000 is position 600001.
        std::int64_t position;
        const char* message;
    } cases[] = {
        {"Esc stops after the first block", ahead, "<A-f>NEEDLE<ret><esc>", 1,
         "find stopped at offset 0x40001"},
        {"another key is dropped and the find goes on", ahead, "<A-f>NEEDLE<ret>x", 600001, ""},
        {"backwards, Esc stops after the first block", behind, "<A-p>NEEDLE<ret><esc>", 1,
         "find stopped at offset 0x527C5"},
        {"backwards, another key is dropped", behind, "<A-p>NEEDLE<ret>x", 1, "wrapped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_program_state_with_screen();
        open_edit_file("F.BIN", c.file);
        restart_page(edit_state(), edit_state().key_buffer);
        type_keys(c.keys);
        run_until_exit([] { editing_loop(edit_state()); });
        const EditState& state = edit_state();
        EXPECT_EQ(cursor_position(state), c.position);
        EXPECT_EQ(state.line_message, c.message);
        // An x that was kept instead of dropped would be typed over a byte of the file once the
        // find ended, and would show here.
        EXPECT_EQ(read_file(dir / "F.BIN"), c.file);
    }
}

// The progress of a long find shows at every size: at exactly 25 rows, which have no
// information line, over the last row as the question before it did.
TEST_F(Find, TheProgressOfALongFindShowsAtEverySize) {
    // The scan starts at offset 1 of 4000 bytes and takes 1000 bytes a step, so a single step
    // leaves it unfinished with a quarter scanned, which is the 25% expected below.
    open_edit_file("F.BIN", letters(4000));
    FindScan scan =
        start_find(EDIT_CHANNEL, FindPattern{"NEEDLE", ""}, FindDirection::FORWARD, 1, 4000, 1000);
    ASSERT_EQ(find_step(scan), FindProgress::GOING);
    show_find_progress(positions_scanned(scan), 4000);
    EXPECT_EQ(fitted_information_line(console(), 80).text, "finding 25%  Esc stops");
    const ConsoleState& state = console();
    // Either flag asks the layout for a line even at a height that otherwise has none.
    const bool shown = state.information_asking || state.line_is_answer;
    for (int rows : {24, 25, 26}) {
        // A line_row of -1 means that the line has no row. The heights lie just below, at and just
        // above 25, where the layout changes.
        EXPECT_NE(terminal_layout(rows, state.information_parts > 0, shown).line_row, -1) << rows;
    }
}

// The find must stop at the nearer of two matches, 4321 and not 6543, and the key typed next must
// land on the first byte of the match. The X replaces the N, so the file keeps its length.
TEST_F(Find, AltFDrawsTheMatchsPageWithBothCursorsOnIt) {
    std::string file = letters(7000);
    file.replace(4321, 4, "NEED");
    file.replace(6543, 4, "NEED");
    open_edit_file("F.BIN", file);
    type_keys("<A-f>NEED<ret>X");
    run_until_exit([] { editing_loop(edit_state()); });
    file[4321] = 'X';
    EXPECT_EQ(read_file(dir / "F.BIN"), file);
    // Offset 4321 is page 3, row 5, column 82 - 80 = 2; the X moved the editor's cursor on.
    EXPECT_EQ(edit_state().page, 3);
    EXPECT_EQ(edit_state().cursor_row, 5);
    EXPECT_EQ(edit_state().cursor_col, 3);
    // The visible cursor is still on the cell of the match, one column behind the editor's.
    EXPECT_EQ(visible_cursor(), "5,2");
}

// An empty answer repeats the last pattern from beyond the cursor, so the matches at offsets 100
// and 5000 come up in turn and a third find wraps to the first. Offset 5000 is 1000 bytes into
// page 3, and 1000 = 12 * 80 + 40 gives row 13, column 41. The rows that must not move begin with
// a Right, so that staying at position 2 can be told from a cursor sent back to position 1.
TEST_F(Find, AnEmptyAnswerFindsTheNextAndNotFoundMovesNothing) {
    std::string file = letters(7000);
    // These two bytes are the letters MZ, so the hex and the text answers in the table look for
    // the same thing.
    file.replace(100, 2, "\x4d\x5a");
    file.replace(5000, 2, "\x4d\x5a");
    const struct {
        const char* what;
        const char* keys;
        std::int64_t position;
        const char* visible;
        const char* message;
    } cases[] = {
        {"hex", "<A-f>#4D5A<ret>", 101, "2,21", ""},
        {"the next", "<A-f>#4D5A<ret><A-f><ret>", 5001, "13,41", ""},
        {"after the last, round to the first", "<A-f>MZ<ret><A-f><ret><A-f><ret>", 101, "2,21",
         "wrapped"},
        {"none anywhere", "<Right><A-f>MZQ<ret>", 2, "1,2", "not found"},
        {"nothing yet to find again", "<Right><A-f><ret>", 2, "1,2", "nothing to find yet"},
        {"a bad hex answer", "<Right><A-f>#4<ret>", 2, "1,2", "after # two hex digits a byte"},
        {"Esc cancels", "<Right><A-f>MZ<esc>", 2, "1,2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a fresh state: a pattern remembered from an earlier row would give the
        // row with nothing to find again something to find.
        reset_program_state_with_screen();
        open_edit_file("F.BIN", file);
        restart_page(edit_state(), edit_state().key_buffer);
        type_keys(c.keys);
        run_until_exit([] { editing_loop(edit_state()); });
        const EditState& state = edit_state();
        EXPECT_EQ(cursor_position(state), c.position);
        EXPECT_EQ(visible_cursor(), c.visible);
        EXPECT_EQ(state.line_message, c.message);
        EXPECT_EQ(read_file(dir / "F.BIN"), file);
    }
}

// In a file longer than positions reach, a find that reaches the largest offset without a
// match says so: the bytes may be there, past where it can look.
TEST_F(Find, AFindThatReachesTheLargestOffsetInALongerFileSaysSo) {
    open_edit_file("BIG.DAT", "abc");
    // Grows the three-byte file to 5 GiB without writing the bytes between, so the only match, put
    // at 3 GiB (offset 3221225472), lies well past the largest offset, 2147483646.
    std::filesystem::resize_file("BIG.DAT", std::uintmax_t{5} << 30);
    {
        // Opening for both reading and writing keeps the contents; writing alone would truncate
        // the file and undo the resize. The enclosing block closes the stream, so the bytes are in
        // the file before the search reads it.
        std::fstream out("BIG.DAT", std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff{3} << 30);
        out << "NEEDLE";
    }
    // The file grew after it was opened, so its length has to be taken again.
    edit_state().known_length = file_length(EDIT_CHANNEL); // as start-up takes it
    restart_page(edit_state(), edit_state().key_buffer);
    type_keys("<A-g>2147483000<ret><A-f>NEEDLE<ret>");
    run_until_exit([] { editing_loop(edit_state()); });
    EXPECT_EQ(edit_state().line_message, "not found up to the largest offset");
    EXPECT_EQ(page_position(edit_state().page, edit_state().cursor_row, edit_state().cursor_col),
              2147483001);
}

// An answer longer than a few dozen characters (a digest in hex, a long string) is taken
// whole: cut to its beginning it would find bytes that only start like it. Characters past
// what the line holds ring the bell.
TEST_F(Find, ALongAnswerIsFoundWholeAndCharactersPastTheLineRingTheBell) {
    // The text has 66 characters, two more than the decoy below copies, so an answer cut at 64
    // would stop at the decoy's offset 100 instead of 5000.
    const std::string text = "the quick brown fox jumps over the lazy dog and then runs far away";
    std::string digest;
    std::string hex = "#";
    for (int index = 0; index < 32; ++index) {
        digest += static_cast<char>(0x10 + index * 7);
        char pair[4];
        // The cast matters from 0x80 up: where char is signed, such a byte would be widened to a
        // negative int and print as ffffff80, of which the buffer would keep only "fff". Two
        // digits, a blank and the closing zero fill the four characters of pair exactly.
        std::snprintf(pair, sizeof pair, "%02x ", static_cast<unsigned char>(digest.back()));
        hex += pair;
    }
    std::string file = letters(7000);
    // Decoys that agree with the answers' first 64 characters only.
    file.replace(100, 64, text.substr(0, 64));
    // The first 64 characters of the hex answer are the # and 21 groups of three, hence 21 bytes.
    file.replace(300, 21, digest.substr(0, 21));
    file.replace(5000, text.size(), text);
    file.replace(6000, digest.size(), digest);
    const struct {
        const char* what;
        std::string answer;
        std::int64_t position;
    } cases[] = {
        {"long text", text, 5001},
        {"32 bytes in hex with blanks", hex, 6001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_program_state_with_screen();
        open_edit_file("F.BIN", file);
        restart_page(edit_state(), edit_state().key_buffer);
        const int bells = console().bells;
        type_keys("<A-f>" + c.answer + "<ret>");
        run_until_exit([] { editing_loop(edit_state()); });
        const EditState& state = edit_state();
        EXPECT_EQ(state.line_message, "");
        EXPECT_EQ(cursor_position(state), c.position);
        // No new bell means that every character was taken; the hex answer is the longer one, with
        // 1 + 32 * 3 = 97 characters.
        EXPECT_EQ(console().bells, bells);
    }
    reset_program_state_with_screen();
    open_edit_file("F.BIN", file);
    restart_page(edit_state(), edit_state().key_buffer);
    const int bells = console().bells;
    type_keys("<A-f>" + std::string(250, 'q') + "<esc>");
    run_until_exit([] { editing_loop(edit_state()); });
    // The line holds 200 characters, so 50 of the 250 typed ring, one bell each.
    EXPECT_EQ(console().bells, bells + 250 - 200);
}

class GoTo : public EditorTest {};

// The position expected is the offset plus 1: after 0x10, "+100" gives 16 + 100 = 116, position
// 117. Offset 2147481999 is the last cell of page 1073741. The next offset would open a page
// running to position 2147484000, beyond 32 bits, so the go-to refuses it and the cursor stays
// where it was.
TEST_F(GoTo, AltGGoesToTheOffsetAsAPageKeyDrawsIt) {
    const struct {
        const char* what;
        const char* keys;
        std::int64_t position; // where the editor's cursor ends up
        const char* message;
    } cases[] = {
        {"decimal", "<A-g>1144<ret>", 1145, ""},
        {"hex", "<A-g>0x10000<ret>", 0x10001, ""},
        {"relative on", "<A-g>0x10<ret><A-g>+100<ret>", 117, ""},
        {"relative back", "<A-g>500<ret><A-g>-0x10<ret>", 485, ""},
        {"Backspace takes back a digit", "<A-g>1249<bs>5<ret>", 1246, ""},
        {"Esc cancels", "<Right><A-g>1249<esc>", 2, ""},
        {"past the known length, as Ctrl-PgDn goes", "<A-g>99999<ret>", 100000, ""},
        {"not a number", "<Right><A-g>12z<ret>", 2, "not an offset: decimal, 0x hex, +N or -N"},
        {"before the start", "<Right><A-g>-2<ret>", 2, "before offset 0"},
        {"past the largest", "<A-g>0x80000000<ret>", 1, "past the largest offset"},
        {"the largest page that can be drawn", "<A-g>2147481999<ret>", 2147482000, ""},
        {"a page that the channel cannot draw", "<A-g>2147482000<ret>", 1,
         "past the largest offset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_program_state_with_screen();
        open_edit_file("G.BIN", letters(70000));
        restart_page(edit_state(), edit_state().key_buffer);
        type_keys(c.keys);
        run_until_exit([] { editing_loop(edit_state()); });
        const EditState& state = edit_state();
        EXPECT_EQ(cursor_position(state), c.position);
        EXPECT_EQ(state.line_message, c.message);
        // An empty message covers the arrivals and the Esc; after a refusal only the editor's
        // cursor is checked.
        if (c.message[0] == '\0') {
            // The visible cursor stands on the editor's.
            EXPECT_EQ(visible_cursor(),
                      std::to_string(state.cursor_row) + "," + std::to_string(state.cursor_col));
        }
        // Digits and signs typed into the question must not reach the file as characters.
        EXPECT_EQ(read_file(dir / "G.BIN"), letters(70000));
    }
}

// Offset 4020 is on page 3, which two PgDn from page 1 also reach. The zero byte at offset 4100 is
// there to show that the go-to draws markers too: it is 100 bytes into the page, so row 2 has 20
// letters and then the marker in column 21.
TEST_F(GoTo, ThePageIsDrawnFromTheFileAsAPageKeyDrawsIt) {
    std::string file = letters(5000);
    file[4100] = '\0';
    open_edit_file("G.BIN", file);
    restart_page(edit_state(), edit_state().key_buffer);
    type_keys("<A-g>4020<ret>");
    run_until_exit([] { editing_loop(edit_state()); });
    const std::string by_go_to = picture();
    // The same page reached by page keys looks the same.
    reset_program_state_with_screen();
    open_edit_file("G.BIN", file);
    restart_page(edit_state(), edit_state().key_buffer);
    type_keys("<PgDn><PgDn>");
    run_until_exit([] { editing_loop(edit_state()); });
    EXPECT_EQ(picture(), by_go_to);
    EXPECT_EQ(picture_row(2).substr(0, 21), file.substr(4080, 20) + "~");
}

// The go-to's page view leaves what it read for the page's last cell behind; none of it may be
// taken for a key. Here the last cell and the byte after it are 00 21, the two bytes of
// Alt-F: the key after the go-to must be typed, not taken as the find's answer.
TEST_F(GoTo, NothingTheGoToDrawsIsReadAsAKey) {
    std::string file = letters(4000);
    file[1999] = '\0';
    file[2000] = static_cast<char>(SCAN_ALT_F);
    open_edit_file("G.BIN", file);
    restart_page(edit_state(), edit_state().key_buffer);
    type_keys("<A-g>5<ret>Z");
    run_until_exit([] { editing_loop(edit_state()); });
    const EditState& state = edit_state();
    // The Z must replace the byte at offset 5, where the go-to landed, and then move the cursor on
    // from position 6 to 7.
    EXPECT_EQ(read_file(dir / "G.BIN"), file.substr(0, 5) + "Z" + file.substr(6));
    EXPECT_EQ(cursor_position(state), 7);
    // This would be set if the stray bytes had opened the find's question.
    EXPECT_FALSE(console().information_asking);
}

// The cell of a position and the position of a cell agree, at the edges of rows and pages too.
TEST(PagePlace, ThePlaceOfAPositionIsTheCellThatShowsIt) {
    const struct {
        std::int64_t position;
        PagePlace place;
    } cases[] = {
        {1, {1, 1, 1}},
        {80, {1, 1, 80}},
        {81, {1, 2, 1}},
        {2000, {1, 25, 80}},
        {2001, {2, 1, 1}},
        {4020, {3, 1, 20}},
        {2147482000, {1073741, 25, 80}},
        {2147483647, {1073742, 21, 47}},
    };
    for (const auto& c : cases) {
        const PagePlace place = place_of(c.position);
        EXPECT_EQ(place.page, c.place.page) << c.position;
        EXPECT_EQ(place.row, c.place.row) << c.position;
        EXPECT_EQ(place.col, c.place.col) << c.position;
        // Going back from the cell must give the same position, so the two conversions can't drift
        // apart.
        EXPECT_EQ(page_position(place.page, place.row, place.col), c.position);
        EXPECT_EQ(position_of(offset_of(c.position)), c.position);
    }
}

class ReadOnly : public EditorTest {};

// A refused key rings once and opens no question. That is why Alt-N followed by 65 and Enter rings
// four times: the digits and the Enter arrive as keys of their own and are refused in turn.
// Moving, paging, go-to and find stay silent, and in the last row the first CD beyond offset 3000
// is at offset 3018, position 3019.
TEST_F(ReadOnly, EveryKeyThatWouldWriteRingsAndChangesNothing) {
    const struct {
        const char* what;
        const char* keys;
        int bells;
        std::int64_t position; // the editor's cursor after them
    } cases[] = {
        {"a character", "x", 1, 1},
        {"Esc, q and Ctrl-C", "<esc>q\x03", 3, 1},
        {"Alt-N and the code's digits", "<A-n>65<ret>", 4, 1},
        {"Alt-C", "<A-c>", 1, 1},
        {"Alt-B", "<A-b>", 1, 1},
        {"undo and redo, also after a refused key", "<A-u>x<A-r><A-u>", 4, 1},
        {"the cursor keys still move", "<Down><Right>z", 1, 82},
        {"the page keys still go", "<PgDn>", 0, 2001},
        {"go-to and find still go", "<A-g>3000<ret><A-f>CD<ret>", 0, 3019},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_program_state_with_screen();
        open_edit_file("R.BIN", letters(5000));
        // Set after the file is opened and before any key is read, so the loop sees it from the
        // first key on.
        edit_state().read_only = true;
        restart_page(edit_state(), edit_state().key_buffer);
        const std::string before = picture();
        type_keys(c.keys);
        run_until_exit([] { editing_loop(edit_state()); });
        EXPECT_EQ(read_file(dir / "R.BIN"), letters(5000));
        EXPECT_EQ(console().bells, c.bells);
        const EditState& state = edit_state();
        EXPECT_EQ(cursor_position(state), c.position);
        // Only the rows that leave the cursor at the start are compared with the first picture,
        // since others may rightly have changed the page.
        if (c.position == 1) {
            EXPECT_EQ(picture(), before);
        }
        EXPECT_NE(shown_information_text(state).find("  read-only  "), std::string::npos);
    }
}

} // namespace

namespace {

TEST_F(ReadOnly, AMissingFileIsNotCreated) {
    // Opening to read ends the program with the error when the file is missing, so the call runs
    // inside run_until_exit, which hands back the exit code to check.
    const ProgramExit exit = run_until_exit([] { open_for_reading("NEW.BIN", EDIT_CHANNEL); });
    EXPECT_EQ(exit.code, ERR_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(dir / "NEW.BIN"));
}

} // namespace
