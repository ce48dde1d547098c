// quorvel-command: the command interpreter that the editor runs when COMSPEC= names none.
//
// It is started as `quorvel-command /C TEXT` and carries out that one command text: COPY
// SOURCE TARGET, or it says "Bad command or file name". It prints one line, ended by CR LF
// like the PC's interpreter, and exits 0 on success, 1 otherwise. It has no interactive mode
// and never starts another program. A signal that ends it during a copy (any that can be
// caught) removes the copy's temporary file first; the target is replaced only by a whole copy.
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "interpreter/commands.h"
#include "interpreter/copy.h"
#include "system/exit_status.h"
#include "system/names.h"

namespace {

bool is_command_switch(std::string_view word) {
    return word == "/C" || word == "/c";
}

} // namespace

int main(int argc, char** argv) {
    // A write past a file-size limit must fail with EFBIG, so that the copy can remove its
    // partial target and say so, instead of the interpreter dying half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    install_copy_signal_handlers();
    if (argc < 2 || !is_command_switch(argv[1])) {
        std::fputs("Usage: quorvel-command /C COMMAND\r\n", stderr);
        return EXIT_COMMAND_FAILED;
    }
    // The words after the switch form the command text, as one text or as several.
    std::string text;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) {
            text += ' ';
        }
        text += argv[i];
    }
    const CommandOutcome outcome = interpret_command(text, host_name_context());
    if (!outcome.line.empty()) {
        std::fputs((outcome.line + "\r\n").c_str(), stdout);
    }
    return std::fflush(stdout) == 0 ? outcome.status : EXIT_COMMAND_FAILED;
}
