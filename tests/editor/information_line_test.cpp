// The information line: the offset of the editor's cursor counted from 0, the byte there as the
// file holds it now (from the page's bytes and the bytes written since, without reading the
// file again), "end of file" past the length on disk, a long name cut at its beginning, and a
// failed backup copy told instead.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/editing_loop.h"
#include "editor/go_to.h"
#include "system/channel.h"
#include "tests/editor/editor_fixture.h"

namespace {

class InformationLine : public EditorTest {};

// Runs the editing loop's key tests on one key.
void press(std::uint8_t scan) {
    dispatch_key(edit_state(), scan_key(scan));
}

void type(char byte) {
    dispatch_key(edit_state(), character_key(static_cast<std::uint8_t>(byte)));
}

TEST_F(InformationLine, TellsTheCursorsOffsetAndByte) {
    start_on_file("DATA.TXT", "HELLO");
    EXPECT_EQ(shown_information_text(edit_state()),
              "offset 0x0 = 0  page 1 row 1 col 1  byte 72 = 0x48 'H'  length 5  DATA.TXT");
    press(SCAN_RIGHT);
    EXPECT_EQ(shown_information_text(edit_state()),
              "offset 0x1 = 1  page 1 row 1 col 2  byte 69 = 0x45 'E'  length 5  DATA.TXT");
    for (int step = 0; step < 4; ++step) {
        press(SCAN_RIGHT);
    }
    EXPECT_EQ(shown_information_text(edit_state()),
              "offset 0x5 = 5  page 1 row 1 col 6  end of file  length 5  DATA.TXT  no changes");
}

TEST_F(InformationLine, FollowsTheBytesWrittenPastTheEndAndFills) {
    start_on_file("D", "abc");
    for (int step = 0; step < 5; ++step) {
        press(SCAN_RIGHT);
    }
    type('\xdb');
    press(SCAN_LEFT);
    EXPECT_EQ(shown_information_text(edit_state()),
              "offset 0x5 = 5  page 1 row 1 col 6  byte 219 = 0xDB '\xdb'  length 6  D  1 change");
    // The bytes between the old end and the typed one are zero bytes of the file.
    press(SCAN_LEFT);
    EXPECT_EQ(shown_information_text(edit_state()),
              "offset 0x4 = 4  page 1 row 1 col 5  byte 0 = 0x00  length 6  D  1 change");
    press(SCAN_ALT_B);
    EXPECT_EQ(shown_information_text(edit_state()),
              "offset 0x4 = 4  page 1 row 1 col 5  byte 255 = 0xFF  length 2000  D  2 changes");
}

TEST_F(InformationLine, KnowsBytesThePageViewDoesNotShow) {
    // Bytes typed past the known length stay blank on the next view of their page; the line
    // still tells them, as they are in the file.
    start_on_file("F", std::string(2500, 'x'));
    press(SCAN_CTRL_PGDN);
    for (int step = 0; step < 10; ++step) {
        press(SCAN_DOWN);
    }
    type('Q');
    press(SCAN_CTRL_PGDN);
    press(SCAN_PGUP);
    for (int step = 0; step < 10; ++step) {
        press(SCAN_DOWN);
    }
    EXPECT_EQ(shown_information_text(edit_state()),
              "offset 0xAF0 = 2800  page 2 row 11 col 1  byte 81 = 0x51 'Q'  length 2801  F");
    press(SCAN_RIGHT);
    EXPECT_EQ(shown_information_text(edit_state()),
              "offset 0xAF1 = 2801  page 2 row 11 col 2  end of file  length 2801  F  1 change");
}

// The length and the name's standing come from the file when the line is drawn: a cut made by
// another program shows at once, and a deleted or replaced name is told, with the bell once.
TEST_F(InformationLine, TakesTheLengthAndTheNameFromTheFileWhenDrawn) {
    start_on_file("DATA.TXT", std::string(5000, 'x'));
    press(SCAN_RIGHT);
    press(SCAN_RIGHT);
    std::filesystem::resize_file("DATA.TXT", 2);
    note_file_on_disk(edit_state());
    EXPECT_EQ(shown_information_text(edit_state()),
              "offset 0x2 = 2  page 1 row 1 col 3  end of file  length 2  DATA.TXT  no changes");
    const int bells = console().bells;
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"renamed over",
         [] {
             write_file("NEW.TXT", "new");
             std::filesystem::rename("NEW.TXT", "DATA.TXT");
         },
         "offset 0x2 = 2  page 1 row 1 col 3  end of file  file replaced  DATA.TXT"},
        {"then deleted", [] { std::filesystem::remove("DATA.TXT"); },
         "offset 0x2 = 2  page 1 row 1 col 3  end of file  file deleted  DATA.TXT"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.what);
        example.change();
        note_file_on_disk(edit_state());
        note_file_on_disk(edit_state());
        EXPECT_EQ(shown_information_text(edit_state()), example.line);
        EXPECT_EQ(console().bells, bells + 1); // once, however often the line is drawn
    }
    type('k'); // still written into the open file
    EXPECT_EQ(file_length(EDIT_CHANNEL), 3);
}

