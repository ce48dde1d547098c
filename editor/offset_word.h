// Offsets as the user types them, on the command line after "+" and at Alt-G.
//
// Offsets count from 0 (the file position less one), as the information line shows them; the
// largest is that of the last position the data channel can address, 2,147,483,647.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
