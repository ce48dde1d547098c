// Finding one's way in the file beyond the PC program's keys: offsets as typed, the go-to, the
// question on the information line and the find.
//
// None of these writes the file. Offsets count from 0 (the file position less one), as the
// information line shows them; the largest is that of the last position the data channel can
// address, 2,147,483,647.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct EditState;

constexpr std::int64_t LARGEST_OFFSET = 2147483646;

// What an offset word says is wrong with it.
enum class OffsetError { NONE, EMPTY, NOT_A_NUMBER, BEFORE_START, PAST_LARGEST };

struct OffsetWord {
    std::int64_t offset = 0;
    OffsetError error = OffsetError::NONE;
};

// The offset a word names: decimal digits, or hex digits after "0x" (either case); with
// `relative`, also "+N" and "-N" (decimal or "0x" hex) counted from `cursor_offset`. Blanks
// around the word are ignored. The result lies between 0 and LARGEST_OFFSET, or the word has
// an error.
OffsetWord read_offset_word(std::string_view text, std::int64_t cursor_offset, bool relative);

// The text the information line shows for an offset error (nothing for NONE and EMPTY).
std::string offset_error_text(OffsetError error);

// Whether the page that holds a file position can be drawn: every cell the page view reads
// of it has a position the data channel can address.
bool position_can_be_shown(std::int64_t position, std::int64_t known_length);

// Draws the page of a file position as a page key draws it, but through a transfer buffer of
// its own, then puts the editor's cursor and the visible cursor on the position's cell.
void go_to_position(EditState& state, std::int64_t position);

// Alt-G: asks for an offset and goes there; an error goes onto the information line and
// nothing moves.
void go_to_offset(EditState& state);

// What a find answer asks for: text as typed, or after a leading "#" bytes in hex.
struct FindAnswer {
    std::string bytes;
    std::string error; // why the answer names no bytes; empty when it does
};

// The bytes an answer names: "#" and pairs of hex digits (blanks between them allowed) for
// bytes, anything else the characters' own codes.
FindAnswer read_find_answer(std::string_view answer);

// How one step of a find ended.
enum class FindProgress { GOING, FOUND, NOT_FOUND };

// A find in progress over positions [next, last] of a data channel, read in blocks of at most
// block_size bytes into one buffer; the end of the block before is kept, so that a match
// across two blocks is found. `block` views `storage`, so a scan is not copied once stepped.
struct FindScan {
    int channel = 0;
    std::string pattern;
    std::int64_t first = 0; // the first position searched
    std::int64_t next = 0;  // the next position to read
    std::int64_t last = 0;  // the last position searched (the file's end)
    std::size_t block_size = 0;
    std::string storage;    // room for one block and the alignment of its start
    std::string_view block; // the block last read, inside storage
    std::string kept;       // the last bytes before next, one fewer than the pattern has
    int rare_index = -1;    // the pattern's byte looked for first; -1 until the first block
    std::int64_t found = 0; // the position of the match's first byte, once FOUND
};

// A find of pattern from position `first` to `last` (pattern not empty).
FindScan start_find(int channel, std::string pattern, std::int64_t first, std::int64_t last,
                    std::size_t block_size);

// Reads and scans one block.
FindProgress find_step(FindScan& scan);

// Tells how far a long find has come ("finding 42%  Esc stops") and shows it at once, at
// every terminal size: at exactly 25 rows on the last row, as a question is.
void show_find_progress(const FindScan& scan);

// Alt-F: asks for what to find (an empty answer finds the last bytes again) and goes to the
// first match after the editor's cursor, telling the progress of a long search and stopping
// on Esc.
void find_bytes(EditState& state);
