// The editor started in the odd process states a host can hand it: standard descriptors
// closed, termination signals blocked, a device whose read never returns, standard output a
// full pipe that nobody reads, an interpreter that leaves processes behind, is ended in the
// middle of the backup copy or prints without end, a small address space.
//
// Each run is a child in a session of its own (no terminal: /dev/tty cannot be opened) with
// standard input a pipe that this test holds open, so that the editor waits for keys until it
// is told to end; standard error goes to a file beside the working directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/expectations.h"
#include "tests/support/child_process.h"

namespace {

constexpr std::chrono::milliseconds END_LIMIT{10000};

struct ProcessStart {
    std::vector<std::string> arguments; // after the program's path
    std::vector<std::string> environment;
    std::vector<int> closed;          // standard descriptors closed when it starts
    bool termination_blocked = false; // SIGTERM, SIGHUP and SIGINT blocked when it starts
    bool output_full = false;         // standard output a full pipe that nobody reads
    std::string input;                // written into its standard input, which stays open
    rlim_t address_space = RLIM_INFINITY;
};

// A started editor and the ends of its pipes that this test holds.
struct StartedEditor {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    std::filesystem::path errors;
    ~StartedEditor() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (const int handle : {input, output}) {
            if (handle >= 0) {
                close(handle);
            }
        }
    }
};

// In the child: the process state of the start, then the editor. Never returns.
[[noreturn]] void become_editor(const ProcessStart& start, const std::filesystem::path& work,
                                const std::filesystem::path& errors, int input, int output) {
    setsid();
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    const int error_file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(error_file, STDERR_FILENO);
    for (int handle = 3; handle < 1024; ++handle) {
        close(handle);
    }
    for (const int handle : start.closed) {
        close(handle);
    }
    if (start.address_space != RLIM_INFINITY) {
        const rlimit limit = {start.address_space, start.address_space};
        setrlimit(RLIMIT_AS, &limit);
    }
    sigset_t mask;
    sigemptyset(&mask);
    if (start.termination_blocked) {
        for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
            sigaddset(&mask, number);
        }
    }
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (chdir(work.c_str()) != 0) {
        _exit(127);
    }
    std::vector<std::string> arguments = {QUORVEL_BINARY};
    arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + work.string(),
                                            "LANG=C.UTF-8", "TERM=xterm-256color"};
    environment.insert(environment.end(), start.environment.begin(), start.environment.end());
    std::vector<char*> argv = argument_pointers(arguments);
    std::vector<char*> envp = argument_pointers(environment);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Starts the editor in the working directory; the test keeps its input open.
void start_editor(StartedEditor& editor, const ProcessStart& start,
                  const std::filesystem::path& work) {
    int input[2];
    int output[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    if (start.output_full) {
        // The smallest pipe there is, filled up: the editor's first write to it blocks.
        fcntl(output[1], F_SETPIPE_SZ, 4096);
        fcntl(output[1], F_SETFL, O_NONBLOCK);
        const std::string filler(4096, 'x');
        while (write(output[1], filler.data(), filler.size()) > 0) {
        }
        fcntl(output[1], F_SETFL, 0);
    }
    editor.errors = work.parent_path() / "stderr.txt";
    editor.pid = fork();
    if (editor.pid == 0) {
        become_editor(start, work, editor.errors, input[0], output[1]);
    }
    close(input[0]);
    close(output[1]);
    editor.input = input[1];
    editor.output = output[0];
    ASSERT_EQ(write(editor.input, start.input.data(), start.input.size()),
              static_cast<ssize_t>(start.input.size()));
}

// Waits for the editor's end: its exit status, or -1 when it did not end within the limit (or
// a signal ended it).
int wait_for_exit(StartedEditor& editor, std::chrono::milliseconds limit = END_LIMIT) {
    int status = 0;
    const bool ended =
        poll_until([&] { return waitpid(editor.pid, &status, WNOHANG) == editor.pid; }, limit);
    if (!ended) {
        return -1;
    }
    editor.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a process has gone (not even a zombie is left of it).
bool process_gone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// A field of /proc/PID/status in kB ("VmHWM:"), -1 when it cannot be read.
long status_kilobytes(pid_t pid, const std::string& field) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find(field);
    return at == std::string::npos ? -1 : std::stol(status.substr(at + field.size()));
}

// Writes a script that serves as the interpreter and returns its COMSPEC entry.
std::string interpreter_script(const TempDir& dir, const std::string& body) {
    const std::filesystem::path script = dir / "interpreter";
    write_file(script, "#!/bin/sh\n" + body);
    std::filesystem::permissions(script, std::filesystem::perms(0755));
    return "COMSPEC=" + script.string();
}

std::filesystem::path work_in(const TempDir& dir) {
    std::filesystem::create_directories(dir / "work");
    return dir / "work";
}

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct ClosedCase {
    const char* what;
    std::vector<int> closed;
    std::vector<std::string> arguments;
};

} // namespace

