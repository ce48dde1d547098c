// Block fill: all 2000 positions of the current page overwritten with one fill byte, in the
// file and on the screen (Alt-C with 0, Alt-B with 255).
//
// Cells are visited in reading order; each position is written before its cell is marked,
// one byte per write. A write that fails (a full medium: "Disk full") thus ends the program
// with every position before it holding the fill byte and every cell before it showing its
// marker, and with known_length unchanged. Only a complete fill sets known_length to the
// page's last position, page * 2000, which may lower it.
#include "editor/block_fill.h"

#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/page_view.h"
#include "editor/undo.h"
#include "system/channel.h"

// Writes and marks every cell of the page, then makes the page's end the known length. The
// page is written one byte at a time rather than in one write of 2000 bytes: a short write
// ends the program inside the data channel, so only the byte-wise order leaves the screen
// showing exactly the positions that were written.
void fill_page(EditState& state, int fill_byte) {
    int colour = fill_byte == 0 ? BLUE : GREEN;
    state.key_buffer = std::string(1, static_cast<char>(fill_byte));
    note_change(state, ChangeKind::PAGE_FILL, first_position(state.page),
                std::string(PAGE_BYTES, static_cast<char>(fill_byte)));
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int col = 1; col <= SCREEN_COLS; ++col) {
            std::int64_t position = page_position(state.page, row, col);
            write_at(EDIT_CHANNEL, channel_position(position), state.key_buffer);
            note_written_byte(state, position, static_cast<std::uint8_t>(fill_byte));
            draw_marker(row, col, colour);
        }
    }
    state.known_length = state.page * PAGE_BYTES;
}
