// Frames for the terminal: the bytes that bring it from what it shows to what it must show.
//
// A frame is built from terminfo strings looked up once (the cursor address formatted here when
// it has the ANSI form, colours and modes per style, glyph bytes per code) into one buffer that
// goes out in one write. The writer follows the terminal's cursor (line and column from 0, the
// column one past the last while a deferred wrap is pending, -1 when not known) and its style,
// so that each frame sends only the moves and style changes it needs. Styles are the 256 PC
// attributes and INFORMATION_STYLE, the information line's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int INFORMATION_STYLE = 256;
constexpr int STYLES = 257;

// What a cell looks like on the terminal: colours (-1: the terminal's default) and modes.
struct Style {
    int foreground = -1;
    int background = -1;
    unsigned modes = 0; // bits of BOLD, BLINK, UNDERLINE, REVERSE
};

// The terminfo strings the frames are made of, padding removed; empty where the entry has none.
struct Strings {
    std::string cup, clear, sgr0, bel, civis, cnorm, cvvis, shape;
    std::string rmam, smam, cub1, save_cursor, restore_cursor;
    std::string ich1, ich, smir, rmir;       // inserting a character
    std::array<std::string, 4> modes;        // bold, blink, smul, rev by bit of the modes
    std::array<std::string, 16> foregrounds; // by PC colour
    std::array<std::string, 8> backgrounds;  // by PC colour
    bool auto_margins = false;               // am: writing the last column moves on
    bool wrap_deferred = false;              // xenl: ... only with the next character
    bool move_in_modes = false;              // msgr: moving keeps the modes intact
    bool ansi_cup = false;                   // cup is ESC [ row ; col H, formatted here
    bool ansi_cub = false;                   // cub is ESC [ n D
    bool ansi_cuf = false;                   // cuf is ESC [ n C
};

struct Glyph {
    char bytes[4] = {};
    std::uint8_t length = 0;
};

struct FrameWriter {
    Strings strings;
    bool colours = false;
    bool bright_colours = false;    // 16 colours or more: a bright colour is its own, not bold
    bool back_colour_erase = false; // bce: clearing fills with the background set
    std::array<Glyph, 256> glyphs = {};
    std::array<Style, STYLES> styles = {};
    int rows = 25; // the terminal's size
    int cols = 80;
    Style style; // the terminal's current style
    bool style_known = false;
    int at_row = -1; // the terminal's cursor
    int at_col = -1;
    std::string frame;
    // Where the frame started: the cursor and the style, for a return with sc and rc.
    int start_row = -1;
    int start_col = -1;
    Style start_style;
};

// The one frame writer of the run.
FrameWriter& frame_writer();

// Looks up the strings, glyphs and styles once the terminal's entry is current.
void start_frames(bool utf8);

// Starts a new frame from where the last one left the terminal.
void begin_frame();

// Appends bytes to the frame.
void add(std::string_view bytes);

// Changes the terminal's style to one of the STYLES.
void set_style(int style_index);

// Moves the terminal's cursor to (row, col), in the fewest bytes known here.
void move_to(int row, int col);

// Moves the cursor back to (row, col) at the end of a frame; where that is where the frame
// began and the frame is small, with sc and rc.
void return_to(int row, int col);

// Sends one cell at terminal line row, column col, never scrolling the terminal. The terminal's
// last cell, where writing would scroll it (an automatic margin without a deferred wrap), goes
// with the automatic margin switched off, else written one cell to the left and pushed into
// place by inserting the cell on its left (left_code in left_style) before it; it is left as it
// is on a terminal that can do neither.
void put_cell(int row, int col, std::uint8_t code, int style_index, std::uint8_t left_code,
              int left_style);

// Clears the terminal in the normal attribute; true when the cleared cells are then known to be
// blanks in that attribute (clearing fills with the background set, or there are no colours).
bool clear_terminal();
