// A system test that runs inside a fresh temporary folder as the working directory, with the
// environment's COMSPEC given back afterwards, and a way to run a program and catch what it
// prints.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "system_fixture.h"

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

// Runs a program with arguments in the working directory and waits for it.
inline ProgramRun run_program(std::vector<std::string> arguments) {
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
    ProgramRun run;
    std::array<char, 4096> chunk{};
    for (ssize_t count = 0; (count = read(ends[0], chunk.data(), chunk.size())) > 0;) {
        run.output.append(chunk.data(), static_cast<std::size_t>(count));
    }
    close(ends[0]);
    int status = 0;
    if (started == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    return run;
}
