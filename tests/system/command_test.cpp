// The command tail and running commands through the interpreter.
//
// Commands run through the real quorvel-command (named by COMSPEC= as the built binary) in a
// temporary working folder; a canary file shows whether anything but the copy ever ran.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "system/command.h"
#include "tests/system/folder_fixture.h"

namespace {

struct TailCase {
    std::vector<std::string> arguments;
    std::string tail;
};

TEST(CommandTail, JoinsSkipsAndRaises) {
    const std::vector<TailCase> cases = {
        {{}, ""},
        {{"   "}, ""},
        {{"", "", ""}, ""},
        {{"\tname"}, "\tNAME"},
        {{"", "", "my", "file", ""}, "MY FILE "},
        {{"data.txt"}, "DATA.TXT"},
        {{"a", "b"}, "A B"},
        {{"\x82t\xe9-1!~z{"}, "\x82T\xe9-1!~Z{"},
        {{"first\rsecond"}, "FIRST"},
    };
    for (const TailCase& example : cases) {
        EXPECT_EQ(command_tail_of(example.arguments), example.tail);
    }
}

TEST(CommandTail, ComesFromTheProgramArguments) {
    std::array<std::string, 3> words = {"quorvel", " my", "file "};
    std::array<char*, 4> argv = {words[0].data(), words[1].data(), words[2].data(), nullptr};
    set_program_arguments(3, argv.data());
    EXPECT_EQ(command_tail(), "MY FILE ");
    set_program_arguments(1, argv.data());
    EXPECT_EQ(command_tail(), "");
}

TEST(InterpreterPath, TakesTheFirstExactComspecEntry) {
    std::array<std::string, 5> entries = {"comspec=/lower", "COMSPECX=/other", "PATH=/bin",
                                          "COMSPEC=/first", "COMSPEC=/second"};
    std::array<char*, 6> environment = {entries[0].data(), entries[1].data(), entries[2].data(),
                                        entries[3].data(), entries[4].data(), nullptr};
    EXPECT_EQ(interpreter_path(environment.data()), "/first");
}

TEST(InterpreterPath, FallsBackToTheBundledInterpreter) {
    std::array<std::string, 2> entries = {"comspec=/lower", "Comspec=/mixed"};
    std::array<char*, 3> environment = {entries[0].data(), entries[1].data(), nullptr};
    const std::filesystem::path found = interpreter_path(environment.data());
    EXPECT_TRUE(std::filesystem::equivalent(found, QUORVEL_COMMAND_BINARY)) << found;
    EXPECT_EQ(interpreter_path(nullptr), found.string());
}

// A signal set from a line of /proc/PID/status ("SigBlk:", "SigIgn:"), all ones when absent.
unsigned long long signal_mask(const std::string& status, const std::string& field) {
    const std::size_t at = status.find(field);
    return at == std::string::npos ? ~0ULL
                                   : std::stoull(status.substr(at + field.size()), nullptr, 16);
}

unsigned long long signal_bit(int signal_number) {
    return 1ULL << (signal_number - 1);
}

class ShellCommand : public FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        setenv("COMSPEC", QUORVEL_COMMAND_BINARY, 1);
    }
};

TEST_F(ShellCommand, RunsTheCopyAndWritesWhatItPrinted) {
    write_file("data.txt", "contents");
    const ShellOutcome outcome = run_shell_command("COPY data.txt DATA.BAK");
    EXPECT_EQ(read_file("DATA.BAK"), "contents");
    EXPECT_EQ(console_output(), "        1 file(s) copied\r\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, console_output());
    EXPECT_EQ(termination().code, 0);
}

// The caller learns how the interpreter ended and what it printed, whatever the interpreter.
TEST_F(ShellCommand, GivesTheInterpretersExitStatusAndOutput) {
    write_file("fails", "#!/bin/sh\nprintf 'first\\r\\n%s\\r\\n \\r\\n' \"$2\"\nexit 3\n");
    write_file("killed", "#!/bin/sh\nkill -9 $$\n");
    std::filesystem::permissions("fails", std::filesystem::perms(0755));
    std::filesystem::permissions("killed", std::filesystem::perms(0755));
    struct Case {
        std::string interpreter;
        int status;
        std::string output;
    };
    const std::vector<Case> cases = {
        {QUORVEL_COMMAND_BINARY, 1, "File not found - missing.txt\r\n"},
        {"/bin/false", 1, ""},
        {"./fails", 3, "first\r\nCOPY missing.txt M.BAK\r\n \r\n"},
        {"./killed", 128 + SIGKILL, ""},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.interpreter);
        console_output().clear();
        setenv("COMSPEC", example.interpreter.c_str(), 1);
        const ShellOutcome outcome = run_shell_command("COPY missing.txt M.BAK");
        EXPECT_EQ(outcome.status, example.status);
        EXPECT_EQ(outcome.output, example.output);
        EXPECT_EQ(console_output(), example.output);
    }
    EXPECT_FALSE(std::filesystem::exists("M.BAK"));
}

