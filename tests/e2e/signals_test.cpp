// Signals from outside: the editor closes the file (every byte typed is already in it), gives
// the terminal back and exits with status 1 after SIGTERM, SIGHUP, SIGINT and every other
// signal whose default would end it, and with 255 after a fault signal, for which it writes
// the low-level fault report ("run-time error " and the fault's number) where it stays
// readable on the terminal it gave back. A signal while the editor waits for the command
// interpreter ends the interpreter too, whatever it does. Stopped, it gives the terminal back;
// continued, it takes it again and shows the whole screen.
#include <gtest/gtest.h>

#include <signal.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/e2e/expectations.h"

namespace {

struct SignalCase {
    const char* what;
    int signal_number;
    int status;
    bool fault_report;
};

// Every other signal whose default would end the editor ends it as SIGTERM does, the rarer
// ones and the real-time signals too; SIGILL, SIGTRAP and SIGSYS are faults as SIGSEGV is.
// (SIGRTMIN and SIGRTMAX are the C library's, read at start: no constants.)
const SignalCase SIGNAL_CASES[] = {
    {"SIGTERM", SIGTERM, 1, false},     {"SIGHUP", SIGHUP, 1, false},
    {"SIGINT", SIGINT, 1, false},       {"SIGQUIT", SIGQUIT, 1, false},
    {"SIGUSR1", SIGUSR1, 1, false},     {"SIGUSR2", SIGUSR2, 1, false},
    {"SIGALRM", SIGALRM, 1, false},     {"SIGXCPU", SIGXCPU, 1, false},
    {"SIGVTALRM", SIGVTALRM, 1, false}, {"SIGPROF", SIGPROF, 1, false},
    {"SIGIO", SIGIO, 1, false},         {"SIGPWR", SIGPWR, 1, false},
    {"SIGSTKFLT", SIGSTKFLT, 1, false}, {"SIGRTMIN", SIGRTMIN, 1, false},
    {"SIGRTMAX", SIGRTMAX, 1, false},   {"SIGSEGV", SIGSEGV, 255, true},
    {"SIGABRT", SIGABRT, 255, true},    {"SIGFPE", SIGFPE, 255, true},
    {"SIGILL", SIGILL, 255, true},      {"SIGTRAP", SIGTRAP, 255, true},
    {"SIGSYS", SIGSYS, 255, true},
};

class Signals : public ::testing::TestWithParam<SignalCase> {};

// Shows a case by its description in test names and failure messages.
void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.what;
}

} // namespace

TEST_P(Signals, EndTheEditorAndGiveTheTerminalBack) {
    const SignalCase& c = GetParam();
    std::string file = plain_pattern(3000);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "SIGNAL.TXT", file));
    send_text(session, "AB");
    file.replace(0, 2, "AB");
    ASSERT_TRUE(file_holds(session.work / "SIGNAL.TXT", file));
    ASSERT_TRUE(pane_modes(session).alternate_screen);

    int pid = editor_pid(session);
    ASSERT_NE(pid, 0) << "the editor's process was not found";
    kill(pid, c.signal_number);
    EXPECT_TRUE(ends_with_status(session, c.status));
    EXPECT_TRUE(terminal_given_back(session));
    EXPECT_TRUE(file_holds(session.work / "SIGNAL.TXT", file));
    if (c.fault_report) {
        EXPECT_TRUE(text_appears(session, "run-time error R6"));
    } else {
        EXPECT_EQ(row_of(capture_pane(session), "run-time error"), 0) << session_report(session);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Signals, ::testing::ValuesIn(SIGNAL_CASES), CaseName());

