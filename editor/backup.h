// The backup copy: the command interpreter copies the file to its backup name before the open.
#pragma once

#include <string>
#include <string_view>

struct EditState;

// The backup name of a file name: up to its first "." then ".BAK".
std::string backup_name(std::string_view file_name);

// The copy command for a file name: "COPY name backup", a name that holds a blank in double
// quotes (the quotes count towards the interpreter's 124 characters).
std::string backup_command(std::string_view file_name);

// Has the command interpreter copy the file to its backup name (not when the name holds an
// operator or quote character of the interpreter). When the copy fails (non-zero exit status)
// its outcome line goes into EditState's backup_failure; otherwise that is left empty.
void make_backup_copy(EditState& state, std::string_view file_name);
