// Alt-W: a value asked on the information line and written at the editor's cursor, as typed
// bytes are written, but all of its bytes in one write.
//
// The answer names the bytes in file order (values.h). They go to the file at once, through the
// data channel's write and its failure report, as a typed byte does; then each is echoed in its
// cell as a typed byte is, and the cursor moves on past them, over rows and into the next page,
// which is drawn as typing draws it. The known length stays as typing leaves it. The value is one
// change for undo, as a typed byte is. A value whose
// bytes, or the cursor after them, would lie past what the editor can show is not written, and
// the line says why.
#include <optional>
#include <string>

#include "console/question_line.h"
#include "console/screen.h"
#include "editor/byte_entry.h"
#include "editor/edit_state.h"
#include "editor/page_view.h"
#include "editor/undo.h"
#include "editor/values.h"
#include "system/channel.h"

namespace {

// Echoes the written bytes from the cursor on, moving it past them; a byte that runs over into
// the next page is shown by that page's drawing, as the file holds it now.
void echo_and_move_on(EditState& state, const std::string& bytes) {
    bool next_page = false;
    for (const char byte : bytes) {
        if (!next_page) {
            draw_byte(state.cursor_row, state.cursor_col, static_cast<unsigned char>(byte));
        }
        next_page = advance_cursor(state) || next_page;
    }
    if (next_page) {
        std::string transfer(1, '\0');
        show_page(state, transfer);
    }
}

} // namespace

void write_value(EditState& state) {
    const std::optional<std::string> answer =
        ask_on_information_line("write (#hex, or a type and a number: u32 1000): ");
    if (!answer) {
        return;
    }
    const ValueAnswer value = read_value_answer(*answer);
    if (!value.error.empty()) {
        state.line_message = value.error;
        return;
    }
    const std::int64_t position = cursor_position(state);
    const auto length = static_cast<std::int64_t>(value.bytes.size());
    if (!position_can_be_shown(position + length, state.known_length)) {
        state.line_message = "not written: it would end past the largest offset";
        return;
    }
    note_change(state, ChangeKind::BYTES, position, value.bytes);
    write_at(EDIT_CHANNEL, channel_position(position), value.bytes);
    for (std::int64_t index = 0; index < length; ++index) {
        note_written_byte(state, position + index,
                          static_cast<unsigned char>(value.bytes[static_cast<std::size_t>(index)]));
    }
    echo_and_move_on(state, value.bytes);
}
