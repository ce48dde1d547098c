// Parsing tmux's screen capture into cells, and reading rows of text off the cells.
//
// The capture holds one line per row; within a line, "ESC [ ... m" sequences change the style
// of the characters that follow and stay in force across lines. Parameters are separated by
// ";" and may carry sub-parameters after ":" (as in "4:3" or "38:2::r:g:b").
#include "tests/support/pane_capture.h"

#include <cassert>
#include <sstream>

#include "tests/support/cp437_oracle.h"

namespace {

// The parameters of one SGR sequence, each with its sub-parameters; an empty one counts as 0.
std::vector<std::vector<int>> sgr_parameters(const std::string& text) {
    std::vector<std::vector<int>> parameters(1, std::vector<int>(1, 0));
    for (char c : text) {
        if (c == ';') {
            parameters.emplace_back(1, 0);
        } else if (c == ':') {
            parameters.back().push_back(0);
        } else if (c >= '0' && c <= '9') {
            parameters.back().back() = parameters.back().back() * 10 + (c - '0');
        }
    }
    return parameters;
}

// Reads an extended colour (38/48/58) from its sub-parameters or from the parameters that
// follow it; index is advanced past what was used.
int extended_colour(const std::vector<std::vector<int>>& parameters, std::size_t& index) {
    std::vector<int> values = parameters[index];
    if (values.size() == 1) {
        for (std::size_t next = index + 1; next < parameters.size(); ++next) {
            values.push_back(parameters[next][0]);
        }
    }
    std::size_t used = 1;
    int colour = DEFAULT_COLOUR;
    if (values.size() >= 3 && values[1] == 5) {
        colour = values[2];
        used = 3;
    } else if (values.size() >= 5 && values[1] == 2) {
        // The colon form may hold a colour-space field before the three components.
        std::size_t first = (parameters[index].size() >= 6) ? 3 : 2;
        colour = RGB_COLOUR | (values[first] << 16) | (values[first + 1] << 8) | values[first + 2];
        used = first + 3;
    }
    if (parameters[index].size() == 1) {
        index += used - 1;
    }
    return colour;
}

// The SGR codes that switch one style flag on or off.
struct FlagCode {
    int code;
    bool CellStyle::*flag;
    bool value;
};

constexpr FlagCode FLAG_CODES[] = {
    {1, &CellStyle::bold, true},        {2, &CellStyle::dim, true},
    {3, &CellStyle::italic, true},      {5, &CellStyle::blink, true},
    {6, &CellStyle::blink, true},       {7, &CellStyle::reverse, true},
    {8, &CellStyle::hidden, true},      {9, &CellStyle::strike, true},
    {21, &CellStyle::underline, true},  {23, &CellStyle::italic, false},
    {24, &CellStyle::underline, false}, {25, &CellStyle::blink, false},
    {27, &CellStyle::reverse, false},   {28, &CellStyle::hidden, false},
    {29, &CellStyle::strike, false},
};

// Applies a colour code (30-49, 90-107) to the style; false when the code is no colour code.
bool apply_colour(const std::vector<std::vector<int>>& parameters, std::size_t& index,
                  CellStyle& style) {
    int code = parameters[index][0];
    if (code >= 30 && code <= 37) {
        style.foreground = code - 30;
    } else if (code >= 40 && code <= 47) {
        style.background = code - 40;
    } else if (code >= 90 && code <= 97) {
        style.foreground = code - 90 + 8;
    } else if (code >= 100 && code <= 107) {
        style.background = code - 100 + 8;
    } else if (code == 39 || code == 49) {
        (code == 39 ? style.foreground : style.background) = DEFAULT_COLOUR;
    } else if (code == 38 || code == 48 || code == 58) {
        // 58 is the underline colour, read only to step over its parameters.
        int colour = extended_colour(parameters, index);
        if (code != 58) {
            (code == 38 ? style.foreground : style.background) = colour;
        }
    } else {
        return false;
    }
    return true;
}

// Applies one SGR sequence to the current style.
void apply_sgr(const std::string& text, CellStyle& style) {
    std::vector<std::vector<int>> parameters = sgr_parameters(text);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        int code = parameters[i][0];
        if (code == 0) {
            style = CellStyle{};
        } else if (code == 4) {
            // "4:0" switches underlining off; "4", "4:1" to "4:5" are its kinds.
            style.underline = parameters[i].size() == 1 || parameters[i][1] != 0;
        } else if (code == 22) {
            style.bold = style.dim = false;
        } else if (!apply_colour(parameters, i, style)) {
            for (const FlagCode& flag : FLAG_CODES) {
                if (flag.code == code) {
                    style.*flag.flag = flag.value;
                }
            }
        }
    }
}

