// The line editor of the questions on the information line: the answer typed behind the
// question, shown in full before each wait for a key.
#include "console/question_line.h"

#include "console/keyboard.h"
#include "console/screen.h"

// The store of the information line holds the longest question with the longest answer.
static_assert(LONGEST_ANSWER + 32 <= INFORMATION_TEXT);

std::optional<std::string> ask_on_information_line(std::string_view question) {
    std::string answer;
    for (;;) {
        const std::string line = std::string(question) + answer;
        set_information_question(line, static_cast<int>(line.size()));
        present_unless_key_waiting();
        const KeyString key = poll_key();
        if (key.kind != KeyKind::CHARACTER) {
            continue;
        }
        if (key.code == CODE_ENTER) {
            return answer;
        }
        if (key.code == CODE_ESC) {
            return std::nullopt;
        }
        if (key.code == CODE_BACKSPACE) {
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
