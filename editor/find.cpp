// The find (Alt-F forwards, Alt-P backwards): bytes looked for from the byte after the editor's
// cursor to the end of the file as it is on disk and then on from the start up to the cursor, or
// from the byte before the cursor back to the start and then on from the end.
//
// The search reads the file in blocks of FIND_BLOCK bytes into one buffer (find_scan.h), so that
// nothing more of the file is held. A search that takes a while tells its progress on the
// information line and stops on Esc; other keys typed meanwhile are dropped. A match found only
// after the search went round says "wrapped"; one on a page the editor cannot draw is told and
// nothing moves.

#include "editor/find.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "console/keyboard.h"
#include "console/question_line.h"
#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/find_scan.h"
#include "editor/go_to.h"
#include "editor/page_view.h"
#include "system/channel.h"
#include "system/posix_calls.h"

namespace {

constexpr std::size_t FIND_BLOCK = std::size_t{1} << 18;
constexpr std::int64_t QUIET_NS = 200'000'000;    // no progress shown for a shorter search
constexpr std::int64_t PROGRESS_NS = 100'000'000; // the progress shown at most this often

// Whether Esc was pressed among the keys waiting, which are all taken.
bool escape_pressed() {
    bool escape = false;
    while (is_key_waiting()) {
        escape = escape || poll_key() == character_key(CODE_ESC);
    }
    return escape;
}

// A whole find: the part from the cursor to the end (or the start, backwards) and the part that
// goes on round to the cursor, with how long both are together for the progress.
struct FindRound {
    FindScan scan;
    std::int64_t wrap_low = 0;
    std::int64_t wrap_high = 0;
    bool wrapped = false;
    std::int64_t started = 0;  // when the search began (monotonic_ns)
    std::int64_t shown_at = 0; // when the progress was last shown
    std::int64_t total = 0;
};

// The round of a find from the editor's cursor at `cursor` through a file of `length` bytes.
// Forwards, a match starts after the cursor, then at or before it; backwards, before it, then at
// or after it.
FindRound start_round(const FindPattern& pattern, FindDirection direction, std::int64_t cursor,
                      std::int64_t length) {
    const auto reach = static_cast<std::int64_t>(pattern.bytes.size()) - 1;
    FindRound round;
    if (direction == FindDirection::FORWARD) {
        round.scan = start_find(EDIT_CHANNEL, pattern, direction, cursor + 1, length, FIND_BLOCK);
        round.wrap_low = 1;
        round.wrap_high = std::min(length, cursor + reach);
    } else {
        round.scan = start_find(EDIT_CHANNEL, pattern, direction, 1,
                                std::min(length, cursor - 1 + reach), FIND_BLOCK);
        round.wrap_low = cursor;
        round.wrap_high = length;
    }
    round.total = std::max<std::int64_t>(0, round.scan.high - round.scan.low + 1) +
                  std::max<std::int64_t>(0, round.wrap_high - round.wrap_low + 1);
    round.started = monotonic_ns();
    return round;
}

// The positions the round has passed, both parts together.
std::int64_t round_done(const FindRound& round) {
    const std::int64_t first_part =
        round.wrapped
            ? std::max<std::int64_t>(0, round.total - (round.wrap_high - round.wrap_low + 1))
            : 0;
    return first_part + positions_scanned(round.scan);
}

// Runs the round to a match or its end, telling the progress and stopping on Esc; whether it ran
// to its end. After it, the scan tells where a match is.
bool run_round(FindRound& round, FindProgress& progress) {
    for (;;) {
        for (progress = find_step(round.scan); progress == FindProgress::GOING;
             progress = find_step(round.scan)) {
            const std::int64_t now = monotonic_ns();
            if (now - round.started >= QUIET_NS && now - round.shown_at >= PROGRESS_NS) {
                show_find_progress(round_done(round), round.total);
                round.shown_at = now;
            }
            if (escape_pressed()) {
                return false;
            }
        }
        if (progress == FindProgress::FOUND || round.wrapped) {
            return true;
        }
        round.wrapped = true;
        round.scan = start_find(EDIT_CHANNEL, std::move(round.scan.pattern), round.scan.direction,
                                round.wrap_low, round.wrap_high, FIND_BLOCK);
    }
}

// Asks for what to find (an empty answer finds the last bytes again) and goes to the match that
// a round from the editor's cursor meets first.
void find_round(EditState& state, FindDirection direction, std::string_view question) {
    const std::optional<std::string> answer = ask_on_information_line(question);
    if (!answer) {
        return;
    }
    const FindAnswer found = read_find_answer(*answer);
    if (!found.error.empty()) {
        state.line_message = found.error;
        return;
    }
    if (!found.pattern.bytes.empty()) {
        state.find_pattern = found.pattern;
    }
    if (state.find_pattern.bytes.empty()) {
        state.line_message = "nothing to find yet";
        return;
    }
    const std::int64_t cursor = cursor_position(state);
    FindRound round = start_round(state.find_pattern, direction, cursor, file_length(EDIT_CHANNEL));
    FindProgress progress = FindProgress::NOT_FOUND;
    char text[80];
    if (!run_round(round, progress)) {
        std::snprintf(text, sizeof text, "find stopped at offset 0x%" PRIX64,
                      static_cast<std::uint64_t>(offset_of(round.scan.next)));
        state.line_message = text;
        return;
    }
    if (progress == FindProgress::NOT_FOUND) {
        state.line_message = whole_length(EDIT_CHANNEL) > LARGEST_LENGTH
                                 ? "not found up to the largest offset"
                                 : "not found";
        return;
    }
    if (!position_can_be_shown(round.scan.found, state.known_length)) {
        std::snprintf(text, sizeof text, "found at 0x%" PRIX64 " past the largest offset",
                      static_cast<std::uint64_t>(offset_of(round.scan.found)));
        state.line_message = text;
        return;
    }
    go_to_position(state, round.scan.found);
    if (round.wrapped) {
        state.line_message = "wrapped";
    }
}

} // namespace

// Marked as an answer, so that a terminal of exactly 25 rows, which has no information line,
// shows it over its last row: without it a long search there looks like a hang.
void show_find_progress(std::int64_t done, std::int64_t total) {
    total = std::max<std::int64_t>(1, total);
    done = std::clamp<std::int64_t>(done, 0, total);
    char text[48];
    std::snprintf(text, sizeof text, "finding %" PRId64 "%%  Esc stops", done * 100 / total);
    set_information_line(text);
    mark_information_answer();
    present_screen();
}

void find_bytes(EditState& state) {
    find_round(state, FindDirection::FORWARD, "find (text, or #hex): ");
}

void find_bytes_backwards(EditState& state) {
    find_round(state, FindDirection::BACKWARD, "find backwards (text, or #hex): ");
}
