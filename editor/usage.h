// The command line's options and the texts of "quorvel --help" and of a usage error.
//
// Only the first word can be an option: -h/--help and -V/--version print and exit, "--" ends
// the options, and any other first word that begins with "-" is a usage error. Every other
// word, and every word after "--", belongs to the command tail (the file name).
#pragma once

#include <string>
#include <string_view>

// What the command line asks the program to do.
enum class StartAction { EDIT, HELP, VERSION, USAGE_ERROR };

struct StartRequest {
    StartAction action;
    int first_word; // the index in argv of the command tail's first word
};

// Reads the options from the first word of argv (argv[0] is the program's name).
StartRequest read_options(int argc, char** argv);

// The text of "quorvel --help".
std::string usage_text();

// The lines written to standard error for the unknown option WORD.
std::string usage_error_text(std::string_view word);
