// The go-to (Alt-G) and the question on the information line that it and the find ask.
//
// The question stands on the information line, or on the terminal's last row where there is
// none, with the visible cursor behind the answer; the line shows what it showed before once
// the answer is in. The go-to draws the offset's page as a page key draws it and puts both
// cursors on its byte; an offset that is no number or lies beyond the positions that can be
// shown moves nothing and is told on the line instead.
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/navigation.h"

namespace {

constexpr std::uint8_t ENTER = 13;
constexpr std::uint8_t ESC = 27;
constexpr std::uint8_t BACKSPACE = 8;
// What the information line's store holds beside the longest question: room for the hex of
// a 64-byte digest with blanks between its bytes.
constexpr std::size_t LONGEST_ANSWER = 200;
static_assert(LONGEST_ANSWER + 32 <= INFORMATION_TEXT);

} // namespace

void go_to_position(EditState& state, std::int64_t position) {
    state.page = (position - 1) / PAGE_BYTES + 1;
    restart_page();
    const std::int64_t index = position - page_position(state.page, 1, 1);
    state.cursor_row = static_cast<int>(index / SCREEN_COLS) + 1;
    state.cursor_col = static_cast<int>(index % SCREEN_COLS) + 1;
    place_cursor(state.cursor_row, state.cursor_col, 1);
}

// Keys without a character are ignored; a character past the longest answer rings the bell
// and is dropped, so that what is asked for is never silently cut.
std::optional<std::string> ask_on_information_line(std::string_view question) {
    std::string answer;
    for (;;) {
        const std::string line = std::string(question) + answer;
        set_information_question(line, static_cast<int>(line.size()));
        const HostKey key = next_key();
        if (key.kind != HostKeyKind::CHARACTER) {
            continue;
        }
        if (key.code == ENTER) {
            return answer;
        }
        if (key.code == ESC) {
            return std::nullopt;
        }
        if (key.code == BACKSPACE) {
            if (!answer.empty()) {
                answer.pop_back();
            }
        } else if (answer.size() < LONGEST_ANSWER) {
            answer += static_cast<char>(key.code);
        } else {
            sound_bell();
        }
    }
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
