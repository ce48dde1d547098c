// Signals from outside: the editor closes the file (every byte typed is already in it), gives
// the terminal back and exits with status 1 after SIGTERM, SIGHUP and SIGINT, and with 255
// after a fault signal, for which it writes the low-level fault report ("run-time error "
// and the fault's number) where it stays readable on the terminal it gave back. A signal
// while the editor waits for the command interpreter ends the interpreter first.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <string>

#include "expectations.h"

namespace {

struct SignalCase {
    const char* what;
    int signal_number;
    int status;
    bool fault_report;
};

const SignalCase SIGNAL_CASES[] = {
    {"SIGTERM", SIGTERM, 1, false},  {"SIGHUP", SIGHUP, 1, false},    {"SIGINT", SIGINT, 1, false},
    {"SIGSEGV", SIGSEGV, 255, true}, {"SIGABRT", SIGABRT, 255, true}, {"SIGFPE", SIGFPE, 255, true},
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

// The interpreter that COMSPEC names here never ends by itself; a termination signal to the
// editor while it waits ends the interpreter, then the editor, as in every other wait.
TEST(Signals, DuringTheBackupCopyEndTheInterpreterAndThenTheEditor) {
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal_number);
        TmuxSession session;
        const std::filesystem::path pid_file = session.dir / "interpreter.pid";
        const std::filesystem::path interpreter = session.dir / "slow-interpreter";
        write_file(interpreter,
                   "#!/bin/sh\necho $$ > '" + pid_file.string() + "'\nexec sleep 60\n");
        std::filesystem::permissions(interpreter, std::filesystem::perms(0755));
        SessionOptions options;
        options.environment = {"COMSPEC=" + interpreter.string()};
        ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "DATA.TXT", "data", options));
        std::string pid;
        ASSERT_TRUE(wait_until([&] { return !(pid = read_file(pid_file)).empty(); }))
            << session_report(session);
        const auto interpreter_pid = static_cast<pid_t>(std::stol(pid));
        ASSERT_TRUE(wait_until([&] {
            return read_file("/proc/" + std::to_string(interpreter_pid) + "/comm") == "sleep\n";
        }));
        kill(editor_pid(session), signal_number);
        EXPECT_TRUE(ends_with_status(session, 1));
        EXPECT_TRUE(terminal_given_back(session));
        // The editor has reaped it: the process is gone, not a zombie left running.
        EXPECT_TRUE(kill(interpreter_pid, 0) != 0 && errno == ESRCH);
        EXPECT_TRUE(file_holds(session.work / "DATA.TXT", "data"));
        kill(interpreter_pid, SIGKILL); // left running only when the editor failed to end it
    }
}