// A SIGCHLD that the program inherits as ignored has the kernel reap the interpreter itself.
// The signal handlers put it back to its default, so the copy's status is had; without them
// the status is lost, and a failed copy still counts as failed. Each row runs in a child, as
// both change the process's signal dispositions.
TEST_F(ShellCommand, AnInheritedIgnoredChildSignalHidesNoFailure) {
    struct Case {
        const char* what;
        bool handlers_installed;
        int status;
    };
    const Case cases[] = {
        {"with the program's signal handlers", true, 1},
        {"with the status lost", false, 255},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.what);
        const pid_t child = fork();
        if (child == 0) {
            signal(SIGCHLD, SIG_IGN);
            if (example.handlers_installed) {
                termination() = Termination{};
                install_signal_handlers();
            }
            const ShellOutcome outcome = run_shell_command("COPY missing.txt M.BAK");
            _exit(outcome.status);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), example.status);
    }
}

// Only the end of what the interpreter prints is kept, at least what the screen shows: it
// begins at the start of a line, or at the start of a row of a line too long for the screen,
// so that it comes out on the screen's rows as the whole output would.
TEST_F(ShellCommand, KeepsTheEndOfTheOutputThatTheScreenShows) {
    std::string short_lines;
    for (int i = 0; i < 100000; ++i) {
        short_lines += "line " + std::to_string(1000000 + i) + "\r\n";
    }
    // Lines of 75 rows, each row of one letter: the rows a kept start must not cut across.
    std::string long_lines;
    for (int line = 0; line < 300; ++line) {
        for (int i = 0; i < 6000; ++i) {
            long_lines += static_cast<char>('A' + i / 80 % 26);
        }
        long_lines += "\r\n";
    }
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"short lines", short_lines},
        {"long lines", long_lines},
        {"one long line", "first\r\n" + long_lines.substr(0, 6000) + long_lines + "end\r\n"},
    };
    setenv("COMSPEC", "/bin/cat", 1);
    for (const auto& [what, output] : cases) {
        SCOPED_TRACE(what);
        console_output().clear();
        write_file("output.txt", output);
        // cat's complaint about "/C" comes first and is dropped with the rest of the start.
        const ShellOutcome outcome = run_shell_command("output.txt");
        EXPECT_GE(outcome.output.size(), 25u * 82u);
        EXPECT_LE(outcome.output.size(), 8192u);
        ASSERT_TRUE(output.ends_with(outcome.output));
        const std::size_t kept_from = output.size() - outcome.output.size();
        ASSERT_GT(kept_from, 0u);
        const std::size_t line_begin = output.rfind('\n', kept_from - 1) + 1;
        EXPECT_EQ((kept_from - line_begin) % 80, 0u) << kept_from << " is inside a row";
        EXPECT_EQ(console_output(), outcome.output);
        // The outcome line, as far as it is kept (all of it, for a line that fits the screen).
        const std::string last = last_output_line(outcome.output);
        EXPECT_TRUE(!last.empty() && last_output_line(output).ends_with(last));
    }
}

TEST(LastOutputLine, SkipsEmptyAndBlankLines) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"\r\n  \r\n", ""},
        {"Insufficient disk space\r\n", "Insufficient disk space"},
        {"one\ntwo\n\n", "two"},
        {"one\r\n  two  \r\n   \r\n", "  two  "},
        {"no line end", "no line end"},
    };
    for (const auto& [output, line] : cases) {
        EXPECT_EQ(last_output_line(output), line) << output;
    }
}

