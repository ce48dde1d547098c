// The failure report, the message table and the termination's end steps and exit statuses,
// and the low-level fault reports of real faults in a child process.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <string>
#include <vector>

#include "system/failure.h"
#include "tests/support/test_run.h"

namespace {

// What the end steps saw, in the order they ran.
std::vector<std::string> steps;
// The recorders are plain functions without captures, so what they see is kept in these variables.
// The two outputs are separate so that a test can tell which way a report went.
std::string teletype;
std::string redirected;
// How many of the next record_close calls fail; 0 lets closing succeed.
int closes_left_to_fail = 0;

// The step is noted and the count lowered before the failure is raised, because raising it leads
// back into the termination and closing may be tried again. With a count of 1 the first call fails
// and the second passes.
void record_close() {
    steps.push_back("close");
    if (closes_left_to_fail > 0) {
        --closes_left_to_fail;
        raise_failure(ERR_DEVICE_IO);
    }
}
// The code is written in decimal, so CODE_BREAK, 0x800D in the message table, shows up as "console
// 32781".
void record_console_end(FailureCode code) {
    steps.push_back("console " + std::to_string(code));
}
void record_handlers() {
    steps.push_back("handlers");
}
void record_discard() {
    steps.push_back("discard");
}
void record_teletype(std::string_view text) {
    teletype.append(text);
}
void record_redirected(std::string_view text) {
    redirected.append(text);
}

// Puts recorders in place of the end steps and the two writers. Recorders and hooks are global
// state, so every test must start from an emptied record.
class TerminationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_system_state();
        steps.clear();
        teletype.clear();
        redirected.clear();
        closes_left_to_fail = 0;
        // A reference to the one shared object: the hooks set here are those the termination calls
        // later.
        Termination& t = termination();
        t.close_all = record_close;
        t.console_end = record_console_end;
        t.restore_handlers = record_handlers;
        t.discard_keys = record_discard;
        t.write_teletype = record_teletype;
        t.write_redirected = record_redirected;
    }
};

