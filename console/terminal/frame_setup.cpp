// The frame writer's start-up: the terminfo strings, the glyphs and the styles of the entry.
//
// Colours come from setaf/setab (ANSI order) or setf/setb (the PC's order), bright ones as bold
// where the terminal has only 8. Without colours the two markers take two modes the entry has
// (underline or else dim, reverse, standout, blink for the 0; bold or else reverse, standout,
// blink for the 255). Glyphs are ready UTF-8 bytes. All of it runs once, at start-up.
#include <algorithm>
#include <cwchar>

#include "console/cp437.h"
#include "console/terminal/frame_internal.h"
#include "console/terminal/terminal_internal.h"

namespace {

// The strings of the 16 PC foregrounds and 8 backgrounds; the terminal counts as one with
// colours when it has at least 8 and both kinds of string.
void load_colours(TerminalStrings& s) {
    const std::string setaf = terminfo_string("setaf");
    const bool ansi = !setaf.empty();
    const std::string foreground = ansi ? setaf : terminfo_string("setf");
    const std::string background = terminfo_string(ansi ? "setab" : "setb");
    const int colours = terminfo_number("colors");
    const bool bright = colours >= 16;
    for (int colour = 0; colour < 16; ++colour) {
        const int base = ansi ? ANSI_COLOURS[static_cast<std::size_t>(colour & 7)] : colour & 7;
        // Without 16 colours a bright colour is its dark one in bold (see colour_style).
        const int value = colour >= 8 && bright ? base + 8 : base;
        s.foregrounds[static_cast<std::size_t>(colour)] = parameterised(foreground, value);
        if (colour < 8) {
            s.backgrounds[static_cast<std::size_t>(colour)] = parameterised(background, base);
        }
    }
    frame_writer.bright_colours = bright;
    frame_writer.colours = colours >= 8 && !s.foregrounds[7].empty() && !s.backgrounds[0].empty();
}

// Every string the frames use, and the flags that decide how the cursor may move.
void load_strings() {
    TerminalStrings& s = frame_writer.strings;
    for (const auto& [text, name] : STRING_NAMES) {
        s.*text = terminfo_string(name);
    }
    // Where leaving the alternate screen restores a cursor saved on entering it, the one saved
    // cursor is not the presenter's to use.
    const std::string rmcup = terminfo_string("rmcup");
    if (!s.restore_cursor.empty() && rmcup.find(s.restore_cursor) != std::string::npos) {
        s.save_cursor.clear();
        s.restore_cursor.clear();
    }
    for (int mode = 0; mode < MODES; ++mode) {
        s.mode_on[mode] = terminfo_string(MODE_ON[mode]);
        s.mode_off[mode] = *MODE_OFF[mode] == '\0' ? "" : terminfo_string(MODE_OFF[mode]);
    }
    // A mode ends alone where its ending string has ECMA-48's form for that (ESC [ 2 n m:
    // rmul ESC [ 24 m); many entries end it with a reset of every mode and the colours instead
    // (ESC [ m). Where standout is reverse video, ending standout ends reverse video.
    const auto ends_alone = [](const std::string& text) {
        return text.size() == 5 && text.starts_with("\x1b[2") && text[3] >= '2' && text[3] <= '9' &&
               text[4] == 'm';
    };
    for (int mode = 0; mode < MODES; ++mode) {
        s.mode_end[mode] = ends_alone(s.mode_off[mode]) ? s.mode_off[mode] : "";
    }
    if (s.mode_on[STANDOUT] == s.mode_on[REVERSE]) {
        s.mode_end[REVERSE] = s.mode_end[STANDOUT];
    }
    s.auto_margins = terminfo_flag("am");
    s.wrap_deferred = terminfo_flag("xenl");
    s.move_in_modes = terminfo_flag("msgr");
    s.alternate_screen = !terminfo_string("smcup").empty();
    s.ansi_cup = s.cup == "\x1b[%i%p1%d;%p2%dH";
    s.ansi_cub = terminfo_string("cub") == "\x1b[%p1%dD";
    s.ansi_cuf = terminfo_string("cuf") == "\x1b[%p1%dC";
    frame_writer.back_colour_erase = terminfo_flag("bce");
    load_colours(s);
}

// The glyph of a code point below U+10000 in UTF-8.
Glyph utf8_glyph(char32_t point) {
    Glyph glyph;
    int length = 0;
    auto put = [&](unsigned value) { glyph.bytes[length++] = static_cast<char>(value); };
    if (point < 0x80) {
        put(point);
    } else if (point < 0x800) {
        put(0xc0 | (point >> 6));
        put(0x80 | (point & 0x3f));
    } else {
        put(0xe0 | (point >> 12));
        put(0x80 | ((point >> 6) & 0x3f));
        put(0x80 | (point & 0x3f));
    }
    glyph.bytes[3] = static_cast<char>(length);
    return glyph;
}

// The bytes shown for each code: its code page 437 character in UTF-8 where the locale can show
// it in one column, else its ASCII substitute.
void choose_glyphs(bool utf8) {
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        const char32_t point = cp437_glyph(byte);
        Glyph glyph = utf8_glyph(static_cast<unsigned char>(ascii_glyph(byte)));
        if (utf8 && point == U'\u00A0') {
            glyph = utf8_glyph(U' '); // the no-break space of code 255 is the blank it shows
        } else if (utf8 && wcwidth(static_cast<wchar_t>(point)) == 1) {
            glyph = utf8_glyph(point);
        }
        frame_writer.glyphs[static_cast<std::size_t>(code)] = glyph;
    }
}

