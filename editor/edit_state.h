// The editor's state record and the page arithmetic.
//
// Page p shows file positions (p - 1) * 2000 + 1 to p * 2000; the cell at row r (1 to 25),
// column c (1 to 80) shows position (p - 1) * 2000 + (r - 1) * 80 + c. All of it is exact
// whole numbers; positions reach the data channel only as 32-bit signed numbers.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

#include "editor/change_record.h"
#include "editor/find_scan.h"
#include "system/channel.h"

constexpr int PAGE_BYTES = 2000;
constexpr int EDIT_CHANNEL = 1;
constexpr int BLUE = 1;
constexpr int GREEN = 2;
constexpr int GREY = 7;
// The page's bytes and those after it that the values of its last bytes and the value panel's
// rows around them reach.
constexpr int PAGE_WINDOW_BYTES = PAGE_BYTES + 32;

enum class LineShows { POSITION, LITTLE_ENDIAN_VALUES, BIG_ENDIAN_VALUES };

struct EditState {
    std::string file_name;
    // The file's name as the information line shows it: the host path that was opened (see
    // shown_file_name), set once the file is open; until then the line shows file_name.
    std::string shown_name;
    std::int64_t page = 1;
    // The editor's cursor, where the next typed byte goes. It is not the console's text cursor
    // (ConsoleState::cursor_row and cursor_col), on which the visible cursor stands: page views,
    // markers and typing move that one, and the two generally differ until a cursor key.
    int cursor_row = 1;
    int cursor_col = 1;
    std::int64_t known_length = 0;
    std::string key_buffer; // the last KeyString, and the transfer buffer of reads and writes
    // The interpreter's outcome line when the backup copy failed (non-zero exit status);
    // empty when it worked or none was tried. Shown on the information line until a key.
    std::string backup_failure;
    // Whether the failed copy was of a file that existed, so that no backup of it was made:
    // then it is told over the last row at exactly 25 rows too, where there is no line.
    bool backup_missed = false;
    // For the information line and the value panel, without a read per key: the bytes of the
    // page on the screen and the 32 after it as the page view read them (PAGE_WINDOW_BYTES,
    // zero past the end) with every byte written since, and the file's length on disk (the
    // length at open, or the end of the furthest write). They are read again when the file's
    // length or status change time moved by another program's hand.
    std::string page_bytes;
    std::int64_t disk_length = 0;
    std::int64_t disk_change_ns = 0; // the change time at the last look; 0 before it
    bool wrote_since_look = false;   // a byte was written since that look
    // Opened to look only (-R): no backup copy, and every key that would write rings the bell.
    bool read_only = false;
    // +OFFSET on the command line: the offset the first page opens at; -1 for none.
    std::int64_t start_offset = -1;
    // What the information line shows: the position, or the values at the cursor in one byte
    // order (Alt-I); and whether it is shown until the next key also where there is no room for
    // it, at exactly 25 rows (after Alt-I).
    LineShows line_shows = LineShows::POSITION;
    bool line_until_key = false;
    // What a go-to or a find has to say (an error, "not found"), shown at the start of the
    // information line until the next key; empty when nothing.
    std::string line_message;
    // A message that answers no question (undo's, redo's): shown on the information line only,
    // never over the page's last row at exactly 25 rows, where a question's answer stands.
    bool message_off_page = false;
    // The bytes the last find looked for, which a find with an empty answer looks for again.
    FindPattern find_pattern;
    // What became of the file's name, taken with the length each time the line is drawn; once
    // deleted or replaced it stays so (the open file is still written).
    NameStanding name_standing = NameStanding::LEADS_TO_FILE;
    // The changes of this run, for undo and redo.
    ChangeRecord changes;
};

// Notes a byte written at a file position for the information line.
void note_written_byte(EditState& state, std::int64_t position, std::uint8_t byte);

// The index in page_bytes of the byte at a file position, -1 when the position is not on the
// page shown.
std::int64_t page_byte_index(const EditState& state, std::int64_t position);
// Takes the length on disk and the name's standing from the open file itself, for the
// information line; the bell sounds once when the name is first found deleted or replaced.
// Where the length or the change time moved otherwise than by the editor's own writes, the
// page's bytes are read again (page_bytes). Whether any of it changed.
bool note_file_on_disk(EditState& state);

// Reads page_bytes afresh from the file, without drawing.
void read_page_bytes(EditState& state);

// The one editor state of the run.
EditState& edit_state();

// The file position of a cell of a page.
std::int64_t page_position(std::int64_t page, int row, int col);

// The file position of a page's first cell.
std::int64_t first_position(std::int64_t page);

// The file position of the editor's cursor: where the next typed byte goes.
std::int64_t cursor_position(const EditState& state);

// A position's offset, counted from 0 as the user reads and types offsets, and the position of
// an offset.
constexpr std::int64_t offset_of(std::int64_t position) {
    return position - 1;
}
constexpr std::int64_t position_of(std::int64_t offset) {
    return offset + 1;
}

// The page, row and column of the cell that shows a file position.
struct PagePlace {
    std::int64_t page = 1;
    int row = 1;
    int col = 1;
};
PagePlace place_of(std::int64_t position);

// A file position as the data channel takes it; beyond 32 bits the program ends with
// "Overflow".
std::int32_t channel_position(std::int64_t position,
                              std::source_location site = std::source_location::current());
