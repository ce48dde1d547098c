// The values at the editor's cursor as the console shows them: the value panel's content, and
// the information line's values for Alt-I.
//
// Both come from the page's bytes as the editor knows them (page_bytes: the page and the 32
// bytes after it, read with the page and kept up to date with every byte written), so that a
// key costs no read. A byte at or past the file's length on disk is no byte of a value: such a
// value says it runs past the end, and the panel shows such bytes as "--". Offsets count from 0.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/value_text.h"
#include "editor/edit_state.h"
#include "editor/values.h"

namespace {

constexpr std::int64_t LARGEST_POSITION = std::numeric_limits<std::int32_t>::max();
constexpr int PANEL_ROW_BYTES = 16;
constexpr int LONGEST_VALUE = 8;
// The values the line shows, by their place in VALUE_TYPES: u16, u32, i32, u64, f32, f64.
constexpr int LINE_VALUES[] = {2, 4, 5, 6, 8, 9};

// How many bytes from offset on the file holds (within what the data channel can reach).
std::int64_t bytes_on_disk(const EditState& state, std::int64_t offset) {
    return std::max<std::int64_t>(0, std::min(state.disk_length, LARGEST_POSITION) - offset);
}

// The bytes of a value at the cursor: up to eight from page_bytes, as far as the file holds.
std::string_view value_bytes(const EditState& state, std::int64_t offset) {
    const std::int64_t index = offset - offset_of(first_position(state.page));
    const std::int64_t count =
        std::min<std::int64_t>({LONGEST_VALUE, bytes_on_disk(state, offset),
                                static_cast<std::int64_t>(state.page_bytes.size()) - index});
    if (index < 0 || count <= 0) {
        return {};
    }
    return std::string_view(state.page_bytes)
        .substr(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
}

std::string hex_offset(std::int64_t offset) {
    constexpr std::string_view HEX_DIGITS = "0123456789ABCDEF";
    std::string digits;
    auto rest = static_cast<std::uint64_t>(offset);
    do {
        digits.insert(digits.begin(), HEX_DIGITS[rest & 0xf]);
        rest >>= 4;
    } while (rest != 0);
    return "0x" + digits;
}

} // namespace

// The panel's 64 bytes start at the row of 16 before the cursor's, but not before the page, so
// that they lie within page_bytes.
[[gnu::hot]] void show_value_panel(const EditState& state) {
    ValuePanel& panel = console().value_panel;
    const std::int64_t offset = offset_of(cursor_position(state));
    const std::int64_t page_first = offset_of(first_position(state.page));
    const std::int64_t row = offset - offset % PANEL_ROW_BYTES;
    panel.shown = true;
    panel.first_offset = std::max(row - PANEL_ROW_BYTES, page_first);
    panel.cursor = static_cast<int>(offset - panel.first_offset);
    panel.on_disk = static_cast<int>(
        std::min<std::int64_t>(PANEL_BYTES, bytes_on_disk(state, panel.first_offset)));
    const auto first = static_cast<std::size_t>(panel.first_offset - page_first);
    std::memcpy(panel.bytes.data(), state.page_bytes.data() + first, PANEL_BYTES);
}

std::vector<std::string> values_line_parts(const EditState& state, ByteOrder order) {
    const std::int64_t offset = offset_of(cursor_position(state));
    const std::string_view bytes = value_bytes(state, offset);
    std::vector<std::string> parts;
    parts.push_back(hex_offset(offset) + (order == ByteOrder::LITTLE ? " le" : " be"));
    for (const int index : LINE_VALUES) {
        const ValueType& type = VALUE_TYPES[index];
        parts.push_back(std::string(type.name) + " " + value_text(type, order, bytes));
    }
    return parts;
}

void switch_line_values(EditState& state) {
    constexpr LineShows NEXT[] = {LineShows::LITTLE_ENDIAN_VALUES, LineShows::BIG_ENDIAN_VALUES,
                                  LineShows::POSITION};
    state.line_shows = NEXT[static_cast<int>(state.line_shows)];
    state.line_until_key = true;
}