// A standard descriptor closed at start is /dev/null: no file or pipe the editor opens takes
// its place, so its own output never becomes its input or the edited file, and a closed
// standard input is an input at its end: the title screen's key wait ends the program, before
// the backup copy and before any file is made.
TEST(ProcessState, ClosedStandardDescriptorsAreEmptyStreams) {
    const std::vector<ClosedCase> cases = {
        {"input and output closed", {0, 1}, {"F"}},
        {"input closed", {0}, {"F"}},
        {"all three closed", {0, 1, 2}, {"F"}},
        {"input and output closed, no name", {0, 1}, {}},
    };
    for (const ClosedCase& test : cases) {
        SCOPED_TRACE(test.what);
        TempDir dir;
        const std::filesystem::path work = work_in(dir);
        write_file(work / "F", "hello\n");
        StartedEditor editor;
        ProcessStart start;
        start.closed = test.closed;
        start.arguments = test.arguments;
        ASSERT_NO_FATAL_FAILURE(start_editor(editor, start, work));
        EXPECT_EQ(wait_for_exit(editor), 0) << read_file(editor.errors);
        EXPECT_EQ(read_file(work / "F"), "hello\n");
        EXPECT_EQ(names_in(work), std::vector<std::string>{"F"}); // no backup, no new file
    }
}

struct BlockedCase {
    const char* what;
    std::vector<std::string> arguments;
    bool termination_blocked;
    bool output_full;
};

// A termination signal ends the editor (exit 1) also when it was started with the signal
// blocked, while it reads a device that never has a byte for it, and while it writes to a pipe
// that nobody reads.
TEST(ProcessState, TerminationSignalsAreActedOnWhereverTheEditorWaits) {
    const std::vector<BlockedCase> cases = {
        {"started with the signals blocked", {"F"}, true, false},
        {"in the read of a device", {"/dev/ptmx"}, false, false},
        {"in a write to a full pipe", {"F"}, false, true},
    };
    for (const BlockedCase& test : cases) {
        for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(std::string(test.what) + ", signal " + std::to_string(signal_number));
            TempDir dir;
            const std::filesystem::path work = work_in(dir);
            write_file(work / "F", "hello\n");
            StartedEditor editor;
            ProcessStart start;
            start.arguments = test.arguments;
            start.termination_blocked = test.termination_blocked;
            start.output_full = test.output_full;
            start.input = "k";
            ASSERT_NO_FATAL_FAILURE(start_editor(editor, start, work));
            // Time to reach its wait: the key wait, the device's read or the blocked write.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ASSERT_EQ(kill(editor.pid, signal_number), 0);
            EXPECT_EQ(wait_for_exit(editor), 1) << read_file(editor.errors);
            EXPECT_EQ(read_file(work / "F"), "hello\n");
        }
    }
}

// The interpreter runs in a process group of its own: a termination signal while the editor
// waits for it ends the interpreter and what it started.
TEST(ProcessState, ATerminationDuringTheBackupEndsWhatTheInterpreterStarted) {
    TempDir dir;
    const std::filesystem::path work = work_in(dir);
    const std::filesystem::path left_pid = dir / "left.pid";
    write_file(work / "F", "hello\n");
    StartedEditor editor;
    ProcessStart start;
    start.arguments = {"F"};
    start.environment = {interpreter_script(dir, "sleep 1000 &\necho $! > '" + left_pid.string() +
                                                     "'\nexec sleep 60\n")};
    start.input = "k";
    ASSERT_NO_FATAL_FAILURE(start_editor(editor, start, work));
    std::string pid_text;
    ASSERT_TRUE(poll_until([&] { return !(pid_text = read_file(left_pid)).empty(); }, END_LIMIT));
    const auto left = static_cast<pid_t>(std::stol(pid_text));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(kill(editor.pid, SIGTERM), 0);
    EXPECT_EQ(wait_for_exit(editor), 1) << read_file(editor.errors);
    EXPECT_TRUE(poll_until([&] { return process_gone(left); }, std::chrono::milliseconds(3000)))
        << "the interpreter's own child still runs";
    kill(left, SIGKILL); // left running only when the editor failed to end it
}

