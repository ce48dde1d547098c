// The information line: where the next typed byte goes, in parts of code page 437 text that
// the terminal shows as far as its width allows, dropping them from the last.
//
// "offset 0xHEX = DEC  page P row R col C  read-only  byte DEC = 0xHH 'G'  length LEN  NAME":
// the editor's cursor as an offset from the start of the file counted from 0 (the file
// position less one), its page, row and column, "read-only" when the file was opened only to
// look, the byte there with its glyph or "end of file" past the file's length on disk, that
// length ("file deleted" or "file replaced" instead once another program deleted the name or
// renamed a file over it), and the file name as opened (which loses its beginning before it
// goes). A message of
// a go-to or a find comes first; after a failed backup copy, until the first key, the copy's
// outcome line and the name instead.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/view_window.h"
#include "editor/edit_state.h"
#include "editor/editor.h"

namespace {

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
    char text[32];
    std::snprintf(text, sizeof text, "byte %u = 0x%02X '", byte, byte);
    std::string result = text;
    result += static_cast<char>(byte);
    result += '\'';
    return result;
}

} // namespace

InformationParts information_parts(const EditState& state) {
    InformationParts line;
    if (!state.backup_failure.empty()) {
        line.parts = {"backup copy failed: " + state.backup_failure, state.file_name};
        line.name_part = 1;
        return line;
    }
    if (!state.line_message.empty()) {
        line.parts.push_back(state.line_message);
    }
    const std::int64_t position = page_position(state.page, state.cursor_row, state.cursor_col);
    char text[96];
    std::snprintf(text, sizeof text, "offset 0x%" PRIX64 " = %" PRId64,
                  static_cast<std::uint64_t>(position - 1), position - 1);
    line.parts.emplace_back(text);
    std::snprintf(text, sizeof text, "page %" PRId64 " row %d col %d", state.page, state.cursor_row,
                  state.cursor_col);
    line.parts.emplace_back(text);
    if (state.read_only) {
        line.parts.emplace_back("read-only");
    }
    line.parts.push_back(byte_text(state, position));
    std::snprintf(text, sizeof text, "length %" PRId64, state.disk_length);
    line.parts.emplace_back(state.name_standing.empty() ? text : "file " + state.name_standing);
    line.name_part = static_cast<int>(line.parts.size());
    line.parts.push_back(state.file_name);
    return line;
}

void show_information_line(const EditState& state) {
    const InformationParts line = information_parts(state);
    set_information_parts(line.parts, line.name_part);
    if (!state.line_message.empty()) {
        mark_information_answer();
    }
}

// The line as the console fits it, from the parts just handed to it.
std::string information_line(const EditState& state, int width) {
    show_information_line(state);
    return fitted_information_line(console(), width).text;
}
