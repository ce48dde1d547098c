// Frames for the terminal: the bytes that bring it from what it shows to what it must show.
//
// The writer owns everything it knows about the terminal: its size, its cursor (line and column
// from 0), its style, and a copy of the cells it shows on the drawn area, the terminal's first
// lines and columns up to DRAWN_ROWS and DRAWN_COLS. A cell put that the terminal already shows
// costs a compare and sends nothing. A frame is begun, filled with cells, scrolls and the cursor,
// and its bytes go out in one write. Styles are the 256 PC attributes and INFORMATION_STYLE, the
// information line's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"

constexpr int INFORMATION_STYLE = 256;
constexpr int STYLES = 257;
// The most lines and columns whose cells the writer keeps: the page, the information line as
// wide as its text can be, and the value panel beside or under them.
constexpr int DRAWN_ROWS = SCREEN_ROWS + 1 + PANEL_UNDER_ROWS;
constexpr int DRAWN_COLS = INFORMATION_TEXT;

struct TerminalSize {
    int rows = SCREEN_ROWS;
    int cols = SCREEN_COLS;
};

// How the terminal's cursor is to look: hidden, or shown as an underline or a block.
enum class CursorLook { HIDDEN, UNDERLINE, BLOCK };

// Looks up the strings, glyphs and styles once the terminal's entry is current, and forgets
// everything known about the terminal.
void start_frames(bool utf8);

// Takes the terminal's size; everything it shows is unknown until the next clear.
void set_terminal_size(TerminalSize size);

TerminalSize terminal_size();

// Forgets the terminal's style and its cursor's look: others have set them (the terminal was
// given back while the program was stopped).
void forget_terminal_state();

// Starts a new frame from where the last one left the terminal.
void begin_frame();

// Clears the terminal in the normal attribute. Only the first clear is the entry's own, whose
// terminals may keep what it clears in their scrollback (what was shown before the program,
// where the terminal has no alternate screen or ignores it); later ones clear in place.
void clear_terminal();

// Sends one cell at terminal line row, column col (inside the drawn area) unless the terminal
// shows it already. The terminal's last cell is never written so that the terminal scrolls.
void put_cell(int row, int col, std::uint8_t code, int style_index);

// put_cell for each code of a text, in one style, into consecutive cells of line row from col on
// (inside the drawn area).
void put_text_cells(int row, int col, std::string_view codes, int style_index);

// Whether the terminal's last cell can be written: it does not scroll the terminal, or the
// automatic margin can be switched off, or a character inserted before it pushes it into place.
bool can_draw_last_cell();

// Sends one cell of the host's text (a file name) at (row, col) like put_cell: a character of
// the locale one column wide, its bytes as the locale encodes them. The last cell of a line
// whose last cell would scroll the terminal gets "?" instead, and so does the one before it
// where the last can be drawn, which may write that one again.
void put_host_cell(int row, int col, std::string_view bytes, char32_t character, int style_index);

// Sends the cells of line row from column 0 on that the terminal does not show yet; the styles
// are the cells' attributes.
void put_cells(int row, const ScreenCell* cells, int count);

// Sends text at (row, col) in the normal style, outside the cells kept (the size notice).
void put_text(int row, int col, std::string_view text);

// Scrolls lines top to bottom (within the drawn area) up by `lines` (down when negative), so
// that what they show moves with them and only the lines that come in need sending. False,
// with nothing sent, when the terminal cannot scroll those lines alone.
bool scroll_lines(int top, int bottom, int lines);

// Ends the frame with the terminal's cursor at (row, col) in that look. A hidden cursor is
// parked there on a terminal that cannot hide it (row -1: left where it is).
void put_cursor(int row, int col, CursorLook look);

// Rings the terminal's bell.
void ring_bell();

// The bytes of the frame so far.
std::string_view frame_bytes();

// The bytes that leave the terminal's style plain: sgr0, or where the entry has none, the
// ending strings of the modes the frames use. For the entry current now.
std::string plain_style_bytes();

// The bytes that clear the screen at the end without pushing the page into the terminal's
// scrollback, also where it ignores the alternate screen: a clear in place, or the entry's own
// clear where it cannot clear a line.
std::string final_clear_bytes();
