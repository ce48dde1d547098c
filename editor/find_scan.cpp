// The find's search over blocks of a data channel, and the answers that name its pattern.
//
// Each block is scanned where it was read: memchr (memrchr backwards) to each place of the
// pattern's byte that the first block holds least often, and a compare there; where that byte
// proves common, memmem for the pattern's longest run of bytes that must match finishes the
// block. Backwards, the last match of a block is wanted, so memmem runs through the block's
// matches and keeps the last.
#include "editor/find_scan.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "system/channel.h"
#include "system/text.h"

namespace {

// The block starts on a cache line: the kernel copies into such memory several times faster.
constexpr std::size_t BLOCK_ALIGNMENT = 64;
// Past this many false candidates per byte scanned, a block is left to memmem.
constexpr std::size_t CANDIDATES_PER_MEMMEM = 64;
constexpr char ANY_BYTE = '\0';
constexpr char MUST_MATCH = '\xff';

bool must_match(const FindPattern& pattern, std::size_t index) {
    return pattern.mask.empty() || pattern.mask[index] != ANY_BYTE;
}

// Whether the pattern matches the bytes from `at` on (as many as it has).
bool matches_at(const char* at, const FindPattern& pattern) {
    if (pattern.mask.empty()) {
        return memcmp(at, pattern.bytes.data(), pattern.bytes.size()) == 0;
    }
    for (std::size_t index = 0; index < pattern.bytes.size(); ++index) {
        if (((at[index] ^ pattern.bytes[index]) & pattern.mask[index]) != 0) {
            return false;
        }
    }
    return true;
}

// The index in the pattern of the byte that must match and that the block holds least often:
// memchr skips fastest to its places, and the fewest of them need comparing.
std::size_t rarest_index(const FindPattern& pattern, std::string_view block) {
    std::array<std::size_t, 256> counts = {};
    for (unsigned char byte : block) {
        ++counts[byte];
    }
    std::size_t rarest = pattern.bytes.size();
    for (std::size_t index = 0; index < pattern.bytes.size(); ++index) {
        if (must_match(pattern, index) &&
            (rarest == pattern.bytes.size() ||
             counts[static_cast<unsigned char>(pattern.bytes[index])] <
                 counts[static_cast<unsigned char>(pattern.bytes[rarest])])) {
            rarest = index;
        }
    }
    return rarest;
}

// The first match that starts in [from, last_start], found through memmem of the anchor run.
const char* first_by_anchor(const FindScan& scan, const char* from, const char* last_start) {
    const char* const anchor = scan.pattern.bytes.data() + scan.anchor;
    while (from <= last_start) {
        const auto* hit = static_cast<const char*>(memmem(
            from + scan.anchor, static_cast<std::size_t>(last_start - from) + scan.anchor_length,
            anchor, scan.anchor_length));
        if (hit == nullptr) {
            return nullptr;
        }
        const char* const candidate = hit - scan.anchor;
        if (matches_at(candidate, scan.pattern)) {
            return candidate;
        }
        from = candidate + 1;
    }
    return nullptr;
}

// Where in a block of data a match can start, and how its places are looked for: memchr to the
// pattern's rarest byte, until `allowed` false candidates hand the rest to memmem.
struct MatchPlaces {
    const char* first = nullptr;      // the block's first byte
    const char* last_start = nullptr; // the last place where the whole pattern fits
    std::size_t rare_index = 0;
    char rare = 0;
    std::size_t allowed = 0;
};

// The places of a block (the rarest byte only where the pattern has bytes that must match);
// nothing when the block is shorter than the pattern.
std::optional<MatchPlaces> match_places(const FindScan& scan, std::string_view data) {
    const std::size_t length = scan.pattern.bytes.size();
    if (data.size() < length) {
        return std::nullopt;
    }
    MatchPlaces places;
    places.first = data.data();
    places.last_start = places.first + (data.size() - length);
    if (scan.anchor_length != 0) {
        places.rare_index = static_cast<std::size_t>(scan.rare_index);
        places.rare = scan.pattern.bytes[places.rare_index];
    }
    places.allowed = data.size() / CANDIDATES_PER_MEMMEM + 1;
    return places;
}

// The first match of the pattern in the data.
const char* first_match(const FindScan& scan, std::string_view data) {
    const std::optional<MatchPlaces> places = match_places(scan, data);
    if (!places) {
        return nullptr;
    }
    const auto [first, last_start, rare_index, rare, allowed_at_start] = *places;
    if (scan.anchor_length == 0) {
        return first;
    }
    std::size_t allowed = allowed_at_start;
    for (const char* start = first; start <= last_start;) {
        const auto* hit = static_cast<const char*>(
            memchr(start + rare_index, rare, static_cast<std::size_t>(last_start - start) + 1));
        if (hit == nullptr) {
            return nullptr;
        }
        const char* const candidate = hit - rare_index;
        if (matches_at(candidate, scan.pattern)) {
            return candidate;
        }
        start = candidate + 1;
        if (--allowed == 0) {
            return first_by_anchor(scan, start, last_start);
        }
    }
    return nullptr;
}

// The last match that starts in [from, last_start], through memmem's matches in order.
const char* last_by_anchor(const FindScan& scan, const char* from, const char* last_start) {
    const char* last = nullptr;
    for (const char* match = first_by_anchor(scan, from, last_start); match != nullptr;
         match = first_by_anchor(scan, match + 1, last_start)) {
        last = match;
    }
    return last;
}

// The last match of the pattern in the data.
const char* last_match(const FindScan& scan, std::string_view data) {
    const std::optional<MatchPlaces> places = match_places(scan, data);
    if (!places) {
        return nullptr;
    }
    const auto [first, last_start, rare_index, rare, allowed_at_start] = *places;
    if (scan.anchor_length == 0) {
        return last_start;
    }
    std::size_t allowed = allowed_at_start;
    for (const char* end = last_start;;) {
        const auto* hit = static_cast<const char*>(
            memrchr(first + rare_index, rare, static_cast<std::size_t>(end - first) + 1));
        if (hit == nullptr) {
            return nullptr;
        }
        const char* const candidate = hit - rare_index;
        if (matches_at(candidate, scan.pattern)) {
            return candidate;
        }
        if (candidate == first) {
            return nullptr;
        }
        end = candidate - 1;
        if (--allowed == 0) {
            return last_by_anchor(scan, first, end);
        }
    }
}

// Reads the block of `size` positions from `from` on into the scan's storage, at its first
// cache line boundary; the block views the bytes the file gave.
void read_block(FindScan& scan, std::int64_t from, std::size_t size) {
    const auto address = reinterpret_cast<std::uintptr_t>(scan.storage.data());
    const std::size_t skip = (BLOCK_ALIGNMENT - address % BLOCK_ALIGNMENT) % BLOCK_ALIGNMENT;
    const std::span<char> room(scan.storage.data() + skip, size);
    const std::size_t got = read_block_at(scan.channel, static_cast<std::int32_t>(from), room);
    scan.block = std::string_view(room.data(), std::min(got, size));
    if (scan.rare_index < 0) {
        scan.rare_index = static_cast<int>(rarest_index(scan.pattern, scan.block));
    }
}

// Positions before next end in the kept bytes; a match that starts among them is looked for in
// them and the start of the new block, then the block is scanned where it lies.
FindProgress step_forward(FindScan& scan) {
    const std::size_t keep = scan.pattern.bytes.size() - 1;
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(scan.block_size), scan.high - scan.next + 1));
    read_block(scan, scan.next, size);
    if (!scan.kept.empty()) {
        const std::string seam = scan.kept + std::string(scan.block.substr(0, keep));
        if (const char* match = first_match(scan, seam)) {
            scan.found =
                scan.next - static_cast<std::int64_t>(scan.kept.size()) + (match - seam.data());
            return FindProgress::FOUND;
        }
    }
    if (const char* match = first_match(scan, scan.block)) {
        scan.found = scan.next + (match - scan.block.data());
        return FindProgress::FOUND;
    }
    if (scan.block.size() < size) {
        // The file ends here now: nothing after it can be read.
        scan.next = scan.high + 1;
        return FindProgress::NOT_FOUND;
    }
    scan.next += static_cast<std::int64_t>(size);
    scan.kept += scan.block.substr(size - std::min(size, keep));
    scan.kept.erase(0, scan.kept.size() - std::min(scan.kept.size(), keep));
    return scan.next > scan.high ? FindProgress::NOT_FOUND : FindProgress::GOING;
}

