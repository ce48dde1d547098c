// Parsing tmux's capture of the pane, and comparing it with the model's screen.
//
// The capture is UTF-8 text with SGR sequences; a sequence's colours hold for the cells that
// follow it, also across line ends, until the next one. Each character is one cell (the
// glyphs of code page 437 are all one cell wide). Other escape sequences are skipped.
#include "terminal_screen.h"

#include <cctype>
#include <sstream>

#include "console/cp437.h"

namespace {

constexpr int DEFAULT_COLOUR = -1;

std::string utf8(char32_t point) {
    std::string text;
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        text += static_cast<char>(0xC0 | (point >> 6));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        text += static_cast<char>(0xE0 | (point >> 12));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (point >> 18));
        text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
    return text;
}

int pc_colour(int palette) {
    if (palette == DEFAULT_COLOUR || palette == 7 || palette == 15) {
        return 7;
    }
    if (palette == 4 || palette == 12) {
        return 1;
    }
    if (palette == 2 || palette == 10) {
        return 2;
    }
    return 100 + palette;
}

// Applies the parameters of one SGR sequence to the current foreground.
void apply_sgr(const std::string& parameters, int& foreground) {
    std::vector<int> values;
    std::string value;
    std::istringstream fields(parameters);
    while (std::getline(fields, value, ';')) {
        values.push_back(value.empty() ? 0 : std::atoi(value.c_str()));
    }
    if (values.empty()) {
        values.push_back(0);
    }
    for (std::size_t index = 0; index < values.size(); ++index) {
        int v = values[index];
        if (v == 0 || v == 39) {
            foreground = DEFAULT_COLOUR;
        } else if (v >= 30 && v <= 37) {
            foreground = v - 30;
        } else if (v >= 90 && v <= 97) {
            foreground = v - 90 + 8;
        } else if ((v == 38 || v == 48) && index + 1 < values.size()) {
            bool indexed = values[index + 1] == 5;
            if (v == 38) {
                foreground = indexed && index + 2 < values.size() ? values[index + 2] : 1000;
            }
            index += indexed ? 2 : 4;
        }
    }
}

// The length of the UTF-8 character that begins with a byte.
std::size_t utf8_length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

void parse_line(const std::string& line, int& foreground, TerminalScreen& screen) {
    int cells = 0;
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] == '\x1b' && at + 1 < line.size() && line[at + 1] == '[') {
            std::size_t end = at + 2;
            while (end < line.size() && !std::isalpha(static_cast<unsigned char>(line[end]))) {
                ++end;
            }
            if (end < line.size() && line[end] == 'm') {
                apply_sgr(line.substr(at + 2, end - at - 2), foreground);
            }
            at = end + 1;
            continue;
        }
        std::size_t length = utf8_length(static_cast<unsigned char>(line[at]));
        std::string glyph = line.substr(at, length);
        at += length;
        if (cells < screen.width) {
            screen.glyphs.push_back(glyph == "\xc2\xa0" ? " " : glyph);
            screen.colours.push_back(pc_colour(foreground));
            ++cells;
        }
    }
    for (; cells < screen.width; ++cells) {
        screen.glyphs.emplace_back(" ");
        screen.colours.push_back(7);
    }
}

} // namespace

TerminalScreen parse_pane(const std::string& capture, const std::string& state) {
    TerminalScreen screen;
    int cursor_x = 0;
    int cursor_y = 0;
    int flag = 0;
    std::istringstream fields(state);
    fields >> screen.width >> screen.height >> cursor_x >> cursor_y >> flag;
    screen.cursor_col = cursor_x + 1;
    screen.cursor_row = cursor_y + 1;
    screen.cursor_visible = flag != 0;
    std::istringstream lines(capture);
    std::string line;
    int foreground = DEFAULT_COLOUR;
    for (int row = 0; row < screen.height && std::getline(lines, line); ++row) {
        parse_line(line, foreground, screen);
    }
    while (static_cast<int>(screen.glyphs.size()) < screen.width * screen.height) {
        parse_line("", foreground, screen);
    }
    return screen;
}

std::string screen_text(const TerminalScreen& screen) {
    std::string text;
    for (int index = 0; index < screen.width * screen.height; ++index) {
        text += screen.glyphs[static_cast<std::size_t>(index)];
        if (index % screen.width == screen.width - 1) {
            text += '\n';
        }
    }
    return text;
}

bool screen_shows(const TerminalScreen& screen, const std::string& text) {
    return screen_text(screen).find(text) != std::string::npos;
}

std::string glyph_text(std::uint8_t code) {
    char32_t point = cp437_glyph(code);
    return code == 0 || code == 32 || code == 255 || point == 0xA0 ? " " : utf8(point);
}

// A cell matches when glyph and colour agree; a call-site cell of a report matches any
// hexadecimal digit or the colon.
std::string terminal_difference(const TerminalScreen& screen, const EditModel& model) {
    if (screen.width != MODEL_COLS || screen.height != MODEL_ROWS) {
        return "the pane is " + std::to_string(screen.width) + " x " +
               std::to_string(screen.height) + "\n";
    }
    std::ostringstream out;
    int differences = 0;
    for (int index = 0; index < MODEL_CELLS; ++index) {
        const ModelCell& expected = model.cells[static_cast<std::size_t>(index)];
        const std::string& glyph = screen.glyphs[static_cast<std::size_t>(index)];
        int colour = screen.colours[static_cast<std::size_t>(index)];
        bool same = expected.is_call_site
                        ? glyph.size() == 1 && (std::isxdigit(glyph[0]) != 0 || glyph[0] == ':')
                        : glyph == glyph_text(expected.code) &&
                              (glyph == " " || colour == expected.attribute);
        if (!same && ++differences <= 5) {
            out << "cell (" << index / MODEL_COLS + 1 << ", " << index % MODEL_COLS + 1 << "): \""
                << glyph << "\" colour " << colour << ", model \"" << glyph_text(expected.code)
                << "\" colour " << int(expected.attribute) << "\n";
        }
    }
    bool cursor_same = screen.cursor_visible && screen.cursor_row == model.text_row &&
                       screen.cursor_col == shown_cursor_col(model);
    if (!cursor_same) {
        out << "cursor (" << screen.cursor_row << ", " << screen.cursor_col << ")"
            << (screen.cursor_visible ? "" : " hidden") << ", model (" << model.text_row << ", "
            << shown_cursor_col(model) << ")\n";
    }
    if (differences > 0 || !cursor_same) {
        out << differences << " cells differ\nscreen:\n"
            << screen_text(screen) << "model:\n"
            << model_screen_text(model);
    }
    return out.str();
}
