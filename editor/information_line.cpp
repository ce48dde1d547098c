// The information line: where the next typed byte goes, in parts of code page 437 text that
// the terminal shows as far as its width allows, dropping them from the last.
//
// "offset 0xHEX = DEC  page P row R col C  read-only  byte DEC = 0xHH 'G'  length LEN  NAME":
// the editor's cursor as an offset from the start of the file counted from 0 (the file
// position less one), its page, row and column, "read-only" when the file was opened only to
// look, the byte there with its glyph (none for 0, 32 and 255, which look alike) or "end of file"
// past the file's length on disk, that length ("file deleted" or "file replaced" instead once
// another program deleted the name or renamed a file over it; "(shown to 2147483647)" after it
// where the file is longer than positions reach), the file name as opened (which loses its
// beginning before it goes), and how many changes of the run are in effect ("3 changes", the
// first part to go when the line is short; none under -R). Wider than the page, the page, row
// and column (which the offset tells too) go next, so that at 120 columns a length of 10 digits
// and a name of 30 characters stay whole at any offset; there the offset, the place and the byte
// keep the columns of their widest texts on the page, so that a cursor key leaves the length and
// the name in place. After Alt-I the values at the cursor instead ("0x18 le  u16 N  u32 N  i32 N
// u64 N  f32 X  f64 X", values.h). A message of a go-to, a find or a value written comes first;
// after a failed backup copy, until the first key, the copy's outcome line and the name instead.
#include "editor/information_line.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/view_window.h"
#include "editor/edit_state.h"
#include "editor/undo.h"
#include "editor/values.h"
#include "system/channel.h"

