// Values at the editor's cursor: what the value panel and the Alt-I line show, and what Alt-W
// writes.
//
// Alt-W's answer names bytes in file order: "#" and hex digits, or a type of value_text.h and a
// number, little-endian unless "be" follows the type's name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/value_text.h"

struct EditState;

// What an Alt-W answer asks to write: its bytes in file order, or why it names none.
struct ValueAnswer {
    std::string bytes;
    std::string error; // empty when bytes holds the value
};

// The bytes an answer names: "#" and hex digits, two a byte, blanks only between bytes; or a
// type name (u8 ... i64, f32, f64, either case), "be" right after it for big-endian ("le" for
// little, the default), blanks, and a number: decimal with a sign, "0x" hex, for floats a decimal
// with a point and an exponent. A number the type cannot hold is an error, as is an unknown type,
// anything after the number and an empty answer.
ValueAnswer read_value_answer(std::string_view answer);

// Alt-I: the information line goes from the position to the values at the cursor in
// little-endian order, then big-endian, then back; the line is shown until the next key also
// where the terminal has no room for it (exactly 25 rows).
void switch_line_values(EditState& state);

// Alt-W: asks on the information line for a value (read_value_answer) and writes it at the
// editor's cursor in one write, echoes its bytes as typed bytes are echoed and moves the cursor
// past them; an answer that names no bytes, or a value that would end past what the editor can
// show, writes nothing and is told on the line. Esc cancels.
void write_value(EditState& state);

// Hands the console the value panel's content for the editor's cursor: the bytes around it, from
// the page's bytes as the editor knows them.
void show_value_panel(const EditState& state);

// The information line's parts for the values at the editor's cursor in one byte order: the
// offset in hex with the order ("0x18 le"), then u16, u32, i32, u64, f32 and f64.
std::vector<std::string> values_line_parts(const EditState& state, ByteOrder order);