// A file longer than positions reach shows its whole length, and how far it is shown.
TEST_F(InformationLine, TellsTheWholeLengthOfAFileLongerThanPositionsReach) {
    start_on_file("BIG.DAT", "abc");
    std::filesystem::resize_file("BIG.DAT", std::uintmax_t{5} << 30);
    note_file_on_disk(edit_state());
    EXPECT_EQ(shown_information_text(edit_state(), 120),
              "offset 0x0 = 0  page 1 row 1 col 1  byte 97 = 0x61 'a'  "
              "length 5368709120 (shown to 2147483647)  BIG.DAT  no changes");
}

// Another program's change to a byte under the cursor shows on the line at the next look at the
// file, also where the length stays: the byte is read again once the change time moved.
TEST_F(InformationLine, ReadsTheByteAgainWhenAnotherProgramChangedIt) {
    start_on_file("DATA.TXT", "hello");
    note_file_on_disk(edit_state()); // the look at the first wait for a key
    EXPECT_NE(shown_information_text(edit_state()).find("byte 104 = 0x68 'h'"), std::string::npos);
    struct stat before {};
    ASSERT_EQ(stat("DATA.TXT", &before), 0);
    // The change time moves only with the file system's clock, which may tick coarsely.
    for (struct stat after = before; after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                                     after.st_ctim.tv_nsec == before.st_ctim.tv_nsec;
         stat("DATA.TXT", &after)) {
        usleep(1000);
        write_file("DATA.TXT", "Zello");
    }
    note_file_on_disk(edit_state());
    EXPECT_EQ(shown_information_text(edit_state()),
              "offset 0x0 = 0  page 1 row 1 col 1  byte 90 = 0x5A 'Z'  length 5  DATA.TXT");
}

// Bytes 0, 32 and 255 all look empty, so the line shows no glyph for them.
TEST_F(InformationLine, ShowsNoGlyphForTheBytesThatLookEmpty) {
    start_on_file("D", std::string("\0 \xff!", 4));
    const char* lines[] = {"byte 0 = 0x00  length", "byte 32 = 0x20  length",
                           "byte 255 = 0xFF  length", "byte 33 = 0x21 '!'  length"};
    for (const char* line : lines) {
        EXPECT_NE(shown_information_text(edit_state()).find(line), std::string::npos)
            << shown_information_text(edit_state());
        press(SCAN_RIGHT);
    }
}

// A name deleted while the file is open.
TEST_F(InformationLine, TellsADeletedName) {
    start_on_file("GONE.TXT", "abc");
    std::filesystem::remove("GONE.TXT");
    note_file_on_disk(edit_state());
    EXPECT_EQ(shown_information_text(edit_state()),
              "offset 0x0 = 0  page 1 row 1 col 1  byte 97 = 0x61 'a'  file deleted  GONE.TXT");
}

