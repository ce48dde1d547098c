// The bounded record of changes: entries in a deque, oldest first, and their bytes in a second
// deque in the same order, so that dropping the oldest and emptying the redo side each cost only
// the bytes they free.
//
// entries[0, in_effect) are in effect and entries[in_effect, end) were taken back, the next to
// be done again first. `boundary` is the index in `bytes` where the first taken-back entry's
// bytes begin, so the entries on either side of it are reached without a walk.
#include "editor/change_record.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace {

// Whether a number fits the 32-bit fields of an entry.
[[maybe_unused]] bool fits_entry(std::int64_t number) {
    return number >= 0 && number <= std::numeric_limits<std::int32_t>::max();
}

// The bytes of one entry held from `at` on in the record's bytes.
Change change_of(const ChangeRecord& record, const ChangeRecord::Entry& entry, std::size_t at) {
    Change change;
    change.kind = entry.kind;
    change.position = entry.position;
    change.length_before = entry.length_before;
    change.known_before = entry.known_before;
    change.known_after = entry.known_after;
    // std::copy goes through a deque block by block.
    const auto begin = record.bytes.begin() + static_cast<std::ptrdiff_t>(at);
    change.old_bytes.resize(entry.size);
    change.new_bytes.resize(entry.size);
    std::copy(begin, begin + entry.size, change.old_bytes.data());
    std::copy(begin + entry.size, begin + 2 * entry.size, change.new_bytes.data());
    return change;
}

// Forgets the changes taken back, with their bytes.
void drop_redo_side(ChangeRecord& record) {
    while (record.entries.size() > record.in_effect) {
        record.held -= change_cost(record.entries.back().size);
        record.entries.pop_back();
    }
    record.bytes.resize(record.boundary);
}

// Drops the oldest changes until the record is within its limit; they stay in effect. Whether
// any went.
bool drop_oldest(ChangeRecord& record) {
    bool dropped = false;
    while (record.held > record.limit && record.in_effect > 0) {
        const ChangeRecord::Entry& oldest = record.entries.front();
        const std::size_t size = 2 * std::size_t{oldest.size};
        record.held -= change_cost(oldest.size);
        record.bytes.erase(record.bytes.begin(),
                           record.bytes.begin() + static_cast<std::ptrdiff_t>(size));
        record.boundary -= size;
        record.entries.pop_front();
        --record.in_effect;
        ++record.unheld;
        dropped = true;
    }
    // A deque keeps its emptied blocks' map; a record that went empty gives it all back.
    if (record.entries.empty()) {
        record.entries.shrink_to_fit();
        record.bytes.shrink_to_fit();
    }
    return dropped;
}

} // namespace

std::int64_t length_after(const Change& change) {
    const auto end = change.position + static_cast<std::int64_t>(change.new_bytes.size()) - 1;
    return std::max(change.length_before, end);
}

std::size_t change_cost(std::size_t byte_count) {
    return sizeof(ChangeRecord::Entry) + 2 * byte_count;
}

bool add_change(ChangeRecord& record, const Change& change) {
    assert(change.old_bytes.size() == change.new_bytes.size());
    assert(change.new_bytes.size() <= std::numeric_limits<std::uint16_t>::max());
    assert(fits_entry(change.position) && fits_entry(change.known_before) &&
           fits_entry(change.known_after));
    drop_redo_side(record);
    ChangeRecord::Entry entry;
    entry.kind = change.kind;
    entry.position = static_cast<std::int32_t>(change.position);
    // A file longer than the channel's positions is never lengthened by a change, so its
    // length is held as the largest the fields take.
    entry.length_before = static_cast<std::int32_t>(
        std::min<std::int64_t>(change.length_before, std::numeric_limits<std::int32_t>::max()));
    entry.known_before = static_cast<std::int32_t>(change.known_before);
    entry.known_after = static_cast<std::int32_t>(change.known_after);
    entry.size = static_cast<std::uint16_t>(change.new_bytes.size());
    record.entries.push_back(entry);
    record.bytes.insert(record.bytes.end(), change.old_bytes.begin(), change.old_bytes.end());
    record.bytes.insert(record.bytes.end(), change.new_bytes.begin(), change.new_bytes.end());
    record.boundary = record.bytes.size();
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
    const ChangeRecord::Entry& entry = record.entries[record.in_effect - 1];
    record.boundary -= 2 * std::size_t{entry.size};
    --record.in_effect;
    return change_of(record, entry, record.boundary);
}

std::optional<Change> take_redo(ChangeRecord& record) {
    if (record.in_effect == record.entries.size()) {
        return std::nullopt;
    }
    const ChangeRecord::Entry& entry = record.entries[record.in_effect];
    Change change = change_of(record, entry, record.boundary);
    record.boundary += 2 * std::size_t{entry.size};
    ++record.in_effect;
    return change;
}

std::int64_t changes_in_effect(const ChangeRecord& record) {
    return record.unheld + static_cast<std::int64_t>(record.in_effect);
}

bool set_change_limit(ChangeRecord& record, std::size_t limit) {
    record.limit = limit;
    drop_redo_side(record);
    return drop_oldest(record);
}
