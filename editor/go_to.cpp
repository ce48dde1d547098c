// The go-to (Alt-G): an offset asked on the information line (question_line.h), which shows
// what it showed before once the answer is in. The go-to draws the offset's page as a page key
// draws it and puts both cursors on its byte; an offset that is no number or lies beyond the
// positions that can be shown moves nothing and is told on the line instead.
#include <string>

#include "console/question_line.h"
#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/navigation.h"

void go_to_position(EditState& state, std::int64_t position) {
    state.page = (position - 1) / PAGE_BYTES + 1;
    std::string transfer(1, '\0');
    restart_page(state, transfer);
    const std::int64_t index = position - page_position(state.page, 1, 1);
    state.cursor_row = static_cast<int>(index / SCREEN_COLS) + 1;
    state.cursor_col = static_cast<int>(index % SCREEN_COLS) + 1;
    place_cursor(state.cursor_row, state.cursor_col, 1);
}

void go_to_offset(EditState& state) {
    const std::optional<std::string> answer = ask_on_information_line("go to offset: ");
    if (!answer) {
        return;
    }
    const std::int64_t cursor = page_position(state.page, state.cursor_row, state.cursor_col) - 1;
    OffsetWord word = read_offset_word(*answer, cursor, true);
    if (word.error == OffsetError::NONE &&
        !position_can_be_shown(word.offset + 1, state.known_length)) {
        word.error = OffsetError::PAST_LARGEST;
    }
    if (word.error != OffsetError::NONE) {
        state.line_message = offset_error_text(word.error);
        return;
    }
    go_to_position(state, word.offset + 1);
}
