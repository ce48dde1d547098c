// The bundled command interpreter's work: its one command, COPY, and the file copy itself.
//
// A command text is split into words at blanks outside double quotes; the first word is the
// command, compared without regard to letter case. COPY takes exactly two names, mapped to
// host paths as the editor maps them, and overwrites the target; a new target gets the
// source's permission bits. A copy that cannot complete removes what it wrote. Nothing here
// ends the program or waits on a pipe; every outcome is one line of text and an exit status.
#pragma once

#include <string>
#include <string_view>

#include "names.h"

enum class CopyOutcome {
    COPIED,
    SOURCE_NOT_FOUND,
    ONTO_ITSELF,
    SOURCE_NOT_READ,
    TARGET_NOT_CREATED,
    TARGET_NOT_WRITTEN,
    DISK_FULL,
    SOURCE_IS_PIPE, // a named pipe or a socket
    TARGET_IS_PIPE,
};

// Copies the regular file at source onto target (created with the source's permission bits,
// or overwritten), holes kept. A copy that fails after the target was opened removes it.
CopyOutcome copy_file(const std::string& source, const std::string& target);

// What one command text did: the exit status (0 on success, 1 otherwise) and the line printed.
struct CommandOutcome {
    int status = 0;
    std::string line;
};

// Carries out one command text, with names taken relative to the context.
CommandOutcome interpret_command(std::string_view text, const NameContext& context);