// A signal that arrives while the failure report waits for a key ends that wait and the
// editor at once, with the report's exit status and the terminal given back; it is neither
// ignored nor left to keep the wait awake for ever.
TEST(Signals, DuringTheFailureReportsKeyWaitEndTheEditorAtOnce) {
    for (const int signal_number : {SIGTERM, SIGUSR1, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        TmuxSession session;
        ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "REPORT.TXT", "data"));
        send_bytes(session, ALT_N + "256\r");
        ASSERT_TRUE(report_appears(session, "Illegal function call"));
        ASSERT_TRUE(text_appears(session, HIT_ANY_KEY));
        kill(editor_pid(session), signal_number);
        EXPECT_TRUE(ends_with_status(session, 1));
        EXPECT_TRUE(terminal_given_back(session));
        EXPECT_TRUE(report_appears(session, "Illegal function call"))
            << "the report is not shown after the end";
        EXPECT_TRUE(file_holds(session.work / "REPORT.TXT", "data"));
    }
}

namespace {

// The state letter of a process in /proc/PID/stat ('T' when stopped); 0 when unreadable.
char process_state(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? '\0' : stat[end + 2];
}

// Whether a process has ended: gone, or a zombie that nobody has reaped yet (an interpreter is
// its init's to reap once the editor is gone without reaping it).
bool has_ended(pid_t pid) {
    return (kill(pid, 0) != 0 && errno == ESRCH) || process_state(pid) == 'Z';
}

// An interpreter that never ends by itself, how it behaves, and the signal sent to the editor
// while it waits for the interpreter, with the editor's exit status.
struct InterpreterCase {
    const char* what;
    const char* script; // after it has written its process id
    int signal_number;
    int status;
};

const InterpreterCase INTERPRETER_CASES[] = {
    {"SIGTERM, busy", "exec sleep 60\n", SIGTERM, 1},
    {"SIGHUP, busy", "exec sleep 60\n", SIGHUP, 1},
    {"SIGINT, busy", "exec sleep 60\n", SIGINT, 1},
    {"SIGTERM, ignoring SIGTERM", "trap '' TERM\nexec sleep 60\n", SIGTERM, 1},
    {"SIGINT, ignoring every ending signal", "trap '' TERM HUP INT\nexec sleep 60\n", SIGINT, 1},
    {"SIGTERM, stopped", "kill -STOP $$\nexec sleep 60\n", SIGTERM, 1},
    {"SIGHUP, stopped and ignoring SIGTERM", "trap '' TERM\nkill -STOP $$\nexec sleep 60\n", SIGHUP,
     1},
    {"SIGSEGV, busy", "exec sleep 60\n", SIGSEGV, 255},
    {"SIGBUS, busy", "exec sleep 60\n", SIGBUS, 255},
    {"SIGFPE, busy", "exec sleep 60\n", SIGFPE, 255},
    {"SIGABRT, busy", "exec sleep 60\n", SIGABRT, 255},
    {"SIGILL, ignoring SIGTERM", "trap '' TERM\nexec sleep 60\n", SIGILL, 255},
    {"SIGTRAP, busy", "exec sleep 60\n", SIGTRAP, 255},
    {"SIGSYS, busy", "exec sleep 60\n", SIGSYS, 255},
};

class DuringTheBackup : public ::testing::TestWithParam<InterpreterCase> {};

// Shows a case by its description in test names and failure messages.
void PrintTo(const InterpreterCase& c, std::ostream* out) {
    *out << c.what;
}

} // namespace

