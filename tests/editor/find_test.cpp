// The find's search and its round: "??" and blanks in hex answers, the search both ways over
// blocks, a file that gets shorter during a search, the find that goes round past the end (Alt-F)
// or the start (Alt-P), and a match on a page the editor cannot draw.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/editing_loop.h"
#include "editor/find_scan.h"
#include "system/channel.h"
#include "tests/editor/editor_fixture.h"

namespace {

constexpr char ANY = '\0';
constexpr char MUST = '\xff';

TEST(FindAnswer, HexTakesAnyByteMarksAndBlanksOnlyBetweenWholeBytes) {
    const struct {
        const char* answer;
        std::string bytes;
        std::string mask;
        const char* error;
    } cases[] = {
        {"#4D5A??00", std::string("MZ\0\0", 4), std::string{MUST, MUST, ANY, MUST}, ""},
        {"#??5a", std::string("\0Z", 2), std::string{ANY, MUST}, ""},
        {"# 4D 5A ", "MZ", "", ""},
        {"#4d?? 5a", std::string("M\0Z", 3), std::string{MUST, ANY, MUST}, ""},
        {"??", "??", "", ""},
        {"#1 2 3 4", "", "", "after # blanks only between whole bytes"},
        {"#4D 5 A", "", "", "after # blanks only between whole bytes"},
        {"#??", "", "", "after # one byte besides ?? at least"},
        {"#?? ??", "", "", "after # one byte besides ?? at least"},
        {"#4?", "", "", "after # ?? stands for a whole byte"},
        {"#?4", "", "", "after # ?? stands for a whole byte"},
        {"#4D5A?", "", "", "after # two hex digits a byte"},
        {"#4D*", "", "", "after # only hex digits and ??"},
    };
    for (const auto& c : cases) {
        const FindAnswer found = read_find_answer(c.answer);
        EXPECT_EQ(found.pattern.bytes, c.bytes) << c.answer;
        EXPECT_EQ(found.pattern.mask, c.mask) << c.answer;
        EXPECT_EQ(found.error, c.error) << c.answer;
    }
}

class FindScanTest : public EditorTest {};

// Runs a scan to its end in blocks of block_size; the match's position, 0 when there is none,
// and how many reads it took.
std::int64_t scan_for(const FindAnswer& answer, FindDirection direction, std::int64_t low,
                      std::int64_t high, std::size_t block_size, int* steps = nullptr) {
    FindScan scan = start_find(EDIT_CHANNEL, answer.pattern, direction, low, high, block_size);
    FindProgress progress = FindProgress::GOING;
    int count = 0;
    while (progress == FindProgress::GOING) {
        progress = find_step(scan);
        ++count;
        // Nothing beyond one block and the pattern's length is held.
        EXPECT_LE(scan.block.size(), block_size);
        EXPECT_LT(scan.kept.size(), std::max<std::size_t>(scan.pattern.bytes.size(), 1));
    }
    if (steps != nullptr) {
        *steps = count;
    }
    return progress == FindProgress::FOUND ? scan.found : 0;
}

TEST_F(FindScanTest, BothWaysMatchesLieInsideTheRangeAlsoAcrossEveryReadBoundary) {
    //                  positions: 1234567890123456789012
    open_edit_file("F.BIN", "MZxxABABACxxxxxxxxxEND");
    constexpr auto FORWARD = FindDirection::FORWARD;
    constexpr auto BACKWARD = FindDirection::BACKWARD;
    const std::string longer = std::string(30, 'x');
    const struct {
        const char* what;
        std::string answer;
        FindDirection direction;
        std::int64_t low;
        std::int64_t high;
        std::int64_t found;
    } cases[] = {
        {"at the start", "MZ", FORWARD, 1, 22, 1},
        {"at the end", "END", FORWARD, 1, 22, 20},
        {"overlapping itself: the first of them", "ABAC", FORWARD, 1, 22, 7},
        {"overlapping: from the byte after one match", "AB", FORWARD, 6, 22, 7},
        {"the last byte alone", "D", FORWARD, 1, 22, 22},
        {"not found", "ENDX", FORWARD, 1, 22, 0},
        {"not before the first position searched", "MZ", FORWARD, 2, 22, 0},
        {"longer than the file", longer, FORWARD, 1, 22, 0},
        {"longer than the file, backwards", longer, BACKWARD, 1, 22, 0},
        {"backwards the last of several", "AB", BACKWARD, 1, 22, 7},
        {"backwards overlapping itself", "ABA", BACKWARD, 1, 22, 7},
        {"backwards at the start", "MZ", BACKWARD, 1, 22, 1},
        {"backwards at the end", "END", BACKWARD, 1, 22, 20},
        {"backwards the last byte of a run", "x", BACKWARD, 1, 22, 19},
        {"backwards wholly inside the range", "END", BACKWARD, 1, 21, 0},
        {"backwards not below the range", "MZ", BACKWARD, 2, 22, 0},
        {"backwards not found", "ENDX", BACKWARD, 1, 22, 0},
        {"backwards with any bytes", "#78????78", BACKWARD, 1, 22, 16},
        {"backwards any bytes in a match", "#41????43", BACKWARD, 1, 22, 7},
        {"forwards with any bytes", "#41????43", FORWARD, 1, 22, 7},
        {"forwards a leading any byte", "#??42", FORWARD, 1, 22, 5},
        {"forwards a trailing any byte", "#4E??", FORWARD, 1, 22, 21},
        {"forwards any bytes up to the end", "#78????45", FORWARD, 1, 22, 17},
        {"forwards any bytes not past the range", "#4E??", FORWARD, 1, 21, 0},
    };
    // Every block size, so that each match is cut by a read boundary at every place.
    for (std::size_t block = 1; block <= 24; ++block) {
        for (const auto& c : cases) {
            EXPECT_EQ(scan_for(read_find_answer(c.answer), c.direction, c.low, c.high, block),
                      c.found)
                << c.what << ", blocks of " << block;
        }
    }
    int steps = 0;
    EXPECT_EQ(scan_for(read_find_answer("END"), FORWARD, 1, 22, 4, &steps), 20);
    EXPECT_EQ(steps, 6) << "the file is read block by block";
    EXPECT_EQ(scan_for(read_find_answer("MZ"), BACKWARD, 1, 22, 4, &steps), 1);
    EXPECT_EQ(steps, 6) << "the file is read block by block";
    EXPECT_EQ(scan_for(FindAnswer{}, FORWARD, 1, 22, 4), 0) << "an empty pattern finds nothing";
}

TEST_F(FindScanTest, APatternOfCommonBytesIsStillFoundBothWays) {
    // Every other position is a candidate for the pattern's rarest byte: the scan gives up
    // comparing at each and lets memmem finish the block, without passing the match, and
    // backwards keeping its last match.
    std::string file;
    for (int pair = 0; pair < 2500; ++pair) {
        file += "ab";
    }
    file += "aab";
    for (int pair = 0; pair < 2500; ++pair) {
        file += "ab";
    }
    open_edit_file("F.BIN", file);
    const auto length = static_cast<std::int64_t>(file.size());
    const struct {
        const char* answer;
        FindDirection direction;
        std::int64_t low;
        std::int64_t high;
        std::int64_t found;
    } cases[] = {
        {"aab", FindDirection::FORWARD, 1, length, 5001},
        {"aab", FindDirection::FORWARD, 5002, length, 0},
        {"baab", FindDirection::FORWARD, 1, length, 5000},
        {"aab", FindDirection::BACKWARD, 1, length, 5001},
        {"aab", FindDirection::BACKWARD, 1, 5002, 0},
        {"#61??62", FindDirection::FORWARD, 1, length, 5001},
        {"#61??62", FindDirection::BACKWARD, 1, length, 5001},
        {"ab", FindDirection::BACKWARD, 1, length, length - 1},
    };
    for (std::size_t block : {3u, 7u, 100u, 4096u, 1u << 20}) {
        for (const auto& c : cases) {
            EXPECT_EQ(scan_for(read_find_answer(c.answer), c.direction, c.low, c.high, block),
                      c.found)
                << c.answer << " from " << c.low << " to " << c.high << ", blocks of " << block;
        }
    }
}

// A file cut shorter by another program while the search runs: the zeros that a read gives
// past the new end are no bytes of the file and never match.
TEST_F(FindScanTest, AFileThatGetsShorterMatchesOnlyWhereBytesWereRead) {
    const FindAnswer zeros = read_find_answer("#000000");
    for (FindDirection direction : {FindDirection::FORWARD, FindDirection::BACKWARD}) {
        SCOPED_TRACE(direction == FindDirection::FORWARD ? "forwards" : "backwards");
        open_edit_file("F.BIN", letters(4000));
        FindScan scan = start_find(EDIT_CHANNEL, zeros.pattern, direction, 1, 4000, 1000);
        ASSERT_EQ(find_step(scan), FindProgress::GOING);
        std::filesystem::resize_file(dir / "F.BIN", 2500);
        FindProgress progress = FindProgress::GOING;
        while (progress == FindProgress::GOING) {
            progress = find_step(scan);
        }
        EXPECT_EQ(progress, FindProgress::NOT_FOUND) << "at " << scan.found;
        close_all_channels();
    }
    // Backwards, the search goes on below the new end and finds what is still there.
    std::string file = letters(4000);
    file.replace(100, 3, "END");
    file.replace(3500, 3, "END");
    open_edit_file("F.BIN", file);
    FindScan scan = start_find(EDIT_CHANNEL, read_find_answer("END").pattern,
                               FindDirection::BACKWARD, 1, 4000, 1000);
    std::filesystem::resize_file(dir / "F.BIN", 2500);
    FindProgress progress = FindProgress::GOING;
    while (progress == FindProgress::GOING) {
        progress = find_step(scan);
    }
    EXPECT_EQ(progress, FindProgress::FOUND);
    EXPECT_EQ(scan.found, 101);
}

class FindRound : public EditorTest {};

TEST_F(FindRound, GoesOnRoundTheFileBothWaysAndSaysWrapped) {
    std::string dots(7000, '.');
    dots.replace(100, 2, "MZ");
    dots.replace(3000, 3, "MQZ");
    dots.replace(5000, 2, "MZ");
    std::string elf = "\x7f"
                      "ELF" +
                      letters(3000);
    const struct {
        const char* what;
        const std::string& file;
        const char* keys;
        std::int64_t position;
        const char* message;
    } cases[] = {
        {"the magic at offset 0 from offset 0", elf, "<A-f>#7F454C46<ret>", 1, "wrapped"},
        {"past the last match, round to the first", dots, "<A-g>5000<ret><A-f>MZ<ret>", 101,
         "wrapped"},
        {"backwards the match before", dots, "<A-g>6000<ret><A-p>MZ<ret>", 5001, ""},
        {"backwards again", dots, "<A-g>6000<ret><A-p>MZ<ret><A-p><ret>", 101, ""},
        {"backwards past the first, round from the end", dots, "<A-g>50<ret><A-p>MZ<ret>", 5001,
         "wrapped"},
        {"backwards from offset 0", dots, "<A-p>MZ<ret>", 5001, "wrapped"},
        {"an empty answer backwards finds Alt-F's bytes", dots, "<A-f>MZ<ret><A-p><ret>", 5001,
         "wrapped"},
        {"any byte between", dots, "<A-f>#4D??5A<ret>", 3001, ""},
        {"any byte between, backwards", dots, "<A-g>6999<ret><A-p>#4D??5A<ret>", 3001, ""},
        {"found nowhere", dots, "<Right><A-p>MZZ<ret>", 2, "not found"},
        {"a bad answer backwards", dots, "<Right><A-p>#1 2<ret>", 2,
         "after # blanks only between whole bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_program_state_with_screen();
        start_on_file("F.BIN", c.file);
        type_keys(c.keys);
        run_until_exit([] { editing_loop(edit_state()); });
        const EditState& state = edit_state();
        EXPECT_EQ(cursor_position(state), c.position);
        EXPECT_EQ(state.line_message, c.message);
        EXPECT_EQ(visible_cursor(),
                  std::to_string(state.cursor_row) + "," + std::to_string(state.cursor_col));
        EXPECT_EQ(read_file(dir / "F.BIN"), c.file);
    }
}

// A match on the last page, whose cells the channel cannot all address once the known length
// no longer ends on it, is told and nothing moves, also when the file was opened to look.
TEST_F(FindRound, AMatchPastTheLargestOffsetIsToldAndNothingMoves) {
    constexpr off_t NEEDLE_AT = 2147483600;
    const struct {
        const char* what;
        bool read_only;
        const char* keys;
    } cases[] = {
        {"after a fill on page 1", false, "<A-c><A-g>2147481999<ret><A-f>NEEDLE<ret>"},
        {"a file that grew while opened to look", true, "<A-g>2147481999<ret><A-f>NEEDLE<ret>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_program_state_with_screen();
        open_edit_file("BIG.BIN", letters(3000));
        edit_state().read_only = c.read_only;
        restart_page(edit_state(), edit_state().key_buffer);
        // Another program makes the file 4 GiB long, sparse, with the text near 2 GiB.
        const int fd = open("BIG.BIN", O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{4} << 30), 0);
        ASSERT_EQ(pwrite(fd, "NEEDLE", 6, NEEDLE_AT), 6);
        close(fd);
        type_keys(c.keys);
        const ProgramExit exit = run_until_exit([] { editing_loop(edit_state()); });
        EXPECT_EQ(exit.code, 0);
        const EditState& state = edit_state();
        EXPECT_EQ(state.line_message, "found at 0x7FFFFFD0 past the largest offset");
        EXPECT_EQ(cursor_position(state), 2147482000);
    }
}

} // namespace
