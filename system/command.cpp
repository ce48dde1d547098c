// The command tail and the command interpreter.
//
// The tail is built from the program's arguments joined by single blanks. A command runs
// through the interpreter (COMSPEC= or the bundled quorvel-command) started with posix_spawn
// as {path, "/C", text}: no shell ever sees the text. The interpreter reads nothing (its
// standard input is /dev/null); what it writes to standard output and standard error is
// gathered from one pipe, only its end kept, and once it has ended written where the console
// writes reports. The wait watches the pipe, the interpreter's end and the signal wake-up in
// one poll. The interpreter runs in a process group of its own, which a termination signal
// during the wait ends whole.
#include "system/command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "system/failure.h"
#include "system/names.h"
#include "system/text.h"

extern char** environ;

namespace {

constexpr std::string_view COMSPEC_PREFIX = "COMSPEC=";
constexpr std::string_view BUNDLED_INTERPRETER = "quorvel-command";

// How long an interpreter has to end after SIGTERM before it is killed.
constexpr int INTERPRETER_GRACE_MS = 1000;
constexpr int GRACE_STEP_MS = 10;
// How often the wait looks whether the interpreter has ended, where the kernel gives no
// descriptor for its end.
constexpr int NO_DESCRIPTOR_STEP_MS = 20;
// How often it looks whether the interpreter was stopped, which no descriptor tells.
constexpr int STOP_CHECK_MS = 200;
// How much of the interpreter's output is kept: more than the screen's 25 rows of 80
// characters and their line ends.
constexpr std::size_t OUTPUT_KEPT = 4096;
constexpr std::uint64_t SCREEN_WIDTH = 80;
// The exit status of an interpreter whose end was seen but whose status was lost.
constexpr int LOST_STATUS = 255;
constexpr std::size_t OUTPUT_CHUNK = 4096;

// The program's arguments after its name, and the path of its binary.
struct ProgramArguments {
    std::vector<std::string> words;
    std::string binary; // absolute; empty when unknown
};

ProgramArguments& program_arguments() {
    static ProgramArguments arguments;
    return arguments;
}

// The running binary, from /proc/self/exe; empty when that cannot be read.
std::string running_binary() {
    std::string binary(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", binary.data(), binary.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < binary.size()) {
            binary.resize(static_cast<std::size_t>(length));
            return binary;
        }
        binary.resize(binary.size() * 2); // it may have been cut short
    }
}

// The folder of an absolute path: everything before its last name, the root for a name in the
// root; empty for an empty path.
std::string parent_directory(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return std::string(path.substr(0, std::max<std::size_t>(slash, 1)));
}

// The folder of the program's binary: as found at start, else as found now.
std::string binary_directory() {
    const std::string& kept = program_arguments().binary;
    return parent_directory(kept.empty() ? running_binary() : kept);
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

// Standard input from /dev/null, standard output and error into the pipe, every signal
// unblocked with its default action, so that the interpreter starts in the normal state, and a
// process group of its own, which can be ended whole with what it started.
int prepare_spawn(SpawnSetup& setup, int pipe_input) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    const std::array<int, 7> results = {
        posix_spawnattr_setsigmask(&setup.attributes, &none),
        posix_spawnattr_setsigdefault(&setup.attributes, &all),
        posix_spawnattr_setpgroup(&setup.attributes, 0),
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                        POSIX_SPAWN_SETPGROUP),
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

// One run of the interpreter while the program waits for it.
struct InterpreterRun {
    pid_t child = 0; // also the number of its process group
    int output = -1; // the read end of its output pipe; -1 once at its end
    int ended = -1;  // a descriptor that becomes readable when it has ended; -1 without one
    bool exited = false;
    int wait_status = 0;
    std::string text;          // the end of what it printed, 2 x OUTPUT_KEPT bytes at most
    std::uint64_t dropped = 0; // how many bytes of it were read and dropped before text
    // Where the line that text begins in began, counted from the output's first byte.
    std::uint64_t first_line_start = 0;
};

// Whether the interpreter has ended, leaving it unreaped: while it is a zombie its number
// (and so its process group's) cannot be taken by another process. One that cannot be waited
// for any more (the kernel reaped it) has ended too.
bool has_ended(const InterpreterRun& run) {
    if (run.exited) {
        return true;
    }
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(run.child), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return errno != EINTR;
    }
    return info.si_pid == run.child;
}

