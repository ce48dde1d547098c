// Finding one's way in the file beyond the PC program's keys: offsets as typed, the go-to, the
// question on the information line and the find (its search is in find_scan.h).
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

// Tells how far a long find has come, `done` of `total` positions ("finding 42%  Esc stops"),
// and shows it at once, at every terminal size: at exactly 25 rows on the last row, as a
// question is.
void show_find_progress(std::int64_t done, std::int64_t total);

// Alt-F: asks for what to find (an empty answer finds the last bytes again) and goes to the
// first match after the editor's cursor, going on from the start of the file up to the cursor
// when there is none after it ("wrapped"); tells the progress of a long search and stops on Esc.
void find_bytes(EditState& state);

// Alt-P: the same backwards: the last match before the editor's cursor, then on from the end of
// the file back to the cursor.
void find_bytes_backwards(EditState& state);
