// The reliability test program, which is also the small launcher that its terminal tests run
// inside a tmux pane.
//
// "reliability_tests --record DIR [--fsize BYTES] [--nobody] [--no-hangup] [--env NAME=VALUE]...
// -- PROGRAM ARGUMENTS..." starts PROGRAM as a child with exactly the environment given, its
// standard error in DIR/stderr, optionally with a file-size limit or as the user nobody, and
// writes DIR/pid and then DIR/status ("exit N", "signal N" or "exec-failed ERRNO"). Like a
// login shell it passes a hangup on to the child (not with --no-hangup, like a plain shell
// script) and outlives it, so a test learns how the child ended after its terminal was closed.
// Without --record it runs the tests.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uid_t NOBODY = 65534;

struct RecordRequest {
    std::string directory;
    long long file_size_limit = -1;
    bool as_nobody = false;
    bool pass_hangup = true;
    std::vector<std::string> environment;
    std::vector<std::string> command;
};

volatile sig_atomic_t child_pid = 0;
volatile sig_atomic_t hangup_passed = 1;

void pass_hangup_on(int) {
    if (child_pid > 0 && hangup_passed != 0) {
        kill(child_pid, SIGHUP);
    }
}

// Writes a small file whole under a temporary name first, so a reader never sees it half done.
void write_record(const RecordRequest& request, const char* name, const std::string& text) {
    std::string path = request.directory + "/" + name;
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return;
    }
    [[maybe_unused]] ssize_t written = write(fd, text.data(), text.size());
    close(fd);
    rename(temporary.c_str(), path.c_str());
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Tells the launcher through the close-on-exec pipe why the program could not be started.
[[noreturn]] void report_exec_failure(int pipe_fd) {
    int error = errno;
    [[maybe_unused]] ssize_t written = write(pipe_fd, &error, sizeof error);
    _exit(127);
}

// The child's side: limits, user, standard error, then the program. Never returns.
[[noreturn]] void run_child(RecordRequest& request, int pipe_fd) {
    signal(SIGHUP, SIG_DFL);
    if (request.file_size_limit >= 0) {
        rlimit limit = {static_cast<rlim_t>(request.file_size_limit),
                        static_cast<rlim_t>(request.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::string errors = request.directory + "/stderr";
    int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) {
        dup2(fd, 2);
        close(fd);
    }
    if (request.as_nobody &&
        (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) {
        report_exec_failure(pipe_fd);
    }
    std::vector<char*> arguments = pointers(request.command);
    std::vector<char*> environment = pointers(request.environment);
    execve(arguments[0], arguments.data(), environment.data());
    report_exec_failure(pipe_fd);
}

int record_run(RecordRequest request) {
    hangup_passed = request.pass_hangup ? 1 : 0;
    struct sigaction hangup = {};
    hangup.sa_handler = pass_hangup_on;
    sigaction(SIGHUP, &hangup, nullptr);
    int exec_pipe[2];
    if (request.command.empty() || pipe2(exec_pipe, O_CLOEXEC) != 0) {
        return 1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(exec_pipe[0]);
        run_child(request, exec_pipe[1]);
    }
    close(exec_pipe[1]);
    child_pid = pid;
    write_record(request, "pid", std::to_string(pid));
    int error = 0;
    ssize_t got = 0;
    while ((got = read(exec_pipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (got == sizeof error) {
        write_record(request, "status", "exec-failed " + std::to_string(error));
    } else if (WIFEXITED(status)) {
        write_record(request, "status", "exit " + std::to_string(WEXITSTATUS(status)));
    } else if (WIFSIGNALED(status)) {
        write_record(request, "status", "signal " + std::to_string(WTERMSIG(status)));
    }
    return 0;
}

// Reads the launcher's arguments (argv[1] is "--record").
RecordRequest parse_request(int argc, char** argv) {
    RecordRequest request;
    int index = 2;
    request.directory = index < argc ? argv[index++] : ".";
    for (; index < argc && std::strcmp(argv[index], "--") != 0; ++index) {
        std::string option = argv[index];
        if (option == "--fsize" && index + 1 < argc) {
            request.file_size_limit = std::atoll(argv[++index]);
        } else if (option == "--nobody") {
            request.as_nobody = true;
        } else if (option == "--no-hangup") {
            request.pass_hangup = false;
        } else if (option == "--env" && index + 1 < argc) {
            request.environment.emplace_back(argv[++index]);
        }
    }
    for (++index; index < argc; ++index) {
        request.command.emplace_back(argv[index]);
    }
    return request;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--record") == 0) {
        return record_run(parse_request(argc, argv));
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