TEST_F(InformationLine, CutsALongNameAtItsBeginningAndTellsAFailedBackup) {
    const std::string name = "SOME/RATHER/LONG/DIRECTORY/NAMES/THAT/GO/ON/AND/ON/FILE.DAT";
    start_on_file("FILE.DAT", "z");
    edit_state().file_name = name;
    const std::string line = shown_information_text(edit_state());
    EXPECT_EQ(line.size(), 80u);
    EXPECT_EQ(line, "offset 0x0 = 0  page 1 row 1 col 1  byte 122 = 0x7A 'z'  length 1  "
                    "...N/FILE.DAT");
    edit_state().file_name = "FILE.DAT";
    edit_state().backup_failure = "Unable to create destination";
    EXPECT_EQ(shown_information_text(edit_state()),
              "backup copy failed: Unable to create destination  FILE.DAT");
}

TEST_F(InformationLine, DropsPartsFromTheRightAndKeepsTheOffsetLongest) {
    start_on_file("P", letters(5000));
    press(SCAN_PGDN);
    press(SCAN_DOWN);
    press(SCAN_RIGHT);
    press(SCAN_RIGHT);
    const struct {
        int width;
        const char* line;
    } cases[] = {
        {80, "offset 0x822 = 2082  page 2 row 2 col 3  byte 67 = 0x43 'C'  length 5000  P"},
        {75, "offset 0x822 = 2082  page 2 row 2 col 3  byte 67 = 0x43 'C'  length 5000  P"},
        {74, "offset 0x822 = 2082  page 2 row 2 col 3  byte 67 = 0x43 'C'  length 5000"},
        {71, "offset 0x822 = 2082  page 2 row 2 col 3  byte 67 = 0x43 'C'"},
        {58, "offset 0x822 = 2082  page 2 row 2 col 3"},
        {38, "offset 0x822 = 2082"},
        {20, "offset 0x822 = 2082"},
        {12, "offset 0x822"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown_information_text(edit_state(), c.width), c.line) << c.width;
    }
}

// A part that does not fit loses whole words, never the end of a number: a decimal offset cut
// to its first digits would name another offset.
TEST_F(InformationLine, CutsTheOffsetBeforeItsNumberRatherThanInsideIt) {
    start_on_file("P", letters(10));
    const struct {
        std::int64_t offset;
        int width;
        const char* line;
    } cases[] = {
        {65536, 22, "offset 0x10000 = 65536"}, {65536, 21, "offset 0x10000"},
        {65536, 20, "offset 0x10000"},         {2147481999, 30, "offset 0x7FFFF98F = 2147481999"},
        {2147481999, 29, "offset 0x7FFFF98F"}, {2147481999, 20, "offset 0x7FFFF98F"},
    };
    for (const auto& c : cases) {
        go_to_position(edit_state(), c.offset + 1);
        EXPECT_EQ(shown_information_text(edit_state(), c.width), c.line)
            << c.offset << " " << c.width;
    }
    edit_state().line_message = "not an offset: decimal, 0x hex, +N or -N";
    EXPECT_EQ(shown_information_text(edit_state(), 20), "not an offset:");
}

