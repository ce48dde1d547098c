// Undo and redo over the record of changes, and the hook through which every key that writes
// notes its change first.
//
// A change's page is shown as a page key shows it, with both cursors on the change's first
// byte. Taking back a change that lengthened the file cuts the file to its old length, but only
// while the length on disk is still the one the change left: a file that another program
// lengthened or cut since keeps its length, and the line says so.
#include "editor/undo.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/go_to.h"
#include "editor/page_view.h"
#include "system/channel.h"

namespace {

constexpr std::int64_t LARGEST_CHANNEL_POSITION = std::numeric_limits<std::int32_t>::max();

// Whether the channel's bytes can be read back as they were before a write: a device's reads
// take new bytes from it, and a file opened for writing only gives none.
bool can_read_back() {
    const DataChannel& channel = *channel_table().channels[EDIT_CHANNEL];
    return !channel.is_device && channel.access != ChannelAccess::WRITE_ONLY;
}

// The bytes from position on, `count` of them, as the file has them now: the part past its
// length is zeros without a read.
std::string bytes_before(std::int64_t position, std::size_t count, std::int64_t length) {
    std::string bytes(count, '\0');
    const std::int64_t inside =
        std::clamp<std::int64_t>(length - position + 1, 0, static_cast<std::int64_t>(count));
    if (inside > 0) {
        std::string read(static_cast<std::size_t>(inside), '\0');
        read_at(EDIT_CHANNEL, channel_position(position), read);
        bytes.replace(0, read.size(), read);
    }
    return bytes;
}

// What a change was, as the line tells it: "1 byte at 0x478", "page 3 filled with 0".
std::string change_text(const Change& change) {
    char text[80];
    if (change.kind == ChangeKind::PAGE_FILL) {
        std::snprintf(text, sizeof text, "page %" PRId64 " filled with %d",
                      (change.position - 1) / PAGE_BYTES + 1,
                      static_cast<unsigned char>(change.new_bytes[0]));
    } else {
        const std::size_t count = change.new_bytes.size();
        std::snprintf(text, sizeof text, "%zu byte%s at 0x%" PRIX64, count, count == 1 ? "" : "s",
                      static_cast<std::uint64_t>(change.position - 1));
    }
    return text;
}

// Puts a message on the information line, which at exactly 25 rows has no room for it.
void tell(EditState& state, std::string message) {
    state.line_message = std::move(message);
    state.message_off_page = true;
}

// Writes bytes from a position on and notes them for the information line: the part on the
// page shown and the file's new length.
void write_bytes(EditState& state, std::int64_t position, const std::string& bytes) {
    if (bytes.empty()) {
        return;
    }
    write_at(EDIT_CHANNEL, channel_position(position), bytes);
    const auto size = static_cast<std::int64_t>(bytes.size());
    const std::int64_t first = page_position(state.page, 1, 1);
    const auto shown = static_cast<std::int64_t>(state.page_bytes.size());
    const std::int64_t from = std::max(position, first);
    const std::int64_t to = std::min(position + size, first + shown);
    if (from < to) {
        state.page_bytes.replace(
            static_cast<std::size_t>(from - first), static_cast<std::size_t>(to - from), bytes,
            static_cast<std::size_t>(from - position), static_cast<std::size_t>(to - from));
    }
    state.disk_length = std::max(state.disk_length, position + size - 1);
}

// Shows the change's page with both cursors on its first byte, and what was done.
void show_change(EditState& state, const Change& change, std::string message) {
    if (position_can_be_shown(change.position, state.known_length)) {
        go_to_position(state, change.position);
    } else {
        message += " past the largest offset";
    }
    tell(state, std::move(message));
}

// How many of a change's bytes lie at or before `length`.
std::size_t bytes_inside(const Change& change, std::int64_t length) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(
        length - change.position + 1, 0, static_cast<std::int64_t>(change.old_bytes.size())));
}

// Writes a change's old bytes back. Where the change lengthened the file and its length is
// still the one the change left, the file is cut to its old length; otherwise the length is
// left and only the old bytes inside it are written. Whether the file is as before the change.
bool write_back(EditState& state, const Change& change) {
    const std::int64_t length = file_length(EDIT_CHANNEL);
    const bool cut = length_after(change) > change.length_before && length == length_after(change);
    const std::size_t inside = bytes_inside(change, cut ? change.length_before : length);
    if (inside == change.old_bytes.size()) {
        write_bytes(state, change.position, change.old_bytes);
    } else {
        write_bytes(state, change.position, change.old_bytes.substr(0, inside));
    }
    if (cut) {
        cut_file(EDIT_CHANNEL, static_cast<std::int32_t>(change.length_before));
        state.disk_length = change.length_before;
        return true;
    }
    return length_after(change) == change.length_before && inside == change.old_bytes.size();
}

} // namespace

[[gnu::hot]] void note_change(EditState& state, ChangeKind kind, std::int64_t position,
                              std::string_view new_bytes) {
    const auto count = static_cast<std::int64_t>(new_bytes.size());
    if (count == 0 || position < 1 || position + count - 1 > LARGEST_CHANNEL_POSITION) {
        return;
    }
    if (!can_read_back()) {
        add_unheld_change(state.changes);
        if (!state.changes.unheld_told) {
            state.changes.unheld_told = true;
            tell(state, "changes to this file cannot be undone");
        }
        return;
    }
    Change change;
    change.kind = kind;
    change.position = position;
    change.length_before = file_length(EDIT_CHANNEL);
    change.known_before = state.known_length;
    change.known_after = kind == ChangeKind::PAGE_FILL ? position + count - 1 : state.known_length;
    change.old_bytes = bytes_before(position, new_bytes.size(), change.length_before);
    change.new_bytes = new_bytes;
    if (add_change(state.changes, change) && !state.changes.unheld_told) {
        state.changes.unheld_told = true;
        tell(state, "the oldest changes can no longer be undone");
    }
}

void undo_change(EditState& state) {
    const std::optional<Change> change = take_undo(state.changes);
    if (!change) {
        sound_bell();
        tell(state, "nothing to undo");
        return;
    }
    const bool length_kept = write_back(state, *change);
    state.known_length = change->known_before;
    std::string message = "undone: " + change_text(*change);
    if (!length_kept) {
        message += "; the length is left, as the file's length changed since";
    }
    show_change(state, *change, message);
}

void redo_change(EditState& state) {
    const std::optional<Change> change = take_redo(state.changes);
    if (!change) {
        sound_bell();
        tell(state, "nothing to redo");
        return;
    }
    write_bytes(state, change->position, change->new_bytes);
    state.known_length = change->known_after;
    show_change(state, *change, "redone: " + change_text(*change));
}

[[gnu::hot]] std::string change_count_text(std::int64_t count) {
    if (count == 0) {
        return "no changes";
    }
    return std::to_string(count) + (count == 1 ? " change" : " changes");
}
