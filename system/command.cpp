// The command tail and the command interpreter.
//
// The tail is built from the program's arguments joined by single blanks. A command runs
// through the interpreter (COMSPEC= or the bundled quorvel-command) started with posix_spawn
// as {path, "/C", text}: no shell ever sees the text. The interpreter reads nothing (its
// standard input is /dev/null); what it writes to standard output and standard error is
// gathered from one pipe and, once it has ended, written where the console writes reports.
#include "command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>

#include "failure.h"

extern char** environ;

namespace {

constexpr std::string_view COMSPEC_PREFIX = "COMSPEC=";
constexpr std::string_view BUNDLED_INTERPRETER = "quorvel-command";

// The program's arguments after its name, and the path of its binary.
struct ProgramArguments {
    std::vector<std::string> words;
    std::filesystem::path binary;
};

ProgramArguments& program_arguments() {
    static ProgramArguments arguments;
    return arguments;
}

// The running binary, from /proc/self/exe; empty when that cannot be read.
std::filesystem::path running_binary() {
    std::error_code error;
    std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : binary;
}

// The folder of the program's binary: as found at start, else as found now.
std::filesystem::path binary_directory() {
    const std::filesystem::path& kept = program_arguments().binary;
    return (kept.empty() ? running_binary() : kept).parent_path();
}

// The start-up objects of posix_spawn, given back when the call is done.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Standard input from /dev/null, standard output and error into the pipe, and every signal
// unblocked with its default action, so that the interpreter starts in the normal state.
int prepare_spawn(SpawnSetup& setup, int pipe_input) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    const std::array<int, 6> results = {
        posix_spawnattr_setsigmask(&setup.attributes, &none),
        posix_spawnattr_setsigdefault(&setup.attributes, &all),
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF),
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0),
        posix_spawn_file_actions_adddup2(&setup.actions, pipe_input, STDOUT_FILENO),
        posix_spawn_file_actions_adddup2(&setup.actions, pipe_input, STDERR_FILENO),
    };
    for (const int result : results) {
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

// Reads the pipe until every writer has closed it.
std::string read_all(int handle) {
    std::string output;
    std::array<char, 4096> chunk{};
    for (;;) {
        const ssize_t count = read(handle, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return output;
        }
        output.append(chunk.data(), static_cast<std::size_t>(count));
    }
}

// The child's exit status; -1 when it did not exit by itself.
int wait_for(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The last line of a text that holds more than line ends, without its line end.
std::string last_line_of(std::string_view output) {
    const std::size_t end = output.find_last_not_of("\r\n");
    if (end == std::string_view::npos) {
        return {};
    }
    const std::size_t start = output.find_last_of("\r\n", end);
    const std::size_t first = start == std::string_view::npos ? 0 : start + 1;
    return std::string(output.substr(first, end + 1 - first));
}

// The failure for an interpreter that could not be started.
[[noreturn]] void fail_start(int error_number, const std::source_location& site) {
    raise_failure(error_number == ENOMEM ? ERR_OUT_OF_MEMORY : ERR_ILLEGAL_FUNCTION_CALL, site);
}

} // namespace

// The binary is taken from /proc/self/exe, or from the name it was started by when that
// names a path.
void set_program_arguments(int argc, char** argv) {
    ProgramArguments& arguments = program_arguments();
    arguments.words.assign(argv + std::min(argc, 1), argv + argc);
    arguments.binary = running_binary();
    if (arguments.binary.empty() && argc > 0 &&
        std::string_view(argv[0]).find('/') != std::string_view::npos) {
        std::error_code error;
        arguments.binary = std::filesystem::absolute(argv[0], error);
    }
}

std::string command_tail() {
    return command_tail_of(program_arguments().words);
}

// Leading blanks skipped, the copy ends at a carriage return or a zero byte, a to z raised.
std::string command_tail_of(const std::vector<std::string>& arguments) {
    std::string joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            joined += ' ';
        }
        joined += arguments[i];
    }
    std::size_t at = joined.find_first_not_of(' ');
    std::string tail;
    for (; at < joined.size() && joined[at] != '\r' && joined[at] != '\0'; ++at) {
        const char c = joined[at];
        tail.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return tail;
}

// The first entry that begins exactly with "COMSPEC=", else quorvel-command beside the
// binary or in its libexec folder (the first that exists; the first place when neither does,
// so that starting it fails).
std::string interpreter_path(char** environment) {
    for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        if (text.starts_with(COMSPEC_PREFIX)) {
            return std::string(text.substr(COMSPEC_PREFIX.size()));
        }
    }
    const std::filesystem::path directory = binary_directory();
    if (directory.empty()) {
        return {}; // nowhere to look: never a program of the working directory
    }
    const std::array<std::filesystem::path, 2> places = {
        directory / BUNDLED_INTERPRETER,
        directory / QUORVEL_LIBEXEC_RELATIVE / BUNDLED_INTERPRETER,
    };
    for (const std::filesystem::path& place : places) {
        struct stat status {};
        if (stat(place.c_str(), &status) == 0) {
            return place.string();
        }
    }
    return places[0].string();
}

void run_shell_command(std::string_view text, std::source_location site) {
    run_shell_command_outcome(text, site);
}

// Starts the interpreter on the text, waits for it and writes what it printed; it fails
// only when the text is too long or the interpreter cannot be started.
CommandOutcome run_shell_command_outcome(std::string_view text, std::source_location site) {
    if (text.empty()) {
        return {};
    }
    if (text.size() > COMMAND_TEXT_LIMIT) {
        raise_failure(ERR_ILLEGAL_FUNCTION_CALL, site);
    }
    std::string path = interpreter_path(environ);
    std::string switch_word = "/C";
    std::string command(text);
    std::array<char*, 4> arguments = {path.data(), switch_word.data(), command.data(), nullptr};
    std::array<int, 2> pipe_ends{};
    if (pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
        fail_start(errno, site);
    }
    SpawnSetup setup;
    pid_t child = 0;
    int result = prepare_spawn(setup, pipe_ends[1]);
    if (result == 0) {
        result = posix_spawn(&child, path.c_str(), &setup.actions, &setup.attributes,
                             arguments.data(), environ);
    }
    close(pipe_ends[1]);
    if (result != 0) {
        close(pipe_ends[0]);
        fail_start(result, site);
    }
    const std::string output = read_all(pipe_ends[0]);
    close(pipe_ends[0]);
    const int status = wait_for(child);
    if (!output.empty()) {
        write_console_text(output);
    }
    return {status, last_line_of(output)};
}
