// The backup copy made before the file is opened: the command interpreter's COPY command
// with the file name and its backup name.
//
// The backup name is the file name up to its first "." anywhere (also in a directory part
// or at the very start) followed by ".BAK" in upper case; a name without a "." gets ".BAK"
// appended. The command text is "COPY " + name + " " + backup name, each name in double
// quotes when it holds a blank. A failed copy leaves the interpreter's outcome line in
// EditState; only a command that cannot be started ends the program.
#include "editor/backup.h"

#include <string>
#include <string_view>

#include "console/screen.h"
#include "editor/edit_state.h"
#include "system/channel.h"
#include "system/command.h"

namespace {

constexpr std::string_view BACKUP_SUFFIX = ".BAK";

// The characters that the interpreter reads as redirection, pipe or quote instead of as part
// of a name.
constexpr std::string_view OPERATOR_CHARACTERS = "<>|\"";

// A name as one word of the command: in double quotes when it holds a blank.
std::string command_word(std::string_view name) {
    if (name.find(' ') == std::string_view::npos) {
        return std::string(name);
    }
    return '"' + std::string(name) + '"';
}

// The outcome line of a failed copy: the interpreter's last line, or its exit status when
// it printed nothing.
std::string failure_line(const ShellOutcome& outcome) {
    std::string line = last_output_line(outcome.output);
    if (line.empty()) {
        line = "Backup copy failed, exit status " + std::to_string(outcome.status);
    }
    return line;
}

} // namespace

std::string backup_name(std::string_view file_name) {
    std::string name(file_name.substr(0, file_name.find('.')));
    name += BACKUP_SUFFIX;
    return name;
}

std::string backup_command(std::string_view file_name) {
    return "COPY " + command_word(file_name) + " " + command_word(backup_name(file_name));
}

// Runs the copy command and waits for it; a name holding an operator character runs nothing,
// so that no part of it is taken as a redirection, and the open that follows judges it.
void make_backup_copy(EditState& state, std::string_view file_name) {
    state.backup_failure.clear();
    if (file_name.find_first_of(OPERATOR_CHARACTERS) != std::string_view::npos) {
        return;
    }
    const bool existed = names_existing_file(file_name);
    const ShellOutcome outcome = run_shell_command(backup_command(file_name));
    // The interpreter's output may have left the text cursor below the text window.
    finish_command_output();
    if (outcome.status != 0) {
        state.backup_failure = failure_line(outcome);
        state.backup_missed = existed;
    }
}
