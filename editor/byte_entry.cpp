// Byte entry: the one byte of key_buffer written at the editor's cursor, echoed, and the
// cursor moved on.
//
// The editor's cursor is (cursor_row 1 to 25, cursor_col 1 to 80) on page `page`; its byte
// is at cursor_position(state). The byte is in the file before the echo and before the cursor
// moves, so a failed write leaves the screen and the cursor as they were. Running off column 80
// goes to the next row, off row 25 to the next page, without an upper bound and without looking at
// known_length, which byte entry never changes.
#include "editor/byte_entry.h"

#include <cassert>

#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/page_view.h"
#include "editor/undo.h"
#include "system/channel.h"

[[gnu::hot]] bool advance_cursor(EditState& state) {
    ++state.cursor_col;
    if (state.cursor_col > SCREEN_COLS) {
        state.cursor_col = 1;
        ++state.cursor_row;
    }
    if (state.cursor_row > SCREEN_ROWS) {
        state.cursor_row = 1;
        ++state.page;
        return true;
    }
    return false;
}

// Writes the byte at the cursor's position ("Disk full" or the channel's other failures end
// the program there), echoes it like the page view and draws the next page when the cursor
// runs off this one. The visible cursor moves only through a marker or that page view.
[[gnu::hot]] void enter_byte(EditState& state) {
    assert(state.key_buffer.size() == 1);
    const std::int64_t position = cursor_position(state);
    const std::int32_t at = channel_position(position);
    note_change(state, ChangeKind::BYTES, at, state.key_buffer);
    write_at(EDIT_CHANNEL, at, state.key_buffer);
    note_written_byte(state, position, static_cast<unsigned char>(state.key_buffer[0]));
    draw_byte(state.cursor_row, state.cursor_col, static_cast<unsigned char>(state.key_buffer[0]));
    if (advance_cursor(state)) {
        show_page(state, state.key_buffer);
    }
}
