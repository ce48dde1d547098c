// The command tail and the command interpreter.
//
// The command tail is the program's arguments joined by single blanks, leading blanks
// skipped and letters a to z raised to upper case. A command runs through the interpreter
// named by the environment entry COMSPEC= (exact upper case), else the bundled one, started
// with posix_spawn as {path, "/C", text}: never through a shell, so no character of the text
// can start another program. What the interpreter prints is written at the text cursor.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t COMMAND_TEXT_LIMIT = 124;

// Keeps the program's arguments (without the program name) and the path of its own binary.
void set_program_arguments(int argc, char** argv);

// The command tail: the arguments joined by single blanks, with the skipping and upper-casing
// rules.
std::string command_tail();

// The command tail of an explicit argument list (for tests).
std::string command_tail_of(const std::vector<std::string>& arguments);

// The interpreter's path: the value of the first environment entry that begins exactly with
// "COMSPEC=", else the bundled interpreter beside the program.
std::string interpreter_path(char** environment);

// How a command run through the interpreter ended.
struct CommandOutcome {
    int exit_status = 0;   // the interpreter's exit status; -1 when it did not exit by itself
    std::string last_line; // the last line it printed, without the line end
};

// Runs one command text through the interpreter and waits for it. A text over 124 characters,
// or an interpreter that cannot be started, ends the program ("Illegal function call"; "Out of
// memory" when memory is short).
void run_shell_command(std::string_view text,
                       std::source_location site = std::source_location::current());

// run_shell_command, and how the command ended.
CommandOutcome
run_shell_command_outcome(std::string_view text,
                          std::source_location site = std::source_location::current());
