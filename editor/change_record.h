// The record of this run's changes, which undo (Alt-U) takes back and redo (Alt-R) does again.
//
// A change is one key's work on the file: its first file position (1-based), the bytes there
// before and after it, the file's length on disk before it, and the length the editor knew for
// PgDn before and after it. The record holds the changes in effect, oldest first, followed by
// those taken back that can be done again. It lives in memory only and is bounded in bytes: a
// change that does not fit drops the oldest ones, which stay in effect but can no longer be
// taken back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

// What a change was, for what undo and redo say about it.
enum class ChangeKind : std::uint8_t { BYTES, PAGE_FILL };

struct Change {
    ChangeKind kind = ChangeKind::BYTES;
    std::int64_t position = 0;
    std::int64_t length_before = 0; // the file's length on disk before the change
    std::int64_t known_before = 0;  // known_length before the change
    std::int64_t known_after = 0;   // known_length after it
    std::string old_bytes;
    std::string new_bytes; // as many as old_bytes
};

// The file's length that a change left: bytes written past the old end lengthen the file.
std::int64_t length_after(const Change& change);

// What the record may hold by default, as change_cost counts it. A typed byte's change costs
// 56 bytes, so that is more than 1,100,000 of them; the deque's own blocks add a few per cent,
// which keeps the whole record under 64 MiB.
constexpr std::size_t CHANGE_RECORD_LIMIT = std::size_t{60} << 20;

struct ChangeRecord {
    // One change as held: positions and lengths are those of the data channel, which fit in 32
    // bits, and `bytes` holds the old bytes followed by the new ones, in one piece, so that undo
    // and redo copy them out whole.
    struct Entry {
        std::int32_t position = 0;
        std::int32_t length_before = 0;
        std::int32_t known_before = 0;
        std::int32_t known_after = 0;
        std::uint16_t size = 0;
        ChangeKind kind = ChangeKind::BYTES;
        std::string bytes;
    };
    std::deque<Entry> entries;
    std::size_t in_effect = 0; // entries before this index are in effect, the rest taken back
    std::size_t held = 0;      // what the entries cost, as change_cost counts it
    std::size_t limit = CHANGE_RECORD_LIMIT;
    std::int64_t unheld = 0;  // changes in effect that the record does not hold
    bool unheld_told = false; // whether the information line said that some cannot be undone
};

// What a change of `byte_count` bytes costs the record.
std::size_t change_cost(std::size_t byte_count);

// Adds a change in effect: the changes taken back can no longer be done again, and the oldest
// go until the record is within its limit. Whether any went.
bool add_change(ChangeRecord& record, const Change& change);

// Counts a change in effect that the record cannot hold (its bytes cannot be taken back).
void add_unheld_change(ChangeRecord& record);

// The last change in effect, now counted as taken back; nothing when none is held.
std::optional<Change> take_undo(ChangeRecord& record);

// The first change taken back, now in effect again; nothing when none is.
std::optional<Change> take_redo(ChangeRecord& record);

// How many changes of the run are in effect, held or not.
std::int64_t changes_in_effect(const ChangeRecord& record);

// Sets the record's limit in bytes (as change_cost counts them): the changes taken back can no
// longer be done again, and the oldest go until the record is within it. Whether any went.
bool set_change_limit(ChangeRecord& record, std::size_t limit);
