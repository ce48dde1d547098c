// The editor's one state record and the arithmetic that maps pages and cells to file
// positions.
//
// Pages and positions are held as exact 64-bit whole numbers, so a page past any length the
// data channel can address is still counted correctly; a position reaches the channel only
// through channel_position, which ends the program with "Overflow" when it does not fit in
// 32 bits. Positions are 1-based: page 1, row 1, column 1 is position 1.
#include "editor/edit_state.h"

#include <algorithm>
#include <limits>

#include "console/screen.h"
#include "system/channel.h"
#include "system/failure.h"

[[gnu::hot]] EditState& edit_state() {
    static EditState state;
    return state;
}

[[gnu::hot]] void note_written_byte(EditState& state, std::int64_t position, std::uint8_t byte) {
    const std::int64_t index = page_byte_index(state, position);
    if (index >= 0) {
        state.page_bytes[static_cast<std::size_t>(index)] = static_cast<char>(byte);
    }
    state.disk_length = std::max(state.disk_length, position);
    state.wrote_since_look = true;
}

[[gnu::hot]] std::int64_t page_byte_index(const EditState& state, std::int64_t position) {
    const std::int64_t index = position - first_position(state.page);
    if (index < 0 || index >= static_cast<std::int64_t>(state.page_bytes.size())) {
        return -1;
    }
    return index;
}

// The editor's own writes move the change time too, and page_bytes has their bytes already: after
// them only a length other than theirs means another program's change. (One that came within the
// same look is seen at the next change.) The first look, at the first wait for a key, takes the
// change time that later ones compare with.
[[gnu::hot]] bool note_file_on_disk(EditState& state) {
    const FileOnDisk on_disk = file_on_disk(EDIT_CHANNEL);
    const bool moved = on_disk.length != state.disk_length ||
                       (on_disk.change_time_ns != state.disk_change_ns &&
                        state.disk_change_ns != 0 && !state.wrote_since_look);
    const bool lost = on_disk.standing != NameStanding::LEADS_TO_FILE;
    const bool changed = moved || (lost && on_disk.standing != state.name_standing);
    state.disk_length = on_disk.length;
    state.disk_change_ns = on_disk.change_time_ns;
    state.wrote_since_look = false;
    if (moved) {
        read_page_bytes(state);
    }
    if (lost && state.name_standing == NameStanding::LEADS_TO_FILE) {
        sound_bell();
    }
    if (lost) {
        state.name_standing = on_disk.standing;
    }
    return changed;
}

// Page p starts after (p - 1) full pages; within it the cells run in reading order.
[[gnu::hot]] std::int64_t page_position(std::int64_t page, int row, int col) {
    return (page - 1) * PAGE_BYTES + static_cast<std::int64_t>(row - 1) * SCREEN_COLS + col;
}

[[gnu::hot]] std::int64_t first_position(std::int64_t page) {
    return page_position(page, 1, 1);
}

[[gnu::hot]] std::int64_t cursor_position(const EditState& state) {
    return page_position(state.page, state.cursor_row, state.cursor_col);
}

PagePlace place_of(std::int64_t position) {
    const std::int64_t index = offset_of(position) % PAGE_BYTES;
    return {offset_of(position) / PAGE_BYTES + 1, static_cast<int>(index / SCREEN_COLS) + 1,
            static_cast<int>(index % SCREEN_COLS) + 1};
}

// A position that does not fit the channel's 32-bit numbers ends the program at the caller's
// site with "Overflow".
[[gnu::hot]] std::int32_t channel_position(std::int64_t position, std::source_location site) {
    if (position < std::numeric_limits<std::int32_t>::min() ||
        position > std::numeric_limits<std::int32_t>::max()) {
        raise_failure(ERR_OVERFLOW, site);
    }
    return static_cast<std::int32_t>(position);
}
