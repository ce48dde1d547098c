// The go-to (Alt-G): an offset asked on the information line (question_line.h), which shows
// what it showed before once the answer is in. The go-to draws the offset's page as a page key
// draws it and puts both cursors on its byte; an offset that is no number or lies beyond the
// positions that can be shown moves nothing and is told on the line instead.
#include "editor/go_to.h"

#include <string>

#include "console/question_line.h"
#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/editing_loop.h"
#include "editor/offset_word.h"
#include "editor/page_view.h"

void go_to_position(EditState& state, std::int64_t position) {
    const PagePlace place = place_of(position);
    state.page = place.page;
    std::string transfer(1, '\0');
    restart_page(state, transfer);
    state.cursor_row = place.row;
    state.cursor_col = place.col;
    place_cursor(state.cursor_row, state.cursor_col, 1);
}

void go_to_offset(EditState& state) {
    const std::optional<std::string> answer = ask_on_information_line("go to offset: ");
    if (!answer) {
        return;
    }
    OffsetWord word = read_offset_word(*answer, offset_of(cursor_position(state)), true);
    if (word.error == OffsetError::NONE &&
        !position_can_be_shown(position_of(word.offset), state.known_length)) {
        word.error = OffsetError::PAST_LARGEST;
    }
    if (word.error != OffsetError::NONE) {
        state.line_message = offset_error_text(word.error);
        return;
    }
    go_to_position(state, position_of(word.offset));
}
