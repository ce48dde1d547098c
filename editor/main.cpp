// The program: the options, the platform set-up, then the editor's start-up.
//
// Options come before the name: -h/--help and -V/--version print and exit 0, -R and +OFFSET
// are handed to the editor, an unknown one is a usage error with exit status 2, and "--" ends
// the options. All of this happens before the terminal is touched or any file is made; only
// the standard descriptors that were closed at start are opened first, on /dev/null.
#include <cstdio>
#include <cstdlib>

#include "console/terminal/terminal.h"
#include "editor/edit_state.h"
#include "editor/offset_word.h"
#include "editor/startup.h"
#include "editor/usage.h"
#include "system/channel.h"
#include "system/command.h"
#include "system/exit_status.h"
#include "system/failure.h"

namespace {

[[noreturn]] void exit_process(int status) {
    std::fflush(stdout);
    std::_Exit(status);
}

} // namespace

int main(int argc, char** argv) {
    open_closed_standard_streams();
    const StartRequest request = read_options(argc, argv);
    switch (request.action) {
    case StartAction::HELP:
        std::fputs(usage_text().c_str(), stdout);
        return EXIT_AFTER_END;
    case StartAction::VERSION:
        std::printf("quorvel %s\n", QUORVEL_VERSION);
        return EXIT_AFTER_END;
    case StartAction::USAGE_ERROR:
        std::fputs(usage_error_text(argv[request.bad_word_index]).c_str(), stderr);
        return EXIT_USAGE_ERROR;
    case StartAction::OFFSET_ERROR:
        std::fputs(offset_error_text(argv[request.bad_word_index]).c_str(), stderr);
        return EXIT_USAGE_ERROR;
    case StartAction::EDIT:
        break;
    }
    termination().exit_process = exit_process;
    install_signal_handlers();
    set_program_arguments(argc, argv, request.tail_index);
    EditState& state = edit_state();
    state.read_only = request.read_only;
    state.start_offset = request.start_offset;
    setup_channels();
    start_terminal();
    start_editor(state);
}