TEST(MessageText, EveryNumberedErrorAndTheFallback) {
    struct Row {
        FailureCode code;
        const char* text;
    };
    // Besides whole messages the table holds pieces of the report, whose blanks count: " in ",
    // "module " and " at address " are joined around the program's name. 0x1040 has 0x40, that is
    // 64, in its low byte and gives the text of 64. 1, 255 and 0x7777 get the fallback.
    const Row rows[] = {
        {5, "Illegal function call"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {24, "Device timeout"},
        {25, "Device fault"},
        {27, "Out of paper"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {54, "Bad file mode"},
        {55, "File already open"},
        {57, "Device I/O error"},
        {61, "Disk full"},
        {62, "Input past end of file"},
        {63, "Bad record number"},
        {64, "Bad file name"},
        {67, "Too many files"},
        {68, "Device unavailable"},
        {70, "Permission denied"},
        {71, "Disk not ready"},
        {72, "Disk-media error"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {255, "Unprintable error"},
        {1, "Unprintable error"},
        {0x1040, "Bad file name"},
        {0x8007, "Hit any key to return to system"},
        {0x8008, " in "},
        {0x800B, "module "},
        {0x800C, " at address "},
        {0x800D, "*Break*"},
        {0x9801, "Error during run-time initialization"},
        {0x9802, "Out of memory"},
        {0x9AFF, "\r\nrun-time error "},
        {0x9A00, "R6000\r\n- stack overflow\r\n"},
        {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
        {0x7777, "Unprintable error"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(message_text(row.code), row.text) << "code " << std::hex << row.code;
    }
}

TEST(FailureReport, NumberedErrorIsWrittenPieceByPiece) {
    // The location is taken once and used for both the report and the expected text; a second
    // current() on another line would name another place.
    auto site = std::source_location::current();
    std::string report = failure_report(ERR_DISK_FULL, site);
    EXPECT_EQ(report,
              "\r\nDisk full in module QUORVEL  at address " + call_site_text(site) + "\r\n");
}

TEST(FailureReport, StartUpFailureHasNoLocationPart) {
    // The whole text is compared here, while for the stack failure below only the absence of a
    // location is checked.
    EXPECT_EQ(failure_report(STARTUP_INITIALIZATION, std::source_location::current()),
              "\r\nError during run-time initialization\r\n");
    EXPECT_NE(failure_report(FATAL_OUT_OF_STACK, std::source_location::current()).find(" at "),
              std::string::npos);
}

// current() is called in the body, so it names this line and not the caller's. Two calls from
// different lines therefore give the same location, which the test of stable texts needs.
std::source_location site_of_line() {
    return std::source_location::current();
}

TEST(CallSite, StableFourAndFourUpperCaseHex) {
    std::string first = call_site_text(site_of_line());
    EXPECT_EQ(first, call_site_text(site_of_line()));
    // The length is asserted first, as the index 4 below needs it: four digits, a colon and four
    // digits make 9.
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first[4], ':');
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (i != 4) {
            // isxdigit also accepts a to f, so lower case is excluded separately: '7' and 'B'
            // pass, 'b' does not. The cast is needed because these functions take no negative
            // character values.
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(first[i])) &&
                        !std::islower(static_cast<unsigned char>(first[i])))
                << first;
        }
    }
    EXPECT_NE(first, call_site_text(std::source_location::current()));
}

TEST_F(TerminationTest, FailureRunsBothListsInOrderAndExitsOne) {
    ProgramExit end = run_until_exit([] { raise_failure(ERR_PATH_NOT_FOUND); });
    EXPECT_EQ(end.status, EXIT_AFTER_FAILURE);
    EXPECT_EQ(end.code, ERR_PATH_NOT_FOUND);
    EXPECT_EQ(steps, (std::vector<std::string>{"close", "console 76", "handlers"}));
    // rfind with position 0 can match only at the start, so this checks a prefix. The address
    // after it depends on the place of the call and is left open.
    EXPECT_EQ(teletype.rfind("\r\nPath not found in module QUORVEL  at address ", 0), 0u);
    EXPECT_EQ(termination().report, teletype);
}

// A memory request refused by the system (the programs' operator new) is the numbered error
// "Out of memory", with the key wait and exit status 1 of every failure report.
TEST_F(TerminationTest, RefusedMemoryIsTheOutOfMemoryReport) {
    ProgramExit end = run_until_exit([] { report_out_of_memory(); });
    EXPECT_EQ(end.status, EXIT_AFTER_FAILURE);
    EXPECT_EQ(end.code, ERR_OUT_OF_MEMORY);
    EXPECT_EQ(steps, (std::vector<std::string>{"close", "console 7", "handlers"}));
    EXPECT_EQ(teletype.rfind("\r\nOut of memory in module QUORVEL  at address ", 0), 0u);
}

TEST_F(TerminationTest, StartUpFailureSkipsTheRestoringList) {
    // Only the closing is expected: neither the console step nor the handlers' step runs for this
    // code.
    ProgramExit end = run_until_exit([] { raise_failure(STARTUP_INITIALIZATION); });
    EXPECT_EQ(end.status, EXIT_AFTER_FAILURE);
    EXPECT_EQ(steps, (std::vector<std::string>{"close"}));
}

TEST_F(TerminationTest, OrderlyEndWritesNothingAndExitsZero) {
    ProgramExit end = run_until_exit([] { end_program(); });
    EXPECT_EQ(end.status, EXIT_AFTER_END);
    EXPECT_EQ(steps, (std::vector<std::string>{"close", "console 0", "handlers"}));
    EXPECT_TRUE(teletype.empty());
}

TEST_F(TerminationTest, BreakDiscardsKeysWritesBreakAndExitsOne) {
    ProgramExit end = run_until_exit([] { report_break(); });
    EXPECT_EQ(end.status, EXIT_AFTER_FAILURE);
    EXPECT_EQ(end.code, CODE_BREAK);
    EXPECT_EQ(teletype, "*Break*");
    // The waiting keys are discarded before anything is closed.
    EXPECT_EQ(steps, (std::vector<std::string>{"discard", "close", "console 32781", "handlers"}));
}

TEST_F(TerminationTest, RedirectedOutputGetsTheReport) {
    termination().stdout_redirected = true;
    run_until_exit([] { raise_failure(ERR_BAD_FILE_NAME); });
    EXPECT_TRUE(teletype.empty());
    EXPECT_EQ(redirected.rfind("\r\nBad file name in module QUORVEL  at address ", 0), 0u);
}

TEST_F(TerminationTest, FailureWhileClosingReportsAgainAndStillEnds) {
    closes_left_to_fail = 1;
    // The first close fails with error 57 while 61 is being reported. That writes a second report
    // and closes again, this time with success. Both texts stay in the output, the later code is
    // the one kept, and the console and handler steps run once.
    ProgramExit end = run_until_exit([] { raise_failure(ERR_DISK_FULL); });
    EXPECT_EQ(end.status, EXIT_AFTER_FAILURE);
    EXPECT_EQ(end.code, ERR_DEVICE_IO);
    EXPECT_NE(teletype.find("Disk full"), std::string::npos);
    EXPECT_NE(teletype.find("Device I/O error"), std::string::npos);
    EXPECT_EQ(steps, (std::vector<std::string>{"close", "close", "console 57", "handlers"}));
}

TEST_F(TerminationTest, ClosingThatNeverSucceedsStillEnds) {
    closes_left_to_fail = 1000;
    ProgramExit end = run_until_exit([] { raise_failure(ERR_DISK_FULL); });
    EXPECT_EQ(end.status, EXIT_AFTER_FAILURE);
}

TEST_F(TerminationTest, LowLevelFaultExits255WithoutKeyWait) {
    ProgramExit end = run_until_exit([] { report_fault(FAULT_STACK_OVERFLOW); });
    EXPECT_EQ(end.status, EXIT_AFTER_FAULT);
    EXPECT_EQ(teletype, "\r\nrun-time error R6000\r\n- stack overflow\r\n");
    // The console step gets code 0, as at an orderly end, although the exit status tells of a
    // fault.
    EXPECT_EQ(steps, (std::vector<std::string>{"close", "console 0", "handlers"}));
}

TEST_F(TerminationTest, SignalFromOutsideClosesRestoresAndExitsOne) {
    // Called directly, without raising a signal in the test process. The steps equal those of an
    // orderly end; only the exit status differs.
    ProgramExit end = run_until_exit([] { terminate_by_signal(SIGTERM); });
    EXPECT_EQ(end.status, EXIT_AFTER_FAILURE);
    EXPECT_EQ(steps, (std::vector<std::string>{"close", "console 0", "handlers"}));
    EXPECT_TRUE(teletype.empty());
}

// A termination signal that is acted on takes its wake-up with it, so that no later wait (the
// keyboard's, an interpreter's) finds the wake-up readable and spins. In a child, as the
// handlers change the process's signal dispositions; the child's end tells what it found.
TEST(SignalWakeUp, IsTakenWhenTheSignalIsActedOn) {
    const pid_t child = fork();
    if (child == 0) {
        // The child inherits the parent's memory with any recorders an earlier test installed; a
        // fresh object drops them.
        termination() = Termination{};
        install_signal_handlers();
        termination().exit_process = [](int) {
            pollfd ready = {signal_wakeup_fd(), POLLIN, 0};
            // poll with a timeout of 0 returns at once, and 0 means nothing is readable. The
            // descriptor is checked as well, because poll ignores a negative one and would also
            // return 0.
            _exit(signal_wakeup_fd() >= 0 && poll(&ready, 1, 0) == 0 ? 0 : 3);
        };
        // raise returns only after the handler has run, so the noted signal can be read on the
        // next line.
        raise(SIGTERM);
        if (pending_signal() != SIGTERM) {
            _exit(4);
        }
        terminate_by_signal(pending_signal());
        // Reached only if the termination returns, which gives a status of its own.
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the wake-up was left, 4: the signal was not noted";
}

} // namespace

namespace {

// Volatile, so the compiler cannot know that the recursion's stop condition is never met while the
// depth counts up from 0.
volatile int never = -1;

// Recurses until the stack runs out; every frame keeps a buffer and is used after the call.
[[gnu::noinline]] int recurse(int depth) {
    // At least 256 bytes for each call, so 8 MiB are used up within 32768 calls.
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    if (depth == never) {
        return 0;
    }
    // Reading the frame after the call keeps this from being a tail call, which could become a
    // loop that uses no stack.
    return recurse(depth + 1) + frame[0];
}

void overflow_the_stack() {
    recurse(0);
}

volatile std::uintptr_t wild_address = 64; // in the unmapped first page

void write_through_a_wild_pointer() {
    *reinterpret_cast<volatile char*>(wild_address) = 1;
}

struct Fault {
    const char* what;
    void (*cause)();
    const char* report;
};

const Fault FAULTS[] = {
    {"stack overflow", overflow_the_stack, "\r\nrun-time error R6000\r\n- stack overflow\r\n"},
    {"wild pointer", write_through_a_wild_pointer,
     "\r\nrun-time error R6012\r\n- illegal near pointer use\r\n"},
};

// Runs a fault in a child with the program's signal handlers, standard output into a pipe;
// what it wrote and its exit status (-1 when it did not exit).
std::pair<std::string, int> run_fault(void (*cause)()) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return {"", -1};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        // A stack of at most 8 MiB, so that the overflow comes soon also where it is unlimited.
        struct rlimit limit = {};
        getrlimit(RLIMIT_STACK, &limit);
        // Only the child's soft limit is lowered; a smaller one, such as 1 MiB, stays as it is.
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 8u * 1024 * 1024) {
            limit.rlim_cur = 8u * 1024 * 1024;
            setrlimit(RLIMIT_STACK, &limit);
        }
        termination() = Termination{};
        // The handlers must be in place before the fault, or the signal's default action would end
        // the child without a report.
        install_signal_handlers();
        cause();
        // Reached when the cause returns without a fault; the status 0 then fails the test.
        _exit(0);
    }
    // The parent's write end has to be closed before reading, or read would never see the end of
    // the pipe. Reading comes before waitpid so that a child with much output is not blocked on a
    // full pipe.
    close(pipe_ends[1]);
    std::string output;
    char buffer[256];
    for (ssize_t count; (count = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // An exit status lies between 0 and 255, so -1 cannot be mistaken for one.
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

} // namespace

// A stack overflow is told from any other invalid memory access by the fault's address.
TEST(LowLevelFault, StackOverflowAndWildPointerHaveTheirOwnReports) {
    // Each fault gets a child of its own, so one that ends its process does not keep the next from
    // running.
    for (const Fault& fault : FAULTS) {
        SCOPED_TRACE(fault.what);
        auto [output, status] = run_fault(fault.cause);
        EXPECT_EQ(output, fault.report);
        EXPECT_EQ(status, EXIT_AFTER_FAULT);
    }
}
