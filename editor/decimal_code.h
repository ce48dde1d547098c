// Decimal code entry: the characters typed after Alt-N become one byte.
#pragma once

#include <string_view>

struct EditState;

// Reads the digits typed after Alt-N and leaves the byte in key_buffer; out of range ends the
// program ("Overflow", "Illegal function call").
void read_decimal_code(EditState& state);

// The number a text denotes: decimal with sign, point and exponent (E or D), or &H / &O.
double decimal_value(std::string_view text);
