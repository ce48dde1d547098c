// The information line: what a terminal with room under the page shows about the editor's
// cursor, in code page 437 text of at most 80 characters.
//
// "NAME  page P  offset 0xHEX = DEC  byte DEC = 0xHH 'G'  length LEN": the file name as
// opened, the page, the editor's cursor as an offset from the start of the file counted from
// 0 (the file position less one), the byte there with its glyph, or "end of file" past the
// file's length on disk, and that length. After a failed backup copy, until the first key, the
// copy's outcome line instead. A name too long for the line loses its beginning; a rest of the
// line too long for it loses its end, short of the name's last NAME_KEPT characters.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/editor.h"

namespace {

constexpr std::size_t LINE_LENGTH = SCREEN_COLS;
constexpr std::string_view CUT_MARK = "...";
// The columns that the name keeps however long the rest of the line is: an 8.3 name's.
constexpr std::size_t NAME_KEPT = 12;

// The name, its beginning cut off where the rest of the line needs the room.
std::string fitted_name(const std::string& name, std::size_t room) {
    if (name.size() <= room) {
        return name;
    }
    if (room <= CUT_MARK.size()) {
        return std::string(CUT_MARK.substr(0, room));
    }
    return std::string(CUT_MARK) + name.substr(name.size() - (room - CUT_MARK.size()));
}

// What is said about the byte under the cursor at a file position.
std::string byte_text(const EditState& state, std::int64_t position) {
    if (position > state.disk_length) {
        return "end of file";
    }
    const std::int64_t index = position - page_position(state.page, 1, 1);
    std::uint8_t byte = 0;
    if (index >= 0 && index < static_cast<std::int64_t>(state.page_bytes.size())) {
        byte = static_cast<std::uint8_t>(state.page_bytes[static_cast<std::size_t>(index)]);
    }
    char text[32];
    std::snprintf(text, sizeof text, "byte %u = 0x%02X '", byte, byte);
    std::string result = text;
    result += static_cast<char>(byte);
    result += '\'';
    return result;
}

} // namespace

std::string information_line(const EditState& state, std::size_t* name_length) {
    std::string rest;
    if (!state.backup_failure.empty()) {
        rest = "  backup copy failed: " + state.backup_failure;
    } else {
        const std::int64_t position = page_position(state.page, state.cursor_row, state.cursor_col);
        char text[96];
        std::snprintf(text, sizeof text, "  page %" PRId64 "  offset 0x%" PRIX64 " = %" PRId64 "  ",
                      state.page, static_cast<std::uint64_t>(position - 1), position - 1);
        rest = text;
        rest += byte_text(state, position);
        std::snprintf(text, sizeof text, "  length %" PRId64, state.disk_length);
        rest += text;
    }
    rest = rest.substr(0, LINE_LENGTH - std::min(state.file_name.size(), NAME_KEPT));
    const std::string name = fitted_name(state.file_name, LINE_LENGTH - rest.size());
    if (name_length != nullptr) {
        *name_length = name.size();
    }
    return name + rest;
}
