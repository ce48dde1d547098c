// The editor's operations: start-up, the editing loop, the page view, byte entry, block fill,
// decimal code entry and the backup copy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"

struct EditState;

// The program's entry point after the platform set-up: title screen, file name, backup copy,
// open, first page, editing loop. Never returns.
[[noreturn]] void start_editor(EditState& state);

// Draws the frame, looks at the file on disk, waits for a key and runs the key tests on it,
// until End. Never returns.
[[noreturn]] void editing_loop(EditState& state);

// Runs the key tests on one key (one pass of the loop); key_buffer then holds its bytes.
void dispatch_key(EditState& state, KeyString key);

// Puts the editor's cursor on (1, 1), places the visible cursor there and shows the page
// through the transfer buffer (as show_page).
void restart_page(EditState& state, std::string& transfer);

// Clears the screen and draws the current page from the file, stopping after known_length. The
// file is read through `transfer`: its length sets how many bytes the read moves, an empty one
// ends the program with "Illegal function call", and afterwards it holds the bytes read for the
// last cell drawn. The PC program's own keys pass key_buffer, whose length after each of them
// decides this as on the PC; the extension keys pass a buffer of their own, so that nothing
// they draw is ever read as a key.
void show_page(EditState& state, std::string& transfer);

// Moves the visible cursor to (row, col), prints a "0" in colour and sets colour 7 back.
void draw_marker(int row, int col, int colour);

// Draws a byte into its cell: 1 to 254 stored in attribute 7, 0 and 255 as markers.
void draw_byte(int row, int col, int code);

// Writes the one byte of key_buffer at the editor's cursor, echoes it and moves on.
void enter_byte(EditState& state);

// Fills all 2000 positions of the current page with the fill byte (0 or 255).
void fill_page(EditState& state, int fill_byte);

// Reads the digits typed after Alt-N and leaves the byte in key_buffer; out of range ends the
// program ("Overflow", "Illegal function call").
void read_decimal_code(EditState& state);

// The number a text denotes: decimal with sign, point and exponent (E or D), or &H / &O.
double decimal_value(std::string_view text);

// The information line's parts, the most wanted first, and which of them is the file name.
struct InformationParts {
    std::vector<std::string> parts;
    int name_part = -1;
};

// The information line's parts for the editor's cursor.
InformationParts information_parts(const EditState& state);

// Hands the information line for the editor's cursor to the console; with a message of a
// go-to or a find it shows where the question was, also at exactly 25 rows.
void show_information_line(const EditState& state);

// The backup name of a file name: up to its first "." then ".BAK".
std::string backup_name(std::string_view file_name);

// The copy command for a file name: "COPY name backup", a name that holds a blank in double
// quotes (the quotes count towards the interpreter's 124 characters).
std::string backup_command(std::string_view file_name);

// Has the command interpreter copy the file to its backup name (not when the name holds an
// operator or quote character of the interpreter). When the copy fails (non-zero exit status)
// its outcome line goes into EditState's backup_failure; otherwise that is left empty.
void make_backup_copy(EditState& state, std::string_view file_name);