// Skips an escape sequence starting at text[i] (the ESC); returns the index after it and, for
// an SGR sequence, applies it.
std::size_t skip_escape(const std::string& text, std::size_t i, CellStyle& style) {
    if (i + 1 >= text.size()) {
        return text.size();
    }
    if (text[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E)) {
            ++end;
        }
        if (end < text.size() && text[end] == 'm') {
            apply_sgr(text.substr(i + 2, end - i - 2), style);
        }
        return end + 1;
    }
    if (text[i + 1] == ']') {
        // An operating system command (such as a hyperlink) ends with BEL or ESC backslash.
        std::size_t end = text.find_first_of("\a\x1b", i + 2);
        if (end == std::string::npos) {
            return text.size();
        }
        return text[end] == '\a' ? end + 1 : end + 2;
    }
    return i + 2;
}

} // namespace

PaneScreen parse_capture(const std::string& text, int width, int height) {
    PaneScreen screen;
    screen.width = width;
    screen.height = height;
    screen.cells.resize(static_cast<std::size_t>(width * height));
    CellStyle style;
    int row = 0;
    int col = 0;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == 0x1B) {
            i = skip_escape(text, i, style);
            continue;
        }
        if (byte == '\n') {
            ++row;
            col = 0;
            ++i;
            continue;
        }
        std::size_t length = utf8_length(byte);
        if (row < height && col < width) {
            PaneCell& cell = screen.cells[static_cast<std::size_t>(row * width + col)];
            cell.glyph = text.substr(i, length);
            cell.style = style;
        }
        ++col;
        i += length;
    }
    return screen;
}

const PaneCell& cell_at(const PaneScreen& screen, int row, int col) {
    assert(row >= 1 && row <= screen.height && col >= 1 && col <= screen.width);
    return screen.cells[static_cast<std::size_t>((row - 1) * screen.width + (col - 1))];
}

std::string row_text(const PaneScreen& screen, int row) {
    if (row < 1 || row > screen.height) {
        return "";
    }
    std::string text;
    for (int col = 1; col <= screen.width; ++col) {
        text += cell_at(screen, row, col).glyph;
    }
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string screen_text(const PaneScreen& screen) {
    std::string text;
    for (int row = 1; row <= screen.height; ++row) {
        text += "|" + row_text(screen, row) + "\n";
    }
    return text;
}

int row_of(const PaneScreen& screen, const std::string& text) {
    for (int row = 1; row <= screen.height; ++row) {
        if (row_text(screen, row).find(text) != std::string::npos) {
            return row;
        }
    }
    return 0;
}

std::string describe_style(const CellStyle& style) {
    std::ostringstream text;
    text << "fg " << style.foreground << " bg " << style.background;
    const std::pair<bool, const char*> flags[] = {
        {style.bold, "bold"},     {style.dim, "dim"},       {style.italic, "italic"},
        {style.underline, "ul"},  {style.blink, "blink"},   {style.reverse, "reverse"},
        {style.hidden, "hidden"}, {style.strike, "strike"},
    };
    for (const auto& [set, name] : flags) {
        if (set) {
            text << " " << name;
        }
    }
    return text.str();
}
