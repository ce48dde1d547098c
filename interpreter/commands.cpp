// The bundled command interpreter's command text: its words, its one command COPY, and the
// line that tells each outcome.
//
// Blanks separate words outside double quotes. Both names of COPY pass the editor's name
// rules (a name they refuse is copied nowhere, with its own line) and are mapped to host paths
// as the editor maps them; any other command is "Bad command or file name".
#include "interpreter/commands.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/copy.h"
#include "system/exit_status.h"

namespace {

constexpr std::string_view OPERATORS = "<>|";

// Which name a line ends with.
enum class NameShown { NONE, SOURCE, TARGET };

// The line printed for each outcome, and the name that follows it.
struct OutcomeLine {
    CopyOutcome outcome;
    std::string_view line;
    NameShown name;
};
constexpr std::array<OutcomeLine, 13> OUTCOME_LINES = {{
    {CopyOutcome::COPIED, "        1 file(s) copied", NameShown::NONE},
    {CopyOutcome::SOURCE_NOT_FOUND, "File not found - ", NameShown::SOURCE},
    {CopyOutcome::ONTO_ITSELF, "File cannot be copied onto itself", NameShown::NONE},
    {CopyOutcome::SOURCE_NOT_READ, "Unable to read source - ", NameShown::SOURCE},
    {CopyOutcome::TARGET_NOT_CREATED, "Unable to create destination", NameShown::NONE},
    {CopyOutcome::TARGET_NOT_WRITTEN, "Unable to write destination", NameShown::NONE},
    {CopyOutcome::DISK_FULL, "Insufficient disk space", NameShown::NONE},
    {CopyOutcome::SOURCE_IS_PIPE, "Cannot copy from a pipe or socket - ", NameShown::SOURCE},
    {CopyOutcome::TARGET_IS_PIPE, "Cannot copy onto a pipe or socket - ", NameShown::TARGET},
    {CopyOutcome::SOURCE_IS_DEVICE, "Cannot copy from a device - ", NameShown::SOURCE},
    {CopyOutcome::TARGET_IS_DEVICE, "Cannot copy onto a device - ", NameShown::TARGET},
    {CopyOutcome::TARGET_IS_DIRECTORY, "Cannot copy onto a directory - ", NameShown::TARGET},
    {CopyOutcome::TARGET_IS_DANGLING_LINK, "Cannot copy through a dangling link - ",
     NameShown::TARGET},
}};

// Splits a command text into words. Blanks separate words outside double quotes; a double
// quote begins or ends a quoted run and is no part of the word, so "MY FILE.TXT" is one word
// and "" an empty one.
std::vector<std::string> command_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (c == ' ' && !quoted) {
            if (in_word) {
                words.push_back(word);
            }
            word.clear();
            in_word = false;
        } else {
            word.push_back(c);
            in_word = true;
        }
    }
    if (in_word) {
        words.push_back(word);
    }
    return words;
}

bool names_missing_drive(std::string_view name, const NameContext& context) {
    return has_drive_prefix(name) && !drive_directory(context, name[0]);
}

// The line for a name that the name rules refuse, as the editor's open would refuse it;
// empty for a name that passes.
std::string name_refusal(const std::string& name, const NameContext& context) {
    switch (check_file_name(name, context).failure) {
    case 0:
        return {};
    case ERR_PATH_NOT_FOUND: // a relative name without a working directory
        return "Path not found - " + name;
    case ERR_DEVICE_UNAVAILABLE:
        return "Invalid drive";
    default:
        return "Invalid file name - " + name;
    }
}

// The line for an outcome, with the name it shows.
std::string outcome_line(CopyOutcome outcome, const std::string& source,
                         const std::string& target) {
    for (const OutcomeLine& row : OUTCOME_LINES) {
        if (row.outcome == outcome) {
            std::string line(row.line);
            if (row.name == NameShown::SOURCE) {
                line += source;
            } else if (row.name == NameShown::TARGET) {
                line += target;
            }
            return line;
        }
    }
    return "Unable to copy";
}

// The COPY command over its two names.
CommandOutcome copy_command(const std::string& source, const std::string& target,
                            const NameContext& context) {
    if (names_missing_drive(source, context) || names_missing_drive(target, context)) {
        return {EXIT_COMMAND_FAILED, "Invalid drive"};
    }
    for (const std::string& name : {source, target}) {
        if (std::string refusal = name_refusal(name, context); !refusal.empty()) {
            return {EXIT_COMMAND_FAILED, std::move(refusal)};
        }
    }
    const CopyOutcome outcome = copy_file(host_path(source, context), host_path(target, context));
    return {outcome == CopyOutcome::COPIED ? EXIT_COMMAND_DONE : EXIT_COMMAND_FAILED,
            outcome_line(outcome, source, target)};
}

} // namespace

CommandOutcome interpret_command(std::string_view text, const NameContext& context) {
    const std::vector<std::string> words = command_words(text);
    if (words.empty()) {
        return {EXIT_COMMAND_DONE, ""};
    }
    if (text.find_first_of(OPERATORS) != std::string_view::npos) {
        return {EXIT_COMMAND_FAILED, "Redirection and pipes are not supported"};
    }
    if (!equal_ignoring_case(words[0], "COPY")) {
        return {EXIT_COMMAND_FAILED, "Bad command or file name"};
    }
    if (words.size() < 3) {
        return {EXIT_COMMAND_FAILED, "Required parameter missing"};
    }
    if (words.size() > 3) {
        return {EXIT_COMMAND_FAILED, "Too many parameters - " + words[3]};
    }
    return copy_command(words[1], words[2], context);
}
