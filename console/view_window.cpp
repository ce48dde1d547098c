// The window rule, the rows of the terminal shared between window and information line, and
// the information line fitted to the terminal's width.
//
// Each direction is handled alone: of the screen's 25 rows (80 columns) the terminal shows as
// many as it has room for, at most all of them. The first one shown stays where it was unless
// the focus lies before it (the window moves back to start at the focus) or after the last one
// shown (the window moves on until the focus is its last), and the window never reaches past
// the screen.
#include "console/view_window.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace {

constexpr std::string_view PART_GAP = "  ";
constexpr std::string_view CUT_MARK = "...";
// A name cut to fewer characters than this says nothing and is left out instead.
constexpr std::size_t SHORTEST_CUT_NAME = 8;

// The first of `shown` places out of `total` after `previous`, so that `focus` is among them.
[[gnu::hot]] int follow_in_one_direction(int previous, int shown, int total, int focus) {
    shown = std::min(shown, total);
    const int first = std::clamp(previous, focus - shown + 1, focus);
    return std::clamp(first, 1, total - shown + 1);
}

std::string_view part_of(const ConsoleState& state, int index) {
    const std::size_t begin = index == 0 ? 0 : state.information_part_ends[index - 1];
    const std::size_t end = state.information_part_ends[index];
    return std::string_view(state.information_text.data() + begin, end - begin);
}

// The parts a line shows, by their indices in the order they stand.
using ShownParts = std::vector<int>;

// The length of joined_parts, without making the text.
[[gnu::hot]] std::size_t joined_length(const ConsoleState& state, const ShownParts& shown,
                                       std::size_t count, bool padded = false) {
    std::size_t length = count > 0 ? (count - 1) * PART_GAP.size() : 0;
    for (std::size_t place = 0; place < count; ++place) {
        const std::size_t size = part_of(state, shown[place]).size();
        const std::size_t width =
            padded ? state.information_part_widths[static_cast<std::size_t>(shown[place])] : 0;
        length += std::max(size, width);
    }
    return length;
}

// The first `count` of the shown parts joined by the gap, each padded to its width where
// `padded` says so.
[[gnu::hot]] std::string joined_parts(const ConsoleState& state, const ShownParts& shown,
                                      std::size_t count, bool padded = false) {
    std::string text;
    text.reserve(joined_length(state, shown, count, padded));
    for (std::size_t place = 0; place < count; ++place) {
        if (place > 0) {
            text += PART_GAP;
        }
        const std::string_view part = part_of(state, shown[place]);
        text += part;
        const std::size_t width =
            padded ? state.information_part_widths[static_cast<std::size_t>(shown[place])] : 0;
        text.append(width > part.size() ? width - part.size() : 0, ' ');
    }
    return text;
}

// Every part of the line joined by the gap.
std::string joined_parts(const ConsoleState& state) {
    ShownParts all(static_cast<std::size_t>(state.information_parts));
    std::iota(all.begin(), all.end(), 0);
    return joined_parts(state, all, all.size());
}

// A name cut at its beginning to `room` characters, marked as cut.
std::string front_cut(std::string_view name, std::size_t room) {
    return std::string(CUT_MARK) + std::string(name.substr(name.size() - (room - CUT_MARK.size())));
}

// Whether a word says something on its own: the "=" before a number does not.
bool has_letter_or_digit(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// A part cut to `room` columns before a blank, so that no word or number shows in part (a
// decimal offset cut to its first digits would name another one), and without a last word
// that says nothing alone; a first word longer than the room is cut where the room ends.
std::string word_cut(std::string_view text, std::size_t room) {
    if (text.size() <= room) {
        return std::string(text);
    }
    std::size_t end = room;
    while (end > 0 && text[end] != ' ') {
        --end;
    }
    if (end == 0) {
        return std::string(text.substr(0, room));
    }
    std::string_view kept = text.substr(0, end);
    for (std::size_t blank = kept.rfind(' '); blank != std::string_view::npos;
         blank = kept.rfind(' ')) {
        if (has_letter_or_digit(kept.substr(blank + 1))) {
            break;
        }
        kept = kept.substr(0, blank);
    }
    return std::string(kept);
}

} // namespace