// An interpreter stopped for the terminal (as one that reads /dev/tty from its background
// process group is) would never be continued: the editor ends it, takes the copy as failed and
// goes on to the page, where the next key is written.
TEST(ProcessState, AnInterpreterStoppedForTheTerminalIsEndedAndTheEditorGoesOn) {
    for (const char* stop : {"TTIN", "TTOU", "TSTP"}) {
        SCOPED_TRACE(stop);
        TempDir dir;
        const std::filesystem::path work = work_in(dir);
        write_file(work / "F", "hello\n");
        StartedEditor editor;
        ProcessStart start;
        start.arguments = {"F"};
        start.environment = {interpreter_script(dir, std::string("kill -") + stop + " $$\n")};
        start.input = "kJ";
        ASSERT_NO_FATAL_FAILURE(start_editor(editor, start, work));
        EXPECT_TRUE(poll_until([&] { return read_file(work / "F") == "Jello\n"; }, END_LIMIT))
            << read_file(editor.errors);
        ASSERT_EQ(kill(editor.pid, SIGTERM), 0);
        EXPECT_EQ(wait_for_exit(editor), 1) << read_file(editor.errors);
    }
}

// Whether a folder holds a copy's temporary file, which the bundled interpreter writes beside
// the backup until the copy is complete.
bool holds_temporary_copy(const std::filesystem::path& directory) {
    const std::vector<std::string> names = names_in(directory);
    return std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return name.find(".quorvel-") != std::string::npos;
    });
}

// A termination signal while the backup copy is under way ends the interpreter with SIGTERM,
// which it answers by removing the copy's temporary file: no half backup is left to be taken
// for a whole one, and an older backup is left as it was.
TEST(ProcessState, ATerminationDuringTheBackupLeavesNoHalfBackup) {
    TempDir dir;
    const std::filesystem::path work = work_in(dir);
    constexpr std::uintmax_t SIZE = std::uintmax_t{1} << 30;
    {
        // Dense data (no holes to skip), enough that the copy takes a while.
        std::ofstream out(work / "BIG.DAT", std::ios::binary);
        const std::string block(1 << 20, 'b');
        for (std::uintmax_t written = 0; written < SIZE; written += block.size()) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    const std::filesystem::path backup = work / "BIG.BAK";
    write_file(backup, "an older backup");
    StartedEditor editor;
    ProcessStart start;
    start.arguments = {"BIG.DAT"};
    start.input = "k";
    ASSERT_NO_FATAL_FAILURE(start_editor(editor, start, work));
    ASSERT_TRUE(poll_until(
        [&] { return holds_temporary_copy(work) || read_file(backup) != "an older backup"; },
        END_LIMIT));
    if (!holds_temporary_copy(work)) {
        GTEST_SKIP() << "this file system clones a file at once: no copy is under way to end";
    }
    ASSERT_EQ(kill(editor.pid, SIGTERM), 0);
    EXPECT_EQ(wait_for_exit(editor), 1) << read_file(editor.errors);
    EXPECT_EQ(read_file(backup), "an older backup");
    EXPECT_EQ(names_in(work), (std::vector<std::string>{"BIG.BAK", "BIG.DAT"}));
}

// What the interpreter prints is read while it runs and only its end kept: an interpreter
// that prints without end does not make the editor grow, and 100 MB of output fit into an
// address space of 60 MB.
TEST(ProcessState, TheInterpretersOutputIsKeptBounded) {
    {
        SCOPED_TRACE("an interpreter that never stops printing");
        TempDir dir;
        const std::filesystem::path work = work_in(dir);
        write_file(work / "F", "hello\n");
        StartedEditor editor;
        ProcessStart start;
        start.arguments = {"F"};
        start.environment = {"COMSPEC=/usr/bin/yes"};
        start.input = "k";
        ASSERT_NO_FATAL_FAILURE(start_editor(editor, start, work));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const long before = status_kilobytes(editor.pid, "VmHWM:");
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const long after = status_kilobytes(editor.pid, "VmHWM:");
        ASSERT_GT(before, 0);
        EXPECT_LT(after - before, 4096)
            << "the editor grew from " << before << " kB to " << after << " kB";
        ASSERT_EQ(kill(editor.pid, SIGTERM), 0);
        EXPECT_EQ(wait_for_exit(editor), 1) << read_file(editor.errors);
    }
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer build cannot run in a small address space";
#else
    {
        SCOPED_TRACE("100 MB printed in a small address space");
        TempDir dir;
        const std::filesystem::path work = work_in(dir);
        write_file(work / "F", "hello\n");
        StartedEditor editor;
        ProcessStart start;
        start.arguments = {"F"};
        start.environment = {interpreter_script(dir, "exec head -c 100000000 /dev/zero\n")};
        start.input = "k";
        start.address_space = 60'000'000;
        ASSERT_NO_FATAL_FAILURE(start_editor(editor, start, work));
        close(editor.input); // after the first page, the end of the input ends the editor
        editor.input = -1;
        EXPECT_EQ(wait_for_exit(editor), 0) << read_file(editor.errors);
    }
#endif
}