namespace {

// The widest texts of the row and column and of the byte, whose columns those parts keep
// where the line is wider than the page.
constexpr std::string_view WIDEST_ROW_AND_COL = " row 25 col 80";
constexpr std::string_view WIDEST_BYTE_TEXT = "byte 255 = 0xFF 'x'";

// Appends a whole number in decimal.
[[gnu::hot]] void append_decimal(std::string& text, std::int64_t number) {
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Appends a whole number in upper-case hexadecimal, with leading zeros to at least `width`
// digits.
[[gnu::hot]] void append_hex(std::string& text, std::uint64_t number, std::size_t width) {
    constexpr std::string_view HEX_DIGITS = "0123456789ABCDEF";
    char digits[16];
    std::size_t length = 0;
    do {
        digits[length++] = HEX_DIGITS[number & 0xf];
        number >>= 4;
    } while (number != 0);
    text.append(width > length ? width - length : 0, '0');
    while (length > 0) {
        text += digits[--length];
    }
}

// "offset 0xHEX = DEC".
[[gnu::hot]] std::string offset_text(std::int64_t offset) {
    std::string text = "offset 0x";
    append_hex(text, static_cast<std::uint64_t>(offset), 1);
    text += " = ";
    append_decimal(text, offset);
    return text;
}

// The length of offset_text(offset), without making it.
[[gnu::hot]] int offset_text_size(std::int64_t offset) {
    int hex = 1;
    for (auto rest = static_cast<std::uint64_t>(offset); rest >= 16; rest >>= 4) {
        ++hex;
    }
    int decimal = offset < 0 ? 2 : 1;
    for (auto rest = offset < 0 ? 0 - static_cast<std::uint64_t>(offset)
                                : static_cast<std::uint64_t>(offset);
         rest >= 10; rest /= 10) {
        ++decimal;
    }
    return static_cast<int>(std::string_view("offset 0x = ").size()) + hex + decimal;
}

// What is said about the byte under the cursor at a file position.
std::string byte_text(const EditState& state, std::int64_t position) {
    if (position > state.disk_length) {
        return "end of file";
    }
    const std::int64_t index = page_byte_index(state, position);
    std::uint8_t byte = 0;
    if (index >= 0) {
        byte = static_cast<std::uint8_t>(state.page_bytes[static_cast<std::size_t>(index)]);
    }
    std::string text = "byte ";
    append_decimal(text, byte);
    text += " = 0x";
    append_hex(text, byte, 2);
    // 0, 32 and 255 all look empty: the numbers alone tell them apart.
    if (byte != 0 && byte != ' ' && byte != 0xff) {
        text += " '";
        text += static_cast<char>(byte);
        text += '\'';
    }
    return text;
}

// The file's name as the line shows it: the host path opened, or the name as given before.
const std::string& shown_name(const EditState& state) {
    return state.shown_name.empty() ? state.file_name : state.shown_name;
}

} // namespace

[[gnu::hot]] InformationParts information_parts(const EditState& state) {
    InformationParts line;
    line.parts.reserve(INFORMATION_PARTS);
    line.widths.reserve(INFORMATION_PARTS);
    if (!state.backup_failure.empty()) {
        line.parts = {"backup copy failed: " + state.backup_failure, shown_name(state)};
        line.name_part = 1;
        return line;
    }
    if (!state.line_message.empty()) {
        line.parts.push_back(state.line_message);
    }
    if (state.line_shows != LineShows::POSITION) {
        const ByteOrder order = state.line_shows == LineShows::LITTLE_ENDIAN_VALUES
                                    ? ByteOrder::LITTLE
                                    : ByteOrder::BIG;
        for (std::string& part : values_line_parts(state, order)) {
            line.parts.push_back(std::move(part));
        }
        return line;
    }
    const std::int64_t position = cursor_position(state);
    line.parts.push_back(offset_text(offset_of(position)));
    // The offset, the place and the byte as wide as their widest texts on this page.
    line.widths.resize(line.parts.size(), 0);
    line.widths.back() = offset_text_size(
        std::min<std::int64_t>(std::int64_t{state.page} * SCREEN_CELLS, LARGEST_LENGTH) - 1);
    line.wide_drop_part = static_cast<int>(line.parts.size());
    std::string& place = line.parts.emplace_back("page ");
    append_decimal(place, state.page);
    line.widths.resize(line.parts.size(), 0);
    line.widths.back() = static_cast<int>(place.size() + WIDEST_ROW_AND_COL.size());
    place += " row ";
    append_decimal(place, state.cursor_row);
    place += " col ";
    append_decimal(place, state.cursor_col);
    if (state.read_only) {
        line.parts.emplace_back("read-only");
    }
    line.parts.push_back(byte_text(state, position));
    line.widths.resize(line.parts.size(), 0);
    line.widths.back() = static_cast<int>(WIDEST_BYTE_TEXT.size());
    if (state.name_standing == NameStanding::LEADS_TO_FILE) {
        std::string& length = line.parts.emplace_back("length ");
        append_decimal(length, state.disk_length);
        if (state.disk_length > LARGEST_LENGTH) {
            length += " (shown to ";
            append_decimal(length, LARGEST_LENGTH);
            length += ')';
        }
    } else {
        line.parts.emplace_back(state.name_standing == NameStanding::DELETED ? "file deleted"
                                                                             : "file replaced");
    }
    line.name_part = static_cast<int>(line.parts.size());
    line.parts.push_back(shown_name(state));
    if (!state.read_only) {
        line.parts.push_back(change_count_text(changes_in_effect(state.changes)));
    }
    return line;
}

namespace {

// A message (but undo's and redo's, which answer no question), and a failed backup copy of a
// file that existed, are answers: a terminal of exactly 25 rows, which has no information line,
// shows them over its last row until the next key. (A copy that failed because the file was new
// lost nothing.)
[[gnu::hot]] bool is_answer(const EditState& state) {
    return (!state.line_message.empty() && !state.message_off_page) || state.line_until_key ||
           (state.backup_missed && !state.backup_failure.empty());
}

void show_editor_information_line() {
    show_information_line(edit_state());
}

} // namespace

[[gnu::hot]] void show_information_line(const EditState& state) {
    show_value_panel(state);
    const InformationParts line = information_parts(state);
    set_information_parts(line.parts, line.name_part, line.wide_drop_part, line.widths);
    if (is_answer(state)) {
        mark_information_answer();
    }
}

// The line left to be made is made from the editor's one state, later.
[[gnu::hot]] void show_information_line_where_shown(const EditState& state) {
    if (is_answer(state) || &state != &edit_state() || information_is_shown()) {
        show_information_line(state);
    } else {
        defer_information_line(show_editor_information_line);
    }
}
