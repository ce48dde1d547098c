// Describing the run: date, machine, program versions and the method in one paragraph.
//
// Versions come from the programs themselves (quorvel --version) and from the Debian package
// database for the peers; each is read by starting the program directly, without a shell.
#include "bench/about.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

// Builds the heading lines of a benchmark report: a sentence on the machine, a list of program
// versions and a paragraph on the method. describe_run walks the programs once, gathering version
// entries and clauses about how they ran, then joins these with the counts it was given. Versions
// come from child processes whose output is read through a pipe, the processor's name from /proc.
// A version or processor name that cannot be found becomes a placeholder text, so the report is
// made anyway.
extern char** environ;

namespace {

// The first line a program prints on standard output; empty when it cannot be run.
std::string first_output_line(const std::vector<std::string>& argv) {
    int pipe_fds[2];
    // Both ends close on exec, so the child keeps only the copy that adddup2 puts on descriptor 1.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& word : argv) {
        args.push_back(const_cast<char*>(word.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before the reading starts: while it is open, read would
    // wait for more instead of reporting the end.
    close(pipe_fds[1]);
    std::string output;
    char buffer[256];
    ssize_t got = 0;
    // Reads on past the first newline, so that a child with more to say is not stuck on a full
    // pipe when waitpid waits for it.
    while (spawned == 0 && (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_fds[0]);
    if (spawned == 0) {
        waitpid(pid, nullptr, 0);
    }
    // Without a newline find gives npos and substr keeps the whole text.
    return output.substr(0, output.find('\n'));
}

std::string cpu_model() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("model name", 0) == 0) {
            // The value starts two characters after the colon position: "model name : X" gives
            // "X".
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown CPU";
}

std::string program_version(const Program& program) {
    if (program.page_only) {
        return program.name + " (bench/floor)";
    }
    if (program.layout == Layout::EDITOR) {
        std::string version = first_output_line({program.path, "--version"});
        return version.empty() ? program.name + " (not built)" : version;
    }
    // No shell expands ${Version}, so dpkg-query receives it as written and fills it in.
    std::string version =
        first_output_line({"/usr/bin/dpkg-query", "-W", "-f=${Version}", program.name});
    return program.name + " " + (version.empty() ? "(version unknown)" : version);
}

std::string utc_time(std::time_t time) {
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&time));
    return text;
}

} // namespace

std::vector<std::string> describe_run(std::time_t started, const std::vector<Program>& programs,
                                      int runs, int presses, int typed, int trace_runs,
                                      int trace_keys) {
    // Zeroed first, so release is an empty string should uname fail.
    utsname system{};
    uname(&system);
    std::string versions;
    std::string window;
    std::string floor;
    for (const Program& program : programs) {
        if (program.page_only) {
            floor = ", the floor programs for measurement 1 only (in their turns, and once "
                    "more in each run key by key beside quorvel, all three pinned to one CPU)";
        }
        // The windowed run is the same editor again: it adds a clause to the method and skips the
        // version list, which would otherwise name quorvel twice.
        if (program.rows != MODEL_ROWS) {
            window = ", and quorvel once more in one of 80 x " + std::to_string(program.rows) +
                     " for measurements 1 to 3";
            continue;
        }
        versions += (versions.empty() ? "" : ", ") + program_version(program);
    }
    return {
        "Run of " + utc_time(started) + " on " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
            " cores (" + cpu_model() + "), Linux " + system.release + ".",
        "",
        "Programs: " + versions + ".",
        "",
        "Each program ran in a pseudo-terminal of 80 x 25 played by the benchmark (TERM=" +
            std::string(BENCH_TERM) +
            ", LANG=C.UTF-8, COMSPEC=/bin/true for measurements 1 to "
            "4 and 6)" +
            window + floor + ", in " + std::to_string(runs) +
            " runs, the programs taking turns within "
            "each run. Per-key figures are medians over " +
            std::to_string(presses) + " PgDn and " + std::to_string(typed) +
            " typed bytes per run; measurement 6 is the "
            "median of " +
            std::to_string(trace_runs) + " runs of " + std::to_string(trace_keys) +
            " keys each, minus the same run without the keys.",
    };
}