// Whether the interpreter was stopped for the terminal (it read or wrote the terminal from its
// background process group, or stopped itself as if Ctrl-Z had been typed): nothing would ever
// continue it while the editor waits, so such a run is ended as a failed one. A stop by
// SIGSTOP is someone's deliberate act and is waited out.
bool is_stopped_for_terminal(const InterpreterRun& run) {
    siginfo_t info{};
    if (run.exited ||
        waitid(P_PID, static_cast<id_t>(run.child), &info, WSTOPPED | WNOHANG | WNOWAIT) != 0) {
        return false;
    }
    return info.si_pid == run.child && info.si_code == CLD_STOPPED &&
           (info.si_status == SIGTTIN || info.si_status == SIGTTOU || info.si_status == SIGTSTP);
}

// Waits until output comes or the interpreter may have ended, at most timeout_ms (-1: without
// limit); also wakes for a noted signal when `wakeup` is set. Without a descriptor for its end
// the wait is cut into short steps, so that its end is seen even while a process it left
// behind keeps the pipe open; with one into longer steps, so that a stop is seen too.
void wait_for_news(const InterpreterRun& run, int timeout_ms, bool wakeup) {
    const int step = run.ended < 0 ? NO_DESCRIPTOR_STEP_MS : STOP_CHECK_MS;
    if (timeout_ms < 0 || timeout_ms > step) {
        timeout_ms = step;
    }
    std::array<pollfd, 3> watched = {{
        {run.output, POLLIN, 0},
        {run.ended, POLLIN, 0},
        {wakeup ? signal_wakeup_fd() : -1, POLLIN, 0},
    }};
    poll(watched.data(), watched.size(), timeout_ms);
}

// Keeps the end of the output only: what fits on the screen (the screen's rows at full width
// with their line ends) and a little more, the rest read and dropped. The kept text begins at
// the start of a line, or where a row of its line begins, so that it is written on the
// screen's rows as the whole output would be.
void keep_output_end(InterpreterRun& run) {
    if (run.text.size() <= 2 * OUTPUT_KEPT) {
        return;
    }
    std::size_t cut = run.text.size() - OUTPUT_KEPT;
    const std::size_t line_break = run.text.find('\n', cut);
    if (line_break != std::string::npos && line_break < cut + OUTPUT_KEPT / 2) {
        cut = line_break + 1;
        run.first_line_start = run.dropped + cut;
    } else {
        const std::size_t before = run.text.rfind('\n', cut - 1);
        if (before != std::string::npos) {
            run.first_line_start = run.dropped + before + 1;
        }
        const std::uint64_t into_line = run.dropped + cut - run.first_line_start;
        cut += static_cast<std::size_t>((SCREEN_WIDTH - into_line % SCREEN_WIDTH) % SCREEN_WIDTH);
    }
    run.text.erase(0, cut);
    run.dropped += cut;
}

// Reads what the pipe holds (at most `limit` bytes); at its end (every writer has closed it)
// the pipe is closed.
void read_output(InterpreterRun& run, std::size_t limit = OUTPUT_CHUNK) {
    std::array<char, OUTPUT_CHUNK> chunk{};
    const ssize_t count = read(run.output, chunk.data(), std::min(limit, chunk.size()));
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count <= 0) {
        close(run.output);
        run.output = -1;
        return;
    }
    run.text.append(chunk.data(), static_cast<std::size_t>(count));
    keep_output_end(run);
}

