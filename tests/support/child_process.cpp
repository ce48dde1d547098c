// Child processes for the tests that drive the real binary: fork, redirect, execve, and wait.
//
// A child that cannot be started exits with status 127, which the tests then see as a wrong
// exit status. The detached run puts the child into its own session (setsid), so that it has
// no controlling terminal and /dev/tty cannot be opened, optionally under a file-size limit.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "tests/support/test_run.h"

extern char** environ;

namespace {

// The exit status of a waited-for child, -1 when a signal ended it.
int exit_status_of(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// In the child: puts a file in place of a standard descriptor.
void redirect(int target, const char* path, int flags) {
    int fd = open(path, flags, 0644);
    if (fd < 0) {
        _exit(127);
    }
    dup2(fd, target);
    close(fd);
}

// Reads everything from a descriptor until its end, and closes it.
std::string read_all(int fd) {
    std::string output;
    char buffer[65536];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) != 0) {
        if (count > 0) {
            output.append(buffer, static_cast<std::size_t>(count));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(fd);
    return output;
}

// Starts the detached child; returns its process id.
pid_t start_detached(DetachedRun run, const std::filesystem::path& input,
                     const std::filesystem::path& output, const std::filesystem::path& errors) {
    std::vector<char*> argv = argument_pointers(run.arguments);
    std::vector<char*> envp = argument_pointers(run.environment);
    pid_t child = fork();
    if (child == 0) {
        setsid();
        redirect(STDIN_FILENO, input.c_str(), O_RDONLY);
        redirect(STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        redirect(STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        if (chdir(run.directory.c_str()) != 0) {
            _exit(127);
        }
        if (run.file_size_limit >= 0) {
            const auto bytes = static_cast<rlim_t>(run.file_size_limit);
            const rlimit limit = {bytes, bytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return child;
}

} // namespace

std::vector<std::string> environment_with(const std::vector<std::string>& removed,
                                          const std::vector<std::string>& added) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        bool drop = false;
        for (const std::string& gone : removed) {
            drop = drop || gone == name;
        }
        for (const std::string& extra : added) {
            drop = drop || extra.substr(0, extra.find('=')) == name;
        }
        if (!drop) {
            entries.push_back(text);
        }
    }
    entries.insert(entries.end(), added.begin(), added.end());
    return entries;
}

CommandResult run_command(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment, bool quiet) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return {-1, ""};
    }
    std::vector<std::string> argument_texts = arguments;
    std::vector<std::string> environment_texts = environment;
    std::vector<char*> argv = argument_pointers(argument_texts);
    std::vector<char*> envp = argument_pointers(environment_texts);
    pid_t child = fork();
    if (child == 0) {
        redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
        if (quiet) {
            redirect(STDERR_FILENO, "/dev/null", O_WRONLY);
        }
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(pipe_fds[1]);
    std::string output = read_all(pipe_fds[0]);
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    return {exit_status_of(wait_status), output};
}

DetachedResult run_detached(const DetachedRun& run, std::chrono::milliseconds limit) {
    // The streams live beside the working directory, so that they are no files of the run.
    std::filesystem::path streams = run.directory.parent_path();
    std::filesystem::path input = streams / "stdin.bin";
    std::filesystem::path output = streams / "stdout.bin";
    std::filesystem::path errors = streams / "stderr.txt";
    write_file(input, run.input);
    pid_t child = start_detached(run, input, output, errors);
    DetachedResult result;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int wait_status = 0;
    while (waitpid(child, &wait_status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &wait_status, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.status = result.timed_out ? -1 : exit_status_of(wait_status);
    result.output = read_file(output);
    result.errors = read_file(errors);
    return result;
}

bool poll_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
