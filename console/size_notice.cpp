// The size notice's forms, from the whole sentence to the bare size, each broken into lines
// between words; the first form whose lines fit the terminal is the one shown.
#include "console/size_notice.h"

#include <array>
#include <span>
#include <string_view>

#include "console/view_window.h"

namespace {

// A form's words; SIZE_WORD stands for the size, which is never broken between lines.
constexpr std::string_view SIZE_WORD = "SIZE";
constexpr std::array<std::string_view, 8> SENTENCE = {"quorvel", "needs", "a",     "terminal",
                                                      "of",      "at",    "least", SIZE_WORD};
constexpr std::array<std::string_view, 5> SHORTER = {"quorvel", "needs", "at", "least", SIZE_WORD};
constexpr std::array<std::string_view, 3> SHORT = {"at", "least", SIZE_WORD};
constexpr std::array<std::string_view, 1> SIZE_ALONE = {SIZE_WORD};
constexpr std::array<std::span<const std::string_view>, 4> FORMS = {SENTENCE, SHORTER, SHORT,
                                                                    SIZE_ALONE};

std::string size_text(std::string_view between) {
    return std::to_string(MIN_VIEW_COLS) + std::string(between) + std::to_string(MIN_VIEW_ROWS);
}

// The words broken into lines of at most `width` characters, each line as full as it can be;
// empty when a word is wider than `width` or the lines are more than `rows`.
std::vector<std::string> broken_into_lines(std::span<const std::string_view> words, int rows,
                                           std::size_t width) {
    std::vector<std::string> lines;
    for (std::string_view form_word : words) {
        const std::string word = form_word == SIZE_WORD ? size_text(" x ") : std::string(form_word);
        if (word.size() > width) {
            return {};
        }
        if (!lines.empty() && lines.back().size() + 1 + word.size() <= width) {
            lines.back() += ' ';
            lines.back() += word;
        } else {
            lines.push_back(word);
        }
    }
    if (lines.size() > static_cast<std::size_t>(rows)) {
        return {};
    }
    return lines;
}

// The size without blanks, `width` characters to a line, as many lines as there are rows.
std::vector<std::string> size_in_pieces(int rows, std::size_t width) {
    const std::string size = size_text("x");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < size.size() && lines.size() < static_cast<std::size_t>(rows);
         at += width) {
        lines.push_back(size.substr(at, width));
    }
    return lines;
}

} // namespace

std::vector<std::string> size_notice_lines(int rows, int cols) {
    if (rows < 1 || cols < 2) {
        return {};
    }
    const std::size_t width = static_cast<std::size_t>(cols - 1);
    for (std::span<const std::string_view> form : FORMS) {
        std::vector<std::string> lines = broken_into_lines(form, rows, width);
        if (!lines.empty()) {
            return lines;
        }
    }
    return size_in_pieces(rows, width);
}
