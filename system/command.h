// The command tail and the command interpreter.
//
// The command tail is the program's arguments joined by single blanks, leading blanks
// skipped and letters a to z raised to upper case. A command runs through the interpreter
// named by the environment entry COMSPEC= (exact upper case), else the bundled one, started
// with posix_spawn as {path, "/C", text}: never through a shell, so no character of the text
// can start another program. What the interpreter prints is written at the text cursor and
// handed to the caller with its exit status.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t COMMAND_TEXT_LIMIT = 124;

// Keeps the program's arguments from argv[tail_index] on (the words of the command tail) and
// the path of its own binary.
void set_program_arguments(int argc, char** argv, int tail_index = 1);

// The command tail: the arguments joined by single blanks, with the skipping and upper-casing
// rules.
std::string command_tail();

// The command tail of an explicit argument list (for tests).
std::string command_tail_of(const std::vector<std::string>& arguments);

// The interpreter's path: the value of the first environment entry that begins exactly with
// "COMSPEC=", else the bundled interpreter beside the program.
std::string interpreter_path(char** environment);

// How the interpreter ended and what it printed.
struct ShellOutcome {
    int status = 0;     // its exit status; 128 + N when signal N ended it
    std::string output; // the end of what it wrote to standard output and standard error: at
                        // least as much as the screen shows
};

// Runs one command text through the interpreter (in a process group of its own), waits for it
// to end, writes the end of what it printed at the text cursor and returns its outcome (an empty
// text runs nothing: status 0). A text over 124 characters, or an interpreter that cannot be
// started, ends the program ("Illegal function call"; "Out of memory" when memory is short).
// SIGTERM, SIGHUP or SIGINT during the wait end the program as in every other wait: the
// interpreter's process group gets SIGTERM, the terminal is given back, and what still runs of
// the group when the interpreter has ended, or after a second, gets SIGKILL, whatever it does
// (stopped, ignoring SIGTERM). A fault signal sends the group SIGKILL at once.
ShellOutcome run_shell_command(std::string_view text,
                               std::source_location site = std::source_location::current());

// The last line of an interpreter's output that holds more than blanks, without its line end;
// empty when there is none.
std::string last_output_line(std::string_view output);
