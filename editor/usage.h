// The command line's options and the texts of "quorvel --help" and of a usage error.
//
// Options come before the name: -h/--help and -V/--version print and exit, -R/--read-only
// opens the file only to look, +OFFSET opens at that offset, "--" ends the options, and any
// other word there that begins with "-" (or a "+" word that is no offset) is a usage error.
// The first word that is no option, and every word after "--", begins the command tail (the
// file name).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the command line asks the program to do.
enum class StartAction { EDIT, HELP, VERSION, USAGE_ERROR, OFFSET_ERROR };

struct StartRequest {
    StartAction action = StartAction::EDIT;
    int tail_index = 1;             // the index in argv of the command tail's first word
    int bad_word_index = 0;         // the index in argv of the word a usage error is about
    bool read_only = false;         // -R: open the file only to look
    std::int64_t start_offset = -1; // +OFFSET: the offset to open at; -1 for none
};

// Reads the options from the first word of argv (argv[0] is the program's name).
StartRequest read_options(int argc, char** argv);

// The text of "quorvel --help".
std::string usage_text();

// The lines written to standard error for the unknown option WORD.
std::string usage_error_text(std::string_view word);

// The lines written to standard error for a +WORD that names no offset.
std::string offset_error_text(std::string_view word);
