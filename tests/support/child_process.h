// Starting other programs from the tests that drive the real binary: tmux commands whose
// output is wanted, and the editor itself with no terminal at all.
//
// Programs are started with fork and execve from an explicit argument list; nothing goes
// through a shell here. Environments are lists of "NAME=value" entries. Waits poll a condition
// every 20 ms until it holds or their time is up.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A null-terminated array of pointers into a list of texts, for execve; valid as long as the
// texts are. Inline, so that the pane's launcher can use it without the library.
inline std::vector<char*> argument_pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The environment of this process with some names left out and some entries added.
std::vector<std::string> environment_with(const std::vector<std::string>& removed,
                                          const std::vector<std::string>& added);

struct CommandResult {
    int status;         // the exit status, or -1 when the program did not exit normally
    std::string output; // what it wrote to standard output
};

// Runs a program (searched on PATH) and waits for it, collecting its standard output; its
// standard input is /dev/null and its standard error is passed through, or discarded when
// `quiet` is set.
CommandResult run_command(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment, bool quiet);

// One run of a program in a new session without a controlling terminal, with standard input
// read from bytes and standard output and error written to files.
struct DetachedRun {
    std::filesystem::path directory;    // the working directory
    std::vector<std::string> arguments; // the program's path first
    std::vector<std::string> environment;
    std::string input;
    long long file_size_limit = -1; // RLIMIT_FSIZE in bytes, -1 for none
};

struct DetachedResult {
    int status = -1; // the exit status; -1 when killed or timed out
    bool timed_out = false;
    std::string output;
    std::string errors;
};

// Runs it and waits at most the time given; a program still running then is killed.
DetachedResult run_detached(const DetachedRun& run, std::chrono::milliseconds limit);

// Polls a condition until it holds or the limit has passed; returns whether it held.
bool poll_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);