bool is_too_small_for_view(int rows, int cols) {
    return rows < MIN_VIEW_ROWS || cols < MIN_VIEW_COLS;
}

// At 25 rows the window keeps all of them even while a question covers the last one, so that
// the page stands as before the question and comes back as it was.
[[gnu::hot]] TerminalLayout terminal_layout(int rows, bool has_line, bool asking) {
    if (rows >= INFORMATION_LINE_ROWS) {
        return {SCREEN_ROWS, SCREEN_ROWS};
    }
    if (rows == SCREEN_ROWS) {
        return {SCREEN_ROWS, asking ? SCREEN_ROWS - 1 : -1};
    }
    if (has_line || asking) {
        return {rows - 1, rows - 1};
    }
    return {rows, -1};
}

[[gnu::hot]] ViewWindow follow_focus(ViewWindow previous, int rows, int cols, int focus_row,
                                     int focus_col) {
    return {follow_in_one_direction(previous.top, rows, SCREEN_ROWS, focus_row),
            follow_in_one_direction(previous.left, cols, SCREEN_COLS, focus_col)};
}

[[gnu::hot]] FittedLine fitted_information_line(const ConsoleState& state, int width) {
    const auto room = static_cast<std::size_t>(std::max(width, 0));
    if (state.information_asking) {
        std::string text = joined_parts(state);
        int cursor = std::min(state.information_cursor, static_cast<int>(text.size()));
        if (cursor >= width) {
            const int shift = cursor - width + 1;
            text.erase(0, static_cast<std::size_t>(shift));
            cursor -= shift;
        }
        return {text.substr(0, room), cursor};
    }
    ShownParts shown(static_cast<std::size_t>(state.information_parts));
    std::iota(shown.begin(), shown.end(), 0);
    const int name = state.information_name_part;
    const auto too_long = [&] { return joined_length(state, shown, shown.size()) > room; };
    // Wider than the page, the parts after the name go first, then the part that says again
    // what others say, so that the name and what stands before it keep their room.
    const int wide_drop = state.information_wide_drop_part;
    if (width > SCREEN_COLS && wide_drop >= 0 && wide_drop < name) {
        while (shown.back() > name && too_long()) {
            shown.pop_back();
        }
        if (too_long()) {
            shown.erase(std::find(shown.begin(), shown.end(), wide_drop));
        }
    }
    while (shown.size() > 1 && too_long()) {
        const std::size_t before = joined_length(state, shown, shown.size() - 1) + PART_GAP.size();
        if (shown.back() == name && before + SHORTEST_CUT_NAME <= room) {
            return {joined_parts(state, shown, shown.size() - 1) + std::string(PART_GAP) +
                        front_cut(part_of(state, name), room - before),
                    -1, before};
        }
        shown.pop_back();
    }
    // Wider than the page the parts shown keep their widths where they fit so, so that those
    // after the ones a cursor key changes stay in place; at the page's width and less every
    // column is wanted.
    const bool padded =
        width > SCREEN_COLS && joined_length(state, shown, shown.size(), true) <= room;
    const auto name_place = std::find(shown.begin(), shown.end(), name);
    const auto name_index = static_cast<std::size_t>(name_place - shown.begin());
    const std::size_t name_begin =
        name < 0 || name_place == shown.end()
            ? std::string::npos
            : (name_index == 0 ? 0
                               : joined_length(state, shown, name_index, padded) + PART_GAP.size());
    const std::string text = joined_parts(state, shown, shown.size(), padded);
    return {name_index == 0 && name_place != shown.end() ? text.substr(0, room)
                                                         : word_cut(text, room),
            -1, name_begin};
}
