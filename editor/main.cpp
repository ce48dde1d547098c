// The program: the platform set-up, then the editor's start-up.
//
// "--help" and "--version" as the only argument print and exit 0; a file of such a name is
// reachable as ./--help.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/terminal/terminal.h"
#include "editor/editor.h"
#include "editor/usage.h"
#include "system/channel.h"
#include "system/command.h"
#include "system/failure.h"

namespace {

[[noreturn]] void exit_process(int status) {
    std::fflush(stdout);
    std::_Exit(status);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quorvel %s\n", QUORVEL_VERSION);
        return 0;
    }
    termination().exit_process = exit_process;
    install_signal_handlers();
    set_program_arguments(argc, argv);
    setup_channels();
    start_terminal();
    start_editor();
}
