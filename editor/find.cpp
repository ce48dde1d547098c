// The find (Alt-F): bytes looked for from the byte after the editor's cursor to the end of the
// file as it is on disk.
//
// The file is read in blocks of FIND_BLOCK bytes into one buffer, and the last bytes of the
// block before (one fewer than the pattern has) are kept, so that a match across two reads is
// found and nothing more of the file is held. Each block is scanned where it was read, with
// memchr for the pattern's byte that the first block holds least often and a compare at each
// of its places (memmem where that byte proves common). A search
// that takes a while tells its progress on the information line and stops on Esc; other keys typed
// meanwhile are dropped. There is no wrap to the start: past the end the line says "not found".
#include <string.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <span>
#include <string>

#include "console/keyboard.h"
#include "console/question_line.h"
#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/navigation.h"
#include "system/channel.h"

namespace {

constexpr std::size_t FIND_BLOCK = std::size_t{1} << 18;
// The block starts on a cache line: the kernel copies into such memory several times faster.
constexpr std::size_t BLOCK_ALIGNMENT = 64;
// Past this many false candidates per byte scanned, a block is left to memmem.
constexpr std::size_t CANDIDATES_PER_MEMMEM = 64;
constexpr std::int64_t QUIET_NS = 200'000'000;    // no progress shown for a shorter search
constexpr std::int64_t PROGRESS_NS = 100'000'000; // the progress shown at most this often

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = static_cast<char>(c | 0x20);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

std::int64_t monotonic_ns() {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Whether Esc was pressed among the keys waiting, which are all taken.
bool escape_pressed() {
    bool escape = false;
    while (is_key_waiting()) {
        escape = escape || poll_key() == character_key(CODE_ESC);
    }
    return escape;
}

// Runs the find to its end, telling the progress and stopping on Esc; whether it ran to its end.
bool run_find(FindScan& scan, FindProgress& progress) {
    const std::int64_t start = monotonic_ns();
    std::int64_t shown_at = 0;
    for (progress = find_step(scan); progress == FindProgress::GOING; progress = find_step(scan)) {
        const std::int64_t now = monotonic_ns();
        if (now - start >= QUIET_NS && now - shown_at >= PROGRESS_NS) {
            show_find_progress(scan);
            shown_at = now;
        }
        if (escape_pressed()) {
            return false;
        }
    }
    return true;
}

// The index in the pattern of the byte that the block holds least often: memchr skips fastest
// to its places, and the fewest of them need comparing.
std::size_t rarest_index(std::string_view pattern, std::string_view block) {
    std::array<std::size_t, 256> counts = {};
    for (unsigned char byte : block) {
        ++counts[byte];
    }
    std::size_t rarest = 0;
    for (std::size_t index = 1; index < pattern.size(); ++index) {
        if (counts[static_cast<unsigned char>(pattern[index])] <
            counts[static_cast<unsigned char>(pattern[rarest])]) {
            rarest = index;
        }
    }
    return rarest;
}

// The first match of the pattern in the data: memchr to each place of its rarest byte, then
// a compare; where that byte turns out to be common, memmem for the rest.
const char* search_bytes(std::string_view data, std::string_view pattern, std::size_t rare_index) {
    const std::size_t length = pattern.size();
    if (data.size() < length) {
        return nullptr;
    }
    const char rare = pattern[rare_index];
    const char* const first = data.data();
    const char* const last_start = first + (data.size() - length);
    std::size_t allowed = data.size() / CANDIDATES_PER_MEMMEM + 1;
    for (const char* start = first; start <= last_start;) {
        const auto* hit = static_cast<const char*>(
            memchr(start + rare_index, rare, static_cast<std::size_t>(last_start - start) + 1));
        if (hit == nullptr) {
            return nullptr;
        }
        const char* const candidate = hit - rare_index;
        if (memcmp(candidate, pattern.data(), length) == 0) {
            return candidate;
        }
        start = candidate + 1;
        if (--allowed == 0) {
            return static_cast<const char*>(
                memmem(start, static_cast<std::size_t>(first + data.size() - start), pattern.data(),
                       length));
        }
    }
    return nullptr;
}

// The block's place in the scan's storage: its first cache line boundary.
std::span<char> block_of(FindScan& scan, std::size_t size) {
    const auto address = reinterpret_cast<std::uintptr_t>(scan.storage.data());
    const std::size_t skip = (BLOCK_ALIGNMENT - address % BLOCK_ALIGNMENT) % BLOCK_ALIGNMENT;
    return std::span<char>(scan.storage.data() + skip, size);
}

} // namespace

FindAnswer read_find_answer(std::string_view answer) {
    if (answer.empty() || answer[0] != '#') {
        return {std::string(answer), ""};
    }
    std::string digits;
    for (char c : answer.substr(1)) {
        if (c == ' ') {
            continue;
        }
        if (hex_digit(c) < 0) {
            return {"", "after # only hex digits"};
        }
        digits += c;
    }
    if (digits.empty() || digits.size() % 2 != 0) {
        return {"", "after # two hex digits a byte"};
    }
    std::string bytes;
    for (std::size_t at = 0; at < digits.size(); at += 2) {
        bytes += static_cast<char>(hex_digit(digits[at]) * 16 + hex_digit(digits[at + 1]));
    }
    return {bytes, ""};
}

FindScan start_find(int channel, std::string pattern, std::int64_t first, std::int64_t last,
                    std::size_t block_size) {
    FindScan scan;
    scan.channel = channel;
    scan.pattern = std::move(pattern);
    scan.first = first;
    scan.next = first;
    scan.last = last;
    scan.block_size = std::max<std::size_t>(block_size, 1);
    scan.storage.assign(scan.block_size + BLOCK_ALIGNMENT, '\0');
    return scan;
}

// Positions before next end in the kept bytes; a match that starts among them is looked for in
// them and the start of the new block, then the block is scanned where it lies.
FindProgress find_step(FindScan& scan) {
    const std::size_t length = scan.pattern.size();
    if (scan.next > scan.last || length == 0) {
        return FindProgress::NOT_FOUND;
    }
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(scan.block_size), scan.last - scan.next + 1));
    const std::span<char> read = block_of(scan, size);
    read_block_at(scan.channel, static_cast<std::int32_t>(scan.next), read);
    scan.block = std::string_view(read.data(), read.size());
    if (scan.rare_index < 0) {
        scan.rare_index = static_cast<int>(rarest_index(scan.pattern, scan.block));
    }
    const auto rare_index = static_cast<std::size_t>(scan.rare_index);
    if (!scan.kept.empty()) {
        const std::string seam = scan.kept + std::string(scan.block.substr(0, length - 1));
        if (const char* match = search_bytes(seam, scan.pattern, rare_index)) {
            scan.found =
                scan.next - static_cast<std::int64_t>(scan.kept.size()) + (match - seam.data());
            return FindProgress::FOUND;
        }
    }
    if (const char* match = search_bytes(scan.block, scan.pattern, rare_index)) {
        scan.found = scan.next + (match - scan.block.data());
        return FindProgress::FOUND;
    }
    scan.next += static_cast<std::int64_t>(size);
    scan.kept += scan.block.substr(size - std::min(size, length - 1));
    scan.kept.erase(0, scan.kept.size() - std::min(scan.kept.size(), length - 1));
    return scan.next > scan.last ? FindProgress::NOT_FOUND : FindProgress::GOING;
}