// Wider than the page, the line keeps a length of 10 digits and a name of 30 characters whole
// at every offset, read-only or not: the page, row and column, which the offset tells too, go
// before them (after the change count). Where the room allows, the offset, the place and the
// byte take the columns of their widest texts on the page ("page P row 25 col 80", "byte 255 =
// 0xFF 'x'"), so that a cursor key moves nothing after them; where it does not, no part goes for
// that. At 80 columns the parts still go from the right, and none is padded.
TEST_F(InformationLine, KeepsTheLengthAndTheNameWholeWhenWiderThanThePage) {
    const std::string name = "DIR12345/DIR12345/ABCDEFGH.TXT";
    start_on_file("ABCDEFGH.TXT", "z");
    edit_state().file_name = name;
    std::filesystem::resize_file("ABCDEFGH.TXT", 1000000000);
    note_file_on_disk(edit_state());
    const struct {
        std::int64_t offset;
        bool read_only;
        int width;
        const char* line;
    } cases[] = {
        {0, true, 120,
         "offset 0x0 = 0  page 1 row 1 col 1  read-only  byte 122 = 0x7A 'z'  "
         "length 1000000000  DIR12345/DIR12345/ABCDEFGH.TXT"},
        {99999990, true, 120,
         "offset 0x5F5E0F6 = 99999990  read-only  byte 0 = 0x00        length 1000000000  "
         "DIR12345/DIR12345/ABCDEFGH.TXT"},
        {999999990, true, 120,
         "offset 0x3B9AC9F6 = 999999990  read-only  byte 0 = 0x00        length 1000000000  "
         "DIR12345/DIR12345/ABCDEFGH.TXT"},
        {2147481999, true, 120,
         "offset 0x7FFFF98F = 2147481999  read-only  end of file          length 1000000000  "
         "DIR12345/DIR12345/ABCDEFGH.TXT"},
        {99999990, false, 120,
         "offset 0x5F5E0F6 = 99999990  page 50000 row 25 col 71  byte 0 = 0x00  "
         "length 1000000000  DIR12345/DIR12345/ABCDEFGH.TXT"},
        {999999990, false, 120,
         "offset 0x3B9AC9F6 = 999999990  byte 0 = 0x00        length 1000000000  "
         "DIR12345/DIR12345/ABCDEFGH.TXT"},
        {99999990, true, 100,
         "offset 0x5F5E0F6 = 99999990  read-only  byte 0 = 0x00  length 1000000000  "
         "...5/DIR12345/ABCDEFGH.TXT"},
        {99999990, true, 80,
         "offset 0x5F5E0F6 = 99999990  page 50000 row 25 col 71  read-only  byte 0 = 0x00"},
    };
    for (const auto& c : cases) {
        edit_state().read_only = c.read_only;
        go_to_position(edit_state(), c.offset + 1);
        EXPECT_EQ(shown_information_text(edit_state(), c.width), c.line)
            << c.offset << " " << c.width;
    }
}

// Wider than the page a cursor key leaves the length and the name where they were, whatever
// the byte's text (one to three digits, a glyph or none, the end of the file) and the column's
// digits; at the page's width the parts stand two blanks apart as before.
TEST_F(InformationLine, AWideLineKeepsTheLengthInPlaceFromKeyToKey) {
    const std::string bytes("\x05\x41\xC8\x00\x20\xFF\x07\x63\x64\x0A\x99", 11);
    start_on_file("W.BIN", bytes);
    std::size_t length_col = std::string::npos;
    for (std::int64_t offset = 0; offset <= static_cast<std::int64_t>(bytes.size()); ++offset) {
        go_to_position(edit_state(), offset + 1);
        const std::string wide = shown_information_text(edit_state(), 120);
        const std::size_t at = wide.find("length 11  W.BIN");
        ASSERT_NE(at, std::string::npos) << wide;
        length_col = length_col == std::string::npos ? at : length_col;
        EXPECT_EQ(at, length_col) << wide;
        const std::string narrow = shown_information_text(edit_state(), SCREEN_COLS);
        EXPECT_EQ(narrow.find("   "), std::string::npos) << narrow;
    }
}

// After a failed backup the name beside the copy's outcome is the part that loses its
// beginning, as on the page's line, rather than going whole.
TEST_F(InformationLine, CutsTheNameBesideAFailedBackup) {
    const std::string name = "SOME/RATHER/LONG/DIRECTORY/NAMES/FILE.DAT";
    start_on_file("FILE.DAT", "z");
    edit_state().file_name = name;
    edit_state().backup_failure = "Unable to create destination";
    const std::string outcome = "backup copy failed: Unable to create destination  ";
    EXPECT_EQ(shown_information_text(edit_state()),
              outcome + "..." + name.substr(name.size() - (80 - outcome.size() - 3)));
}

} // namespace
