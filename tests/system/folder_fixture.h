// A system test that runs inside a fresh temporary folder as the working directory, with the
// environment's COMSPEC given back afterwards, and a way to run a program and catch what it
// prints (within a time limit).
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/system/system_fixture.h"

extern char** environ;

class FolderTest : public SystemTest {
  protected:
    TempDir folder;
    std::filesystem::path previous = std::filesystem::current_path();
    std::optional<std::string> comspec;
    void SetUp() override {
        if (const char* value = std::getenv("COMSPEC")) {
            comspec = value;
        }
        std::filesystem::current_path(folder.path);
        SystemTest::SetUp();
    }
    void TearDown() override {
        SystemTest::TearDown();
        std::filesystem::current_path(previous);
        if (comspec) {
            setenv("COMSPEC", comspec->c_str(), 1);
        } else {
            unsetenv("COMSPEC");
        }
    }
};

// How a program ended and what it wrote to standard output and standard error.
struct ProgramRun {
    int status = -1;
    std::string output;
};

// How long a program may run; one still running then is killed (status -1), so that a program
// that would wait for ever fails its test instead of hanging it.
constexpr int PROGRAM_LIMIT_MS = 10000;

// Reads a program's output until its end or the limit; false when the limit passed first.
inline bool read_output_within_limit(int handle, std::string& output) {
    std::array<char, 4096> chunk{};
    for (int waited = 0; waited < PROGRAM_LIMIT_MS;) {
        pollfd ready = {handle, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            waited += 100;
            continue;
        }
        const ssize_t count = read(handle, chunk.data(), chunk.size());
        if (count <= 0) {
            return true;
        }
        output.append(chunk.data(), static_cast<std::size_t>(count));
    }
    return false;
}

// A program started with its output caught: its process and the read end of the pipe.
struct StartedProgram {
    pid_t child = -1;
    int output = -1;
};

// Starts a program with arguments in the working directory, standard output and error into
// one pipe.
inline StartedProgram start_program(std::vector<std::string> arguments) {
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    pid_t child = 0;
    const int started =
        posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    return {started == 0 ? child : -1, ends[0]};
}

// Reads what a started program prints until its end (or the limit, when it is killed) and
// reaps it: its exit status, or 128 + N when signal N ended it.
inline ProgramRun finish_program(const StartedProgram& started) {
    ProgramRun run;
    if (started.output < 0) {
        return run;
    }
    const bool ended = read_output_within_limit(started.output, run.output);
    close(started.output);
    if (started.child < 0) {
        return run;
    }
    if (!ended) {
        kill(started.child, SIGKILL);
    }
    int status = 0;
    if (waitpid(started.child, &status, 0) == started.child && ended) {
        if (WIFEXITED(status)) {
            run.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            run.status = 128 + WTERMSIG(status);
        }
    }
    return run;
}

// Runs a program with arguments in the working directory and waits for it.
inline ProgramRun run_program(std::vector<std::string> arguments) {
    return finish_program(start_program(std::move(arguments)));
}