// Once the interpreter has ended all it wrote is in the pipe: that much is read, and a process
// it left behind, still holding the pipe open and perhaps still writing, is not waited for.
void read_rest(InterpreterRun& run) {
    int queued = 0;
    if (run.output >= 0 && ioctl(run.output, FIONREAD, &queued) == 0) {
        for (auto left = static_cast<std::size_t>(std::max(queued, 0));
             left > 0 && run.output >= 0;) {
            const std::size_t before = run.dropped + run.text.size();
            read_output(run, left);
            const std::size_t got = run.dropped + run.text.size() - before;
            if (got == 0) {
                break;
            }
            left -= std::min(left, got);
        }
    }
    if (run.output >= 0) {
        close(run.output);
        run.output = -1;
    }
}

// The run the program waits for, while it waits: what the end of the program must end.
InterpreterRun* waited_run = nullptr;

// At the end of the program, once the terminal was given back: what is still running of the
// interpreter's process group (it and what it started) when the interpreter has ended, or when
// the grace time is up, gets SIGKILL, whatever it does meanwhile (stopped, ignoring SIGTERM).
// Its output is read without waiting and dropped, so that a full pipe cannot hold it up.
void end_waited_interpreter() {
    InterpreterRun& run = *std::exchange(waited_run, nullptr);
    for (int waited = 0; !has_ended(run) && waited < INTERPRETER_GRACE_MS;
         waited += GRACE_STEP_MS) {
        wait_for_news(run, GRACE_STEP_MS, false);
        if (run.output >= 0) {
            read_output(run);
        }
    }
    set_started_group(0);
    kill(-run.child, SIGKILL);
    while (waitpid(run.child, &run.wait_status, 0) < 0 && errno == EINTR) {
    }
}

// After a termination signal: the interpreter's process group gets SIGTERM, and SIGCONT so that
// a stopped one can act on it (the bundled one removes its unfinished copy), and the program
// ends as the signal asks; its end gives the terminal back first and then ends the interpreter.
void act_on_signal(const InterpreterRun& run) {
    if (const int signal_number = pending_signal(); signal_number != 0) {
        kill(-run.child, SIGTERM);
        kill(-run.child, SIGCONT);
        terminate_by_signal(signal_number);
    }
}

// Reaps the interpreter once its end was seen. When its status cannot be had (the kernel
// reaped it already), the run counts as failed: a copy that may not have worked must not pass
// for one that did.
void reap(InterpreterRun& run) {
    termination().end_started_programs = nullptr;
    waited_run = nullptr;
    set_started_group(0);
    while (waitpid(run.child, &run.wait_status, 0) < 0) {
        if (errno != EINTR) {
            run.wait_status = W_EXITCODE(LOST_STATUS, 0);
            break;
        }
        act_on_signal(run);
    }
    run.exited = true;
}

// Gathers the output until the interpreter itself has ended, then what it left in the pipe. An
// end of the program meanwhile ends the interpreter too.
void wait_for_interpreter(InterpreterRun& run) {
    waited_run = &run;
    termination().end_started_programs = end_waited_interpreter;
    for (;;) {
        act_on_signal(run);
        if (has_ended(run)) {
            reap(run);
            break;
        }
        if (is_stopped_for_terminal(run)) {
            kill(-run.child, SIGKILL);
        }
        wait_for_news(run, -1, true);
        act_on_signal(run);
        pollfd ready = {run.output, POLLIN, 0};
        if (run.output >= 0 && poll(&ready, 1, 0) > 0) {
            read_output(run);
        }
    }
    read_rest(run);
    if (run.ended >= 0) {
        close(run.ended);
    }
}

// A descriptor that becomes readable when the process has ended (a pidfd), -1 where the
// kernel has none. Called through syscall: the C library's header lacks C linkage here.
int process_descriptor(pid_t child) {
    return static_cast<int>(syscall(SYS_pidfd_open, child, 0));
}

