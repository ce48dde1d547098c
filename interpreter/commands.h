// The bundled command interpreter's command text.
//
// A command text is split into words at blanks outside double quotes; the first word is the
// command, compared without regard to letter case. COPY takes exactly two names, which pass
// the editor's name rules and are mapped to host paths as the editor maps them.
#pragma once

#include <string>
#include <string_view>

#include "system/names.h"

// What one command text did: the exit status (EXIT_COMMAND_DONE or EXIT_COMMAND_FAILED) and the
// line printed.
struct CommandOutcome {
    int status = 0;
    std::string line;
};

// Carries out one command text, with names taken relative to the context.
CommandOutcome interpret_command(std::string_view text, const NameContext& context);
