// The bounded record of changes: its entries in a deque, oldest first, each with its bytes in
// one string, so that dropping the oldest and emptying the redo side each free just what they
// held.
//
// entries[0, in_effect) are in effect and entries[in_effect, end) were taken back, the next to
// be done again first.
#include "editor/change_record.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace {

// What the heap gives a string of this many bytes beyond the string itself: none for the few
// it holds in place, else the bytes and their end rounded to the allocator's 16, and its header.
constexpr std::size_t heap_cost(std::size_t byte_count) {
    constexpr std::size_t IN_PLACE = 15;
    constexpr std::size_t GRAIN = 16;
    return byte_count <= IN_PLACE ? 0 : (byte_count + GRAIN) / GRAIN * GRAIN + GRAIN;
}

// Whether a number fits the 32-bit fields of an entry.
[[maybe_unused]] bool fits_entry(std::int64_t number) {
    return number >= 0 && number <= std::numeric_limits<std::int32_t>::max();
}

// The change an entry holds, with its bytes.
Change change_of(const ChangeRecord::Entry& entry) {
    Change change;
    change.kind = entry.kind;
    change.position = entry.position;
    change.length_before = entry.length_before;
    change.known_before = entry.known_before;
    change.known_after = entry.known_after;
    change.old_bytes.assign(entry.bytes, 0, entry.size);
    change.new_bytes.assign(entry.bytes, entry.size, entry.size);
    return change;
}

// Forgets the changes taken back, with their bytes.
[[gnu::hot]] void drop_redo_side(ChangeRecord& record) {
    while (record.entries.size() > record.in_effect) {
        record.held -= change_cost(record.entries.back().size);
        record.entries.pop_back();
    }
}

// Drops the oldest changes until the record is within its limit; they stay in effect. Whether
// any went.
[[gnu::hot]] bool drop_oldest(ChangeRecord& record) {
    bool dropped = false;
    while (record.held > record.limit && record.in_effect > 0) {
        record.held -= change_cost(record.entries.front().size);
        record.entries.pop_front();
        --record.in_effect;
        ++record.unheld;
        dropped = true;
    }
    // A deque keeps its emptied blocks' map; a record that went empty gives it all back.
    if (record.entries.empty()) {
        record.entries.shrink_to_fit();
    }
    return dropped;
}

} // namespace

std::int64_t length_after(const Change& change) {
    const auto end = change.position + static_cast<std::int64_t>(change.new_bytes.size()) - 1;
    return std::max(change.length_before, end);
}

[[gnu::hot]] std::size_t change_cost(std::size_t byte_count) {
    return sizeof(ChangeRecord::Entry) + heap_cost(2 * byte_count);
}

[[gnu::hot]] bool add_change(ChangeRecord& record, const Change& change) {
    assert(change.old_bytes.size() == change.new_bytes.size());
    assert(change.new_bytes.size() <= std::numeric_limits<std::uint16_t>::max());
    assert(fits_entry(change.position) && fits_entry(change.known_before) &&
           fits_entry(change.known_after));
    drop_redo_side(record);
    ChangeRecord::Entry& entry = record.entries.emplace_back();
    entry.kind = change.kind;
    entry.position = static_cast<std::int32_t>(change.position);
    // A file longer than the channel's positions is never lengthened by a change, so its
    // length is held as the largest the fields take.
    entry.length_before = static_cast<std::int32_t>(
        std::min<std::int64_t>(change.length_before, std::numeric_limits<std::int32_t>::max()));
    entry.known_before = static_cast<std::int32_t>(change.known_before);
    entry.known_after = static_cast<std::int32_t>(change.known_after);
    entry.size = static_cast<std::uint16_t>(change.new_bytes.size());
    entry.bytes.reserve(2 * change.new_bytes.size());
    entry.bytes.append(change.old_bytes).append(change.new_bytes);
    record.in_effect = record.entries.size();
    record.held += change_cost(entry.size);
    return drop_oldest(record);
}

void add_unheld_change(ChangeRecord& record) {
    drop_redo_side(record);
    ++record.unheld;
}

std::optional<Change> take_undo(ChangeRecord& record) {
    if (record.in_effect == 0) {
        return std::nullopt;
    }
    --record.in_effect;
    return change_of(record.entries[record.in_effect]);
}

std::optional<Change> take_redo(ChangeRecord& record) {
    if (record.in_effect == record.entries.size()) {
        return std::nullopt;
    }
    ++record.in_effect;
    return change_of(record.entries[record.in_effect - 1]);
}

[[gnu::hot]] std::int64_t changes_in_effect(const ChangeRecord& record) {
    return record.unheld + static_cast<std::int64_t>(record.in_effect);
}

bool set_change_limit(ChangeRecord& record, std::size_t limit) {
    record.limit = limit;
    drop_redo_side(record);
    return drop_oldest(record);
}
