// The information line: where the next typed byte goes, in parts that the terminal shows as
// far as its width allows.
#pragma once

#include <string>
#include <vector>

struct EditState;

// The information line's parts, the most wanted first, which of them is the file name, which
// goes before the name and the length where the line is wider than the page, and the columns
// each takes at least there (0: its own).
struct InformationParts {
    std::vector<std::string> parts;
    int name_part = -1;
    int wide_drop_part = -1;
    std::vector<int> widths;
};

// The information line's parts for the editor's cursor.
InformationParts information_parts(const EditState& state);

// Hands the information line for the editor's cursor to the console; with a message of a
// go-to or a find it shows where the question was, also at exactly 25 rows.
void show_information_line(const EditState& state);

// show_information_line where the terminal shows the line or the value panel, or the line
// answers a question; elsewhere (exactly 25 rows, no room beside the page) neither is made
// until a resize makes room for one of them.
void show_information_line_where_shown(const EditState& state);