// A signal to the editor while it waits for the interpreter that COMSPEC names ends the
// interpreter, then the editor, as in every other wait, whatever the interpreter does: the
// terminal is given back, and the interpreter is gone within its grace of a second (at once
// after a fault signal, which leaves no time to wait), also when it is stopped or ignores
// SIGTERM.
TEST_P(DuringTheBackup, ASignalEndsTheInterpreterAndThenTheEditor) {
    const InterpreterCase& c = GetParam();
    TmuxSession session;
    const std::filesystem::path pid_file = session.dir / "interpreter.pid";
    const std::filesystem::path interpreter = session.dir / "slow-interpreter";
    write_file(interpreter, "#!/bin/sh\necho $$ > '" + pid_file.string() + "'\n" + c.script);
    std::filesystem::permissions(interpreter, std::filesystem::perms(0755));
    SessionOptions options;
    options.environment = {"COMSPEC=" + interpreter.string()};
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "DATA.TXT", "data", options));
    std::string pid;
    ASSERT_TRUE(wait_until([&] { return !(pid = read_file(pid_file)).empty(); }))
        << session_report(session);
    const auto interpreter_pid = static_cast<pid_t>(std::stol(pid));
    ASSERT_TRUE(wait_until([&] {
        const std::string comm = read_file("/proc/" + std::to_string(interpreter_pid) + "/comm");
        return comm == "sleep\n" || process_state(interpreter_pid) == 'T';
    }));
    kill(editor_pid(session), c.signal_number);
    EXPECT_TRUE(ends_with_status(session, c.status));
    EXPECT_TRUE(terminal_given_back(session));
    if (c.status == 1) {
        // The editor has reaped it: the process is gone, not a zombie left running.
        EXPECT_TRUE(kill(interpreter_pid, 0) != 0 && errno == ESRCH);
    } else {
        EXPECT_TRUE(wait_until([&] { return has_ended(interpreter_pid); }))
            << "the interpreter still runs after the editor's end";
    }
    EXPECT_TRUE(file_holds(session.work / "DATA.TXT", "data"));
    kill(interpreter_pid, SIGKILL); // left running only when the editor failed to end it
}

INSTANTIATE_TEST_SUITE_P(Cases, DuringTheBackup, ::testing::ValuesIn(INTERPRETER_CASES),
                         CaseName());

namespace {

// Writes bytes onto the editor's terminal from outside, as a shell's prompt and job report
// land on it while the editor is stopped.
void write_to_terminal(pid_t pid, const std::string& bytes) {
    const std::string terminal = "/proc/" + std::to_string(pid) + "/fd/0";
    const int handle = open(terminal.c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(write(handle, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(handle);
}

} // namespace

// SIGTSTP gives the terminal back before the editor stops; SIGCONT, also after a SIGSTOP that
// left it no chance, takes it again (raw modes, alternate screen, keypad) and shows the whole
// screen anew over what was written meanwhile. Ctrl-Z and Enter typed then are 26 and 13.
TEST(Signals, StoppedAndContinuedTheEditorTakesTheTerminalAgain) {
    for (const int stop : {SIGTSTP, SIGSTOP}) {
        SCOPED_TRACE(stop == SIGTSTP ? "SIGTSTP" : "SIGSTOP");
        std::string file = plain_pattern(3000);
        TmuxSession session;
        SessionOptions options;
        options.job = true;
        ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "STOP.TXT", file, options));
        send_text(session, "AB");
        file.replace(0, 2, "AB");
        ASSERT_TRUE(file_holds(session.work / "STOP.TXT", file));
        const pid_t pid = editor_pid(session);
        ASSERT_NE(pid, 0);

        ASSERT_EQ(kill(pid, stop), 0);
        ASSERT_TRUE(wait_until([&] { return process_state(pid) == 'T'; }));
        if (stop == SIGTSTP) {
            EXPECT_TRUE(terminal_given_back(session));
        }
        ASSERT_NO_FATAL_FAILURE(write_to_terminal(pid, "\r\n[1]+  Stopped    quorvel\r\n$ "));

        ASSERT_EQ(kill(pid, SIGCONT), 0);
        EXPECT_TRUE(wait_until([&] {
            const PaneModes modes = pane_modes(session);
            return modes.alternate_screen && modes.keypad_cursor;
        })) << session_report(session);
        EXPECT_TRUE(screen_shows(session, expected_page(file, 1, 3000)));
        send_bytes(session, "\x1a");
        send_keys(session, {"Enter"});
        file.replace(2, 2, "\x1a\r");
        EXPECT_TRUE(file_holds(session.work / "STOP.TXT", file));
        kill(pid, SIGTERM);
        EXPECT_TRUE(ends_with_status(session, 1));
        EXPECT_TRUE(terminal_given_back(session));
    }
}