TEST_F(ShellCommand, RunsTextsOfUpTo124Characters) {
    // "COPY ", a name of 59 characters, a blank and another of 59 make 124.
    const std::string source(59, 's');
    const std::string target(59, 't');
    write_file(source, "x");
    run_shell_command("COPY " + source + " " + target);
    EXPECT_TRUE(std::filesystem::exists(target));
    std::filesystem::remove(target);
    console_output().clear();
    expect_failure([&] { run_shell_command("COPY " + source + " " + target + "u"); },
                   ERR_ILLEGAL_FUNCTION_CALL, "Illegal function call");
    EXPECT_FALSE(std::filesystem::exists(target + "u"));
    EXPECT_EQ(console_output().find("copied"), std::string::npos);
}

TEST_F(ShellCommand, AnEmptyTextRunsNothing) {
    setenv("COMSPEC", "/nonexistent/interpreter", 1);
    run_shell_command("");
    EXPECT_EQ(termination().code, 0);
    EXPECT_EQ(console_output(), "");
}

TEST_F(ShellCommand, AnInterpreterThatCannotStartEndsTheProgram) {
    write_file("not-a-program", "text");
    for (const char* interpreter : {"/nonexistent/interpreter", "not-a-program", ""}) {
        SCOPED_TRACE(interpreter);
        fresh_system_state();
        setenv("COMSPEC", interpreter, 1);
        expect_failure([] { run_shell_command("COPY A B"); }, ERR_ILLEGAL_FUNCTION_CALL,
                       "Illegal function call");
    }
}

TEST_F(ShellCommand, NoCharacterOfTheTextStartsAnotherProgram) {
    // Each name as typed in the command, the file it names (double quotes only group), and
    // whether the name rules let it be copied (";" is a character no name may hold).
    struct Case {
        std::string typed;
        std::string name;
        bool copied;
    };
    const std::vector<Case> names = {
        {"$(touch${IFS}CANARY)", "$(touch${IFS}CANARY)", true},
        {"`touch${IFS}CANARY`", "`touch${IFS}CANARY`", true},
        {";touch${IFS}CANARY", ";touch${IFS}CANARY", false},
        {"&&touch${IFS}CANARY", "&&touch${IFS}CANARY", true},
        {"'$(touch${IFS}CANARY)'", "'$(touch${IFS}CANARY)'", true},
        {"\"`touch CANARY`\"", "`touch CANARY`", true},
    };
    for (const Case& example : names) {
        SCOPED_TRACE(example.typed);
        write_file(example.name, example.name);
        std::filesystem::remove("copy.dat");
        const ShellOutcome outcome = run_shell_command("COPY " + example.typed + " copy.dat");
        if (example.copied) {
            // The name reached the interpreter as typed.
            EXPECT_EQ(read_file("copy.dat"), example.name);
        } else {
            EXPECT_EQ(outcome.output, "Invalid file name - " + example.name + "\r\n");
            EXPECT_FALSE(std::filesystem::exists("copy.dat"));
        }
        run_shell_command("COPY copy.dat " + example.typed + " ; touch CANARY");
        EXPECT_FALSE(std::filesystem::exists("CANARY"));
    }
}

TEST_F(ShellCommand, StartsTheInterpreterInTheNormalState) {
    // cat shows the state it was started in; "/C" is no file for it, "-" is its input.
    setenv("COMSPEC", "/bin/cat", 1);
    setenv("QUORVEL_TEST_MARK", "present", 1);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigset_t previous_mask;
    sigprocmask(SIG_BLOCK, &blocked, &previous_mask);
    const auto previous_action = signal(SIGUSR2, SIG_IGN);
    run_shell_command("/proc/self/status");
    run_shell_command("/proc/self/environ");
    run_shell_command("-");
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    signal(SIGUSR2, previous_action);
    unsetenv("QUORVEL_TEST_MARK");
    const std::string& output = console_output();
    EXPECT_EQ(signal_mask(output, "SigBlk:") & signal_bit(SIGUSR1), 0U) << output;
    EXPECT_EQ(signal_mask(output, "SigIgn:") & signal_bit(SIGUSR2), 0U) << output;
    EXPECT_NE(output.find("QUORVEL_TEST_MARK=present"), std::string::npos);
    EXPECT_NE(output.find("/C"), std::string::npos); // standard error is gathered too
}

} // namespace
