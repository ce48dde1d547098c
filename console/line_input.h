// The edited input line behind a prompt.
#pragma once

#include <string>
#include <string_view>

constexpr std::size_t LINE_LIMIT = 255;

// Prints the prompt and returns the line typed and edited behind it, ended by Enter (not
// included). Ctrl-C ends the program through report_break; redirected input that runs out
// ends it with "Input past end of file".
std::string read_line(std::string_view prompt);