// The exit status as a shell gives it: 128 + N after signal N.
int exit_status(int wait_status) {
    return WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
}

// The failure for an interpreter that could not be started: no memory, no descriptor left for
// its pipe or its standard input, or any other reason.
[[noreturn]] void fail_start(int error_number, const std::source_location& site) {
    if (error_number == ENOMEM) {
        raise_failure(ERR_OUT_OF_MEMORY, site);
    }
    if (error_number == EMFILE || error_number == ENFILE) {
        raise_failure(ERR_TOO_MANY_FILES, site);
    }
    raise_failure(ERR_ILLEGAL_FUNCTION_CALL, site);
}

} // namespace

// The binary is taken from /proc/self/exe, or from the name it was started by when that
// names a path.
void set_program_arguments(int argc, char** argv, int tail_index) {
    ProgramArguments& arguments = program_arguments();
    arguments.words.assign(argv + std::clamp(tail_index, 0, argc), argv + argc);
    arguments.binary = running_binary();
    if (arguments.binary.empty() && argc > 0 &&
        std::string_view(argv[0]).find('/') != std::string_view::npos) {
        const std::string_view started_as = argv[0];
        if (started_as.starts_with('/')) {
            arguments.binary = started_as;
        } else if (const std::optional<std::string> directory = working_directory()) {
            arguments.binary = joined_host_path(*directory, started_as);
        }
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
        tail.push_back(upper_case_letter(joined[at]));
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
    const std::string directory = binary_directory();
    if (directory.empty()) {
        return {}; // nowhere to look: never a program of the working directory
    }
    const std::array<std::string, 2> places = {
        joined_host_path(directory, BUNDLED_INTERPRETER),
        joined_host_path(joined_host_path(directory, QUORVEL_LIBEXEC_RELATIVE),
                         BUNDLED_INTERPRETER),
    };
    for (const std::string& place : places) {
        struct stat status {};
        if (stat(place.c_str(), &status) == 0) {
            return place;
        }
    }
    return places[0];
}

// Starts the interpreter on the text, waits for it and writes what it printed; it fails
// only when the text is too long or the interpreter cannot be started.
ShellOutcome run_shell_command(std::string_view text, std::source_location site) {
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
    InterpreterRun run;
    int result = prepare_spawn(setup, pipe_ends[1]);
    if (result == 0) {
        // Signals wait until the interpreter's group is noted, so that the end of the program
        // cannot miss an interpreter just started. The interpreter itself starts with none held.
        sigset_t all;
        sigfillset(&all);
        sigset_t previous;
        sigprocmask(SIG_BLOCK, &all, &previous);
        result = posix_spawn(&run.child, path.c_str(), &setup.actions, &setup.attributes,
                             arguments.data(), environ);
        if (result == 0) {
            set_started_group(run.child);
        }
        sigprocmask(SIG_SETMASK, &previous, nullptr);
    }
    close(pipe_ends[1]);
    if (result != 0) {
        close(pipe_ends[0]);
        fail_start(result, site);
    }
    // The output is read without waiting: a read never blocks while the interpreter (or what
    // it started) holds the pipe open without writing, stopped or ignoring SIGTERM.
    fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
    run.output = pipe_ends[0];
    run.ended = process_descriptor(run.child);
    wait_for_interpreter(run);
    if (!run.text.empty()) {
        write_console_text(run.text);
    }
    return {exit_status(run.wait_status), run.text};
}

// Lines end in LF or CR LF; a line of blanks or of nothing counts as empty.
std::string last_output_line(std::string_view output) {
    std::string last;
    std::size_t begin = 0;
    while (begin < output.size()) {
        const std::size_t end = std::min(output.find('\n', begin), output.size());
        std::string_view line = output.substr(begin, end - begin);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(' ') != std::string_view::npos) {
            last = line;
        }
        begin = end + 1;
    }
    return last;
}
