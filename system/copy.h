// The bundled command interpreter's work: its one command, COPY, and the file copy itself.
//
// A command text is split into words at blanks; the first word is the command, compared
// without regard to letter case. COPY takes exactly two names, mapped to host paths as the
// editor maps them, and overwrites the target. The copy keeps holes: a clone where the file
// system can share the blocks, else only the data regions are copied. Nothing here ends the
// program; every outcome is one line of text and an exit status.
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
};

// Copies the regular file at source onto target (created or overwritten), holes kept.
CopyOutcome copy_file(const std::string& source, const std::string& target);

// What one command text did: the exit status (0 on success, 1 otherwise) and the line printed.
struct CommandOutcome {
    int status = 0;
    std::string line;
};

// Carries out one command text, with names taken relative to the context.
CommandOutcome interpret_command(std::string_view text, const NameContext& context);
