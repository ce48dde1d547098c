// The line editor of the questions asked on the information line (go to, find, ...).
//
// A question stands on the information line, or on the terminal's last row where there is
// none, with the visible cursor behind the answer. Its editing is the smallest part of the
// file-name line's (line_input.h): characters are typed at the end, Backspace takes back the
// last, Enter gives the answer and Esc cancels; every key without a character is ignored.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// How long an answer may grow: room for the hex of a 64-byte digest with blanks between its
// bytes.
constexpr std::size_t LONGEST_ANSWER = 200;

// Asks `question` on the information line and returns the answer typed behind it, ended by
// Enter; nothing when Esc cancels. A character past LONGEST_ANSWER rings the bell and is
// dropped, so that what is asked for is never silently cut. The end of redirected input ends
// the program normally.
std::optional<std::string> ask_on_information_line(std::string_view question);