// Positions after the block are in the kept bytes; a match that starts in the block's last
// bytes and runs into them is looked for first, as it lies after any match inside the block.
FindProgress step_backward(FindScan& scan) {
    const std::size_t keep = scan.pattern.bytes.size() - 1;
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(scan.block_size), scan.next - scan.low + 1));
    const std::int64_t from = scan.next - static_cast<std::int64_t>(size) + 1;
    read_block(scan, from, size);
    if (scan.block.size() < size) {
        // The file ends inside this block now: the bytes kept from above it are gone.
        scan.kept.clear();
    }
    if (!scan.kept.empty()) {
        const std::string_view tail =
            scan.block.substr(scan.block.size() - std::min(scan.block.size(), keep));
        const std::string seam = std::string(tail) + scan.kept;
        if (const char* match = last_match(scan, seam)) {
            scan.found = from + static_cast<std::int64_t>(scan.block.size() - tail.size()) +
                         (match - seam.data());
            return FindProgress::FOUND;
        }
    }
    if (const char* match = last_match(scan, scan.block)) {
        scan.found = from + (match - scan.block.data());
        return FindProgress::FOUND;
    }
    scan.next = from - 1;
    scan.kept.insert(0, scan.block.substr(0, keep));
    scan.kept.resize(std::min(scan.kept.size(), keep));
    return scan.next < scan.low ? FindProgress::NOT_FOUND : FindProgress::GOING;
}

} // namespace