// The first usable mode of `order` whose string differs from `taken`'s; -1 for none.
int first_usable_mode(const std::array<Mode, MODES>& order, int taken) {
    const TerminalStrings& s = frame_writer.strings;
    for (Mode mode : order) {
        if (is_usable(s, mode) && (taken < 0 || s.mode_on[mode] != s.mode_on[taken])) {
            return mode;
        }
    }
    return -1;
}

// The mode where the entry can use it; -1 otherwise.
int usable_mode(Mode mode) {
    return is_usable(frame_writer.strings, mode) ? mode : -1;
}

// Reverse video where the entry can, else standout.
unsigned reverse_bit() {
    return mode_bit(is_usable(frame_writer.strings, REVERSE) ? REVERSE : usable_mode(STANDOUT));
}

// The style of a PC attribute on a terminal with colours.
StyleKey colour_style(int attribute) {
    const int foreground = attribute & 0x0f;
    const int background = (attribute >> 4) & 0x07;
    unsigned modes = (attribute & 0x80) != 0 ? mode_bit(usable_mode(BLINK)) : 0u;
    if (foreground >= 8 && !frame_writer.bright_colours) {
        modes |= mode_bit(usable_mode(BOLD));
    }
    return style_key(static_cast<unsigned>(foreground) + 1, static_cast<unsigned>(background) + 1,
                     modes);
}

// The style of every attribute, and of the information line. Without colours, blue text (the
// 0 marker) and green text (the 255 marker) take two different modes where the entry has two,
// so that 0, 48 and 255 stay apart; an entry with only one shows both markers in it.
void make_styles() {
    const int zero_mode = first_usable_mode(ZERO_MARKER_MODES, -1);
    int ff_mode = first_usable_mode(FF_MARKER_MODES, zero_mode);
    ff_mode = ff_mode < 0 ? zero_mode : ff_mode;
    const int blink_mode = usable_mode(BLINK);
    for (int attribute = 0; attribute < 256; ++attribute) {
        StyleKey key = colour_style(attribute);
        if (!frame_writer.colours) {
            const int foreground = attribute & 0x0f;
            unsigned modes = (attribute & 0x80) != 0 ? mode_bit(blink_mode) : 0u;
            modes |= (attribute & 0x70) != 0 ? reverse_bit() : 0u;
            modes |= (foreground & 7) == 1 ? mode_bit(zero_mode) : 0u;
            modes |= (foreground & 7) == 2 || foreground >= 8 ? mode_bit(ff_mode) : 0u;
            key = style_key(DEFAULT_COLOUR, DEFAULT_COLOUR, modes);
        }
        frame_writer.styles[static_cast<std::size_t>(attribute)] = key;
    }
    // The information line: the normal style in reverse video, which no page cell uses.
    frame_writer.styles[INFORMATION_STYLE] =
        frame_writer.styles[NORMAL_ATTRIBUTE] | reverse_bit() << MODES_SHIFT;
}

} // namespace

void load_frame_setup(bool utf8) {
    load_strings();
    choose_glyphs(utf8);
    make_styles();
}

std::string plain_style_bytes() {
    const std::string sgr0 = terminfo_string("sgr0");
    if (!sgr0.empty()) {
        return sgr0;
    }
    std::string bytes;
    for (int mode = 0; mode < MODES; ++mode) {
        if (*MODE_OFF[mode] != '\0') {
            bytes += terminfo_string(MODE_OFF[mode]);
        }
    }
    return bytes + terminfo_string("op");
}

std::string final_clear_bytes() {
    const std::string cup = terminfo_string("cup");
    const std::string ed = terminfo_string("ed");
    const std::string el = terminfo_string("el");
    if (el.empty()) {
        return terminfo_string("clear");
    }
    if (!ed.empty()) {
        return terminfo_parameterised(cup, 1, 0) + ed + terminfo_parameterised(cup, 0, 0) + el;
    }
    std::string bytes;
    for (int row = std::clamp(terminfo_number("lines"), 1, LARGEST_CLEARED_LINES) - 1; row >= 0;
         --row) {
        bytes += terminfo_parameterised(cup, row, 0) + el;
    }
    return bytes;
}
