// The small launcher that the terminal tests run inside their tmux pane, in place of a shell:
// "quorvel_pane_launcher DIR [options] -- PROGRAM ARGUMENTS..." runs PROGRAM as a child with
// exactly the environment given and writes its records into DIR: term (the pane's TERM), pid,
// stderr (and stdout), and last status ("exit N", "signal N" or "exec-failed ERRNO").
//
// Like a login shell it passes a hangup on to the child and outlives it, so a test learns how
// the child ended after its terminal was closed; with --stay it then waits for the hangup, so
// that the pane stays as the child left it.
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

#include "tests/support/child_process.h"

namespace {

constexpr uid_t NOBODY = 65534;

struct LaunchRequest {
    std::string directory;
    long long file_size_limit = -1;
    long long open_files_limit = -1;
    bool new_session = false;
    bool job = false;
    bool as_nobody = false;
    bool pass_hangup = true;
    bool stay = false;
    bool record_output = false;
    std::vector<std::string> environment;
    std::vector<std::string> command;
};

volatile sig_atomic_t child_pid = 0;
volatile sig_atomic_t hangup_passed = 1;
volatile sig_atomic_t hung_up = 0;

void on_hangup(int) {
    hung_up = 1;
    if (child_pid > 0 && hangup_passed != 0) {
        kill(child_pid, SIGHUP);
    }
}

// Writes a small file whole under a temporary name first, so a reader never sees it half done.
void write_record(const LaunchRequest& request, const char* name, const std::string& text) {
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

// In the child: puts a record file in place of a standard descriptor.
void redirect_to_record(const LaunchRequest& request, const char* name, int target) {
    std::string path = request.directory + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) {
        dup2(fd, target);
        close(fd);
    }
}

// Tells the launcher through the close-on-exec pipe why the program could not be started.
[[noreturn]] void report_exec_failure(int pipe_fd) {
    int error = errno;
    [[maybe_unused]] ssize_t written = write(pipe_fd, &error, sizeof error);
    _exit(127);
}

// The child's side: limits, streams, user, then the program. Never returns.
[[noreturn]] void run_child(LaunchRequest& request, int pipe_fd) {
    signal(SIGHUP, SIG_DFL);
    if (request.file_size_limit >= 0) {
        rlimit limit = {static_cast<rlim_t>(request.file_size_limit),
                        static_cast<rlim_t>(request.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    redirect_to_record(request, "stderr", STDERR_FILENO);
    if (request.record_output) {
        redirect_to_record(request, "stdout", STDOUT_FILENO);
    }
    if (request.new_session) {
        setsid(); // the pane stays its standard streams, but is no controlling terminal of it
    }
    if (request.job) {
        // A job of a shell with job control: a process group of its own, in the foreground.
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        signal(SIGTTOU, SIG_DFL);
    }
    if (request.open_files_limit >= 0) {
        rlimit limit = {static_cast<rlim_t>(request.open_files_limit),
                        static_cast<rlim_t>(request.open_files_limit)};
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (request.as_nobody &&
        (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) {
        report_exec_failure(pipe_fd);
    }
    std::vector<char*> arguments = argument_pointers(request.command);
    std::vector<char*> environment = argument_pointers(request.environment);
    execve(arguments[0], arguments.data(), environment.data());
    report_exec_failure(pipe_fd);
}

// How the child ended, as its status record says it.
std::string end_text(int exec_error, bool exec_failed, int status) {
    if (exec_failed) {
        return "exec-failed " + std::to_string(exec_error);
    }
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    return "signal " + std::to_string(WTERMSIG(status));
}

// Waits for the hangup of the pane with SIGHUP at its default, unless it has come already.
void wait_for_hangup() {
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangup, nullptr);
    signal(SIGHUP, SIG_DFL);
    if (hung_up == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigsuspend(&none);
    }
}

int launch(LaunchRequest request) {
    hangup_passed = request.pass_hangup ? 1 : 0;
    struct sigaction hangup = {};
    hangup.sa_handler = on_hangup;
    sigaction(SIGHUP, &hangup, nullptr);
    const char* term = std::getenv("TERM");
    write_record(request, "term", std::string(term == nullptr ? "" : term) + "\n");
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
    child_pid = 0;
    write_record(request, "status", end_text(error, got == sizeof error, status));
    if (request.stay) {
        wait_for_hangup();
    }
    return 0;
}

// Reads the launcher's arguments: --fsize BYTES (a file-size limit), --nofile COUNT (a limit of
// open descriptors, set just before the program starts), --setsid (the program in a session
// of its own, without a controlling terminal), --job (the program in a process group of its
// own in the terminal's foreground, as a shell's job: only there does SIGTSTP stop it),
// --nobody (run as the user
// nobody), --no-hangup (keep a hangup to itself, like a plain shell script), --stay, --stdout,
// --env NAME=VALUE, and --from-pane NAME (that entry of the launcher's own environment).
LaunchRequest parse_request(int argc, char** argv) {
    LaunchRequest request;
    int index = 1;
    request.directory = index < argc ? argv[index++] : ".";
    for (; index < argc && std::strcmp(argv[index], "--") != 0; ++index) {
        std::string option = argv[index];
        bool has_value = index + 1 < argc;
        if (option == "--fsize" && has_value) {
            request.file_size_limit = std::atoll(argv[++index]);
        } else if (option == "--nofile" && has_value) {
            request.open_files_limit = std::atoll(argv[++index]);
        } else if (option == "--env" && has_value) {
            request.environment.emplace_back(argv[++index]);
        } else if (option == "--from-pane" && has_value) {
            const char* name = argv[++index];
            if (const char* value = std::getenv(name)) {
                request.environment.push_back(std::string(name) + "=" + value);
            }
        } else {
            request.as_nobody = request.as_nobody || option == "--nobody";
            request.pass_hangup = request.pass_hangup && option != "--no-hangup";
            request.stay = request.stay || option == "--stay";
            request.record_output = request.record_output || option == "--stdout";
            request.new_session = request.new_session || option == "--setsid";
            request.job = request.job || option == "--job";
        }
    }
    for (++index; index < argc; ++index) {
        request.command.emplace_back(argv[index]);
    }
    return request;
}

} // namespace

int main(int argc, char** argv) {
    return launch(parse_request(argc, argv));
}
