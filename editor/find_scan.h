// The find's search: the bytes of a pattern (some of which may match any byte) looked for in a
// data channel, forwards or backwards over a range of file positions, in blocks read into one
// bounded buffer.
//
// Positions are the channel's, from 1. A match lies wholly inside the range searched and only
// where bytes were read from the file: the zeros a read gives past the end never match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The bytes looked for: `bytes` holds 0 where any byte matches, and `mask` (as long as `bytes`)
// 0xFF where the byte must match and 0 where any does; an empty mask means every byte must.
struct FindPattern {
    std::string bytes;
    std::string mask;
};

// What a find answer asks for: text as typed, or after a leading "#" bytes in hex.
struct FindAnswer {
    FindPattern pattern;
    std::string error; // why the answer names no bytes; empty when it does
};

// The bytes an answer names: "#" and pairs of hex digits or "??" (any byte), blanks allowed only
// between whole bytes, for bytes; anything else the characters' own codes. A hex answer of "??"
// alone is an error, as it would match everywhere.
FindAnswer read_find_answer(std::string_view answer);

enum class FindDirection { FORWARD, BACKWARD };

// How one step of a find ended.
enum class FindProgress { GOING, FOUND, NOT_FOUND };

// A find in progress over the positions [low, high] of a data channel, read in blocks of at most
// block_size bytes into one buffer. Forwards the blocks run up from low and the first match is
// wanted; backwards they run down from high and the last one is. The pattern's bytes beside the
// block before (one fewer than the pattern has) are kept, so that a match across two blocks is
// found. `block` views `storage`, so a scan is not copied once stepped.
struct FindScan {
    int channel = 0;
    FindPattern pattern;
    FindDirection direction = FindDirection::FORWARD;
    std::int64_t low = 0;
    std::int64_t high = 0;
    // Forwards the next position to read; backwards the last position of the next block.
    std::int64_t next = 0;
    std::size_t block_size = 0;
    std::string storage;    // room for one block and the alignment of its start
    std::string_view block; // the bytes the last read gave, inside storage
    // Forwards the bytes just before next, backwards those just after it.
    std::string kept;
    std::size_t anchor = 0;        // the longest run of bytes that must match: where it starts
    std::size_t anchor_length = 0; // and how long it is (0: every byte matches any)
    int rare_index = -1;           // the pattern's byte looked for first; -1 until the first block
    std::int64_t found = 0;        // the position of the match's first byte, once FOUND
};

// A find of a pattern (not empty) within positions [low, high].
FindScan start_find(int channel, FindPattern pattern, FindDirection direction, std::int64_t low,
                    std::int64_t high, std::size_t block_size);

// Reads and scans one block. A read that gives fewer bytes than asked (the file got shorter)
// ends a forward find there; a backward one goes on below it.
FindProgress find_step(FindScan& scan);

// How many positions of the range the scan has passed.
std::int64_t positions_scanned(const FindScan& scan);
