// The backup copy made before the file is opened: the command interpreter's COPY command
// with the file name and its backup name.
//
// The backup name is the file name up to its first "." anywhere (also in a directory part
// or at the very start) followed by ".BAK" in upper case; a name without a "." gets ".BAK"
// appended. The command text is "COPY " + name + " " + backup name, unquoted. A copy that
// fails only leaves its outcome line for the information line; only a command that cannot be
// started ends the program.
#include <string>
#include <string_view>

#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "system/command.h"

namespace {

constexpr std::string_view BACKUP_SUFFIX = ".BAK";

// The characters that the interpreter reads as redirection or pipe instead of a name.
constexpr std::string_view OPERATOR_CHARACTERS = "<>|";

} // namespace

std::string backup_name(std::string_view file_name) {
    std::string name(file_name.substr(0, file_name.find('.')));
    name += BACKUP_SUFFIX;
    return name;
}

// Runs the copy command and waits for it; a name holding an operator character runs nothing,
// so that no part of it is taken as a redirection, and the open that follows judges it.
void make_backup_copy(std::string_view file_name) {
    if (file_name.find_first_of(OPERATOR_CHARACTERS) != std::string_view::npos) {
        return;
    }
    std::string command = "COPY ";
    command += file_name;
    command += ' ';
    command += backup_name(file_name);
    const CommandOutcome outcome = run_shell_command_outcome(command);
    if (outcome.exit_status != 0) {
        edit_state().backup_failure = outcome.last_line.empty()
                                          ? "exit status " + std::to_string(outcome.exit_status)
                                          : outcome.last_line;
    }
    // The interpreter's output may have left the text cursor below the text window.
    finish_command_output();
}
