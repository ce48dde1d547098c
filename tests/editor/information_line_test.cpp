// The information line: the offset of the editor's cursor counted from 0, the byte there as the
// file holds it now (from the page's bytes and the bytes written since, without reading the
// file again), "end of file" past the length on disk, a long name cut at its beginning, and a
// failed backup copy told instead.
#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor_fixture.h"

namespace {

class InformationLine : public EditorTest {};

// Runs the editing loop's key tests on one key.
void press(std::uint8_t scan) {
    edit_state().key_buffer = KeyString{'\0', static_cast<char>(scan)};
    dispatch_key();
}

void type(char byte) {
    edit_state().key_buffer = std::string(1, byte);
    dispatch_key();
}

TEST_F(InformationLine, TellsTheCursorsOffsetAndByte) {
    start_on_file("DATA.TXT", "HELLO");
    EXPECT_EQ(information_line(edit_state()),
              "DATA.TXT  page 1  offset 0x0 = 0  byte 72 = 0x48 'H'  length 5");
    press(SCAN_RIGHT);
    EXPECT_EQ(information_line(edit_state()),
              "DATA.TXT  page 1  offset 0x1 = 1  byte 69 = 0x45 'E'  length 5");
    for (int step = 0; step < 4; ++step) {
        press(SCAN_RIGHT);
    }
    EXPECT_EQ(information_line(edit_state()),
              "DATA.TXT  page 1  offset 0x5 = 5  end of file  length 5");
}

TEST_F(InformationLine, FollowsTheBytesWrittenPastTheEndAndFills) {
    start_on_file("D", "abc");
    for (int step = 0; step < 5; ++step) {
        press(SCAN_RIGHT);
    }
    type('\xdb');
    press(SCAN_LEFT);
    EXPECT_EQ(information_line(edit_state()),
              "D  page 1  offset 0x5 = 5  byte 219 = 0xDB '\xdb'  length 6");
    // The bytes between the old end and the typed one are zero bytes of the file.
    press(SCAN_LEFT);
    EXPECT_EQ(information_line(edit_state()),
              std::string("D  page 1  offset 0x4 = 4  byte 0 = 0x00 '") + '\0' + "'  length 6");
    press(SCAN_ALT_B);
    EXPECT_EQ(information_line(edit_state()),
              "D  page 1  offset 0x4 = 4  byte 255 = 0xFF '\xff'  length 2000");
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
    EXPECT_EQ(information_line(edit_state()),
              "F  page 2  offset 0xAF0 = 2800  byte 81 = 0x51 'Q'  length 2801");
    press(SCAN_RIGHT);
    EXPECT_EQ(information_line(edit_state()),
              "F  page 2  offset 0xAF1 = 2801  end of file  length 2801");
}

TEST_F(InformationLine, CutsALongNameAtItsBeginningAndTellsAFailedBackup) {
    const std::string name = "SOME/RATHER/LONG/DIRECTORY/NAMES/THAT/GO/ON/AND/ON/FILE.DAT";
    start_on_file("FILE.DAT", "z");
    edit_state().file_name = name;
    const std::string line = information_line(edit_state());
    EXPECT_EQ(line.size(), 80u);
    EXPECT_EQ(line.substr(0, 3), "...");
    EXPECT_NE(line.find("/ON/FILE.DAT  page 1  offset 0x0 = 0"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 8), "length 1");
    edit_state().file_name = "FILE.DAT";
    edit_state().backup_failure = "Unable to create destination";
    EXPECT_EQ(information_line(edit_state()),
              "FILE.DAT  backup copy failed: Unable to create destination");
}

// A name that fits exactly is shown whole; a failure line too long for the row is cut at its
// end and leaves the name (or, for a long one, its end) in place.
TEST_F(InformationLine, KeepsTheNameWhereItFitsAndBesideALongFailure) {
    start_on_file("F.DAT", "z");
    const std::string rest = "  page 1  offset 0x0 = 0  byte 122 = 0x7A 'z'  length 1";
    const std::string name = "DIR/" + std::string(80 - rest.size() - 10, 'N') + "/F.DAT";
    ASSERT_EQ(name.size() + rest.size(), 80u);
    edit_state().file_name = name;
    EXPECT_EQ(information_line(edit_state()), name + rest);
    edit_state().file_name = name + "X";
    EXPECT_EQ(information_line(edit_state()), "..." + name.substr(4) + "X" + rest);

    const std::string failure = "Cannot copy: " + std::string(100, 'e');
    const std::pair<std::string, std::string> names[] = {{"F.DAT", "F.DAT"},
                                                         {name, "...NNN/F.DAT"}};
    for (const auto& [file_name, shown] : names) {
        edit_state().file_name = file_name;
        edit_state().backup_failure = failure;
        const std::string line = information_line(edit_state());
        EXPECT_EQ(line.size(), 80u) << line;
        EXPECT_EQ(line.substr(0, shown.size() + 2), shown + "  ") << line;
        EXPECT_NE(line.find("  backup copy failed: Cannot copy: eee"), std::string::npos) << line;
    }
}

} // namespace