// A blank inside a byte ("#1 2") or a "?" beside a hex digit is an error rather than a guess at
// which bytes were meant.
FindAnswer read_find_answer(std::string_view answer) {
    if (answer.empty() || answer[0] != '#') {
        return {{std::string(answer), ""}, ""};
    }
    FindPattern pattern;
    std::string pair;
    bool any_fixed = false;
    for (char c : answer.substr(1)) {
        if (c == ' ') {
            if (!pair.empty()) {
                return {{}, "after # blanks only between whole bytes"};
            }
            continue;
        }
        if (c != '?' && hex_digit(c) < 0) {
            return {{}, "after # only hex digits and ??"};
        }
        pair += c;
        if (pair.size() < 2) {
            continue;
        }
        const bool any = pair == "??";
        if (!any && (pair[0] == '?' || pair[1] == '?')) {
            return {{}, "after # ?? stands for a whole byte"};
        }
        pattern.bytes +=
            any ? ANY_BYTE : static_cast<char>(hex_digit(pair[0]) * 16 + hex_digit(pair[1]));
        pattern.mask += any ? ANY_BYTE : MUST_MATCH;
        any_fixed = any_fixed || !any;
        pair.clear();
    }
    if (pattern.bytes.empty() || !pair.empty()) {
        return {{}, "after # two hex digits a byte"};
    }
    if (!any_fixed) {
        return {{}, "after # one byte besides ?? at least"};
    }
    if (pattern.mask.find(ANY_BYTE) == std::string::npos) {
        pattern.mask.clear();
    }
    return {pattern, ""};
}

FindScan start_find(int channel, FindPattern pattern, FindDirection direction, std::int64_t low,
                    std::int64_t high, std::size_t block_size) {
    FindScan scan;
    scan.channel = channel;
    scan.pattern = std::move(pattern);
    scan.direction = direction;
    scan.low = low;
    scan.high = high;
    scan.next = direction == FindDirection::FORWARD ? low : high;
    scan.block_size = std::max<std::size_t>(block_size, 1);
    scan.storage.assign(scan.block_size + BLOCK_ALIGNMENT, '\0');
    // The longest run of bytes that must match, for memmem.
    std::size_t run = 0;
    for (std::size_t index = 0; index < scan.pattern.bytes.size(); ++index) {
        run = must_match(scan.pattern, index) ? run + 1 : 0;
        if (run > scan.anchor_length) {
            scan.anchor_length = run;
            scan.anchor = index + 1 - run;
        }
    }
    return scan;
}

FindProgress find_step(FindScan& scan) {
    if (scan.pattern.bytes.empty() || scan.low > scan.high || scan.next < scan.low ||
        scan.next > scan.high) {
        return FindProgress::NOT_FOUND;
    }
    return scan.direction == FindDirection::FORWARD ? step_forward(scan) : step_backward(scan);
}

std::int64_t positions_scanned(const FindScan& scan) {
    const std::int64_t passed =
        scan.direction == FindDirection::FORWARD ? scan.next - scan.low : scan.high - scan.next;
    return std::clamp<std::int64_t>(passed, 0, std::max<std::int64_t>(0, scan.high - scan.low + 1));
}