// Marked as an answer, so that a terminal of exactly 25 rows, which has no information line,
// shows it over its last row: without it a long search there looks like a hang.
void show_find_progress(const FindScan& scan) {
    const std::int64_t total = std::max<std::int64_t>(1, scan.last - scan.first + 1);
    const std::int64_t done = std::clamp<std::int64_t>(scan.next - scan.first, 0, total);
    char text[48];
    std::snprintf(text, sizeof text, "finding %" PRId64 "%%  Esc stops", done * 100 / total);
    set_information_line(text);
    mark_information_answer();
    present_screen();
}

void find_bytes(EditState& state) {
    const std::optional<std::string> answer = ask_on_information_line("find (text, or #hex): ");
    if (!answer) {
        return;
    }
    const FindAnswer found = read_find_answer(*answer);
    if (!found.error.empty()) {
        state.line_message = found.error;
        return;
    }
    if (!found.bytes.empty()) {
        state.find_pattern = found.bytes;
    }
    if (state.find_pattern.empty()) {
        state.line_message = "nothing to find yet";
        return;
    }
    const std::int64_t first = page_position(state.page, state.cursor_row, state.cursor_col) + 1;
    const std::int64_t last = file_length(EDIT_CHANNEL);
    FindScan scan = start_find(EDIT_CHANNEL, state.find_pattern, first, last, FIND_BLOCK);
    FindProgress progress = FindProgress::NOT_FOUND;
    if (!run_find(scan, progress)) {
        char text[64];
        std::snprintf(text, sizeof text, "find stopped at offset 0x%" PRIX64,
                      static_cast<std::uint64_t>(scan.next - 1));
        state.line_message = text;
        return;
    }
    if (progress == FindProgress::NOT_FOUND) {
        state.line_message = "not found";
        return;
    }
    go_to_position(state, scan.found);
}
