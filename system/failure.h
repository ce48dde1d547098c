// The one way the program ends: the failure report, the break report and the orderly end.
//
// A FailureCode is 16 bits: the class in the high byte, the number in the low byte. Numbered
// run-time errors are raised with class 0 and looked up under class 10h. Every end runs the
// closing end steps, then (except for class 98h) the restoring end steps, then exits.
// The end steps are slots that the other services fill at start-up, so that this file
// depends on nothing above it. Exit status: 0 after the orderly end, 1 after a failure report
// or a break, 255 after a low-level fault.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "system/exit_status.h"

using FailureCode = std::uint16_t;

// Numbered run-time errors (class 0).
constexpr FailureCode ERR_ILLEGAL_FUNCTION_CALL = 5;
constexpr FailureCode ERR_OVERFLOW = 6;
constexpr FailureCode ERR_OUT_OF_MEMORY = 7;
constexpr FailureCode ERR_DEVICE_TIMEOUT = 24;
constexpr FailureCode ERR_DEVICE_FAULT = 25;
constexpr FailureCode ERR_OUT_OF_PAPER = 27;
constexpr FailureCode ERR_BAD_FILE_NAME_OR_NUMBER = 52;
constexpr FailureCode ERR_FILE_NOT_FOUND = 53;
constexpr FailureCode ERR_BAD_FILE_MODE = 54;
constexpr FailureCode ERR_FILE_ALREADY_OPEN = 55;
constexpr FailureCode ERR_DEVICE_IO = 57;
constexpr FailureCode ERR_DISK_FULL = 61;
constexpr FailureCode ERR_INPUT_PAST_END = 62;
constexpr FailureCode ERR_BAD_RECORD_NUMBER = 63;
constexpr FailureCode ERR_BAD_FILE_NAME = 64;
constexpr FailureCode ERR_TOO_MANY_FILES = 67;
constexpr FailureCode ERR_DEVICE_UNAVAILABLE = 68;
constexpr FailureCode ERR_PERMISSION_DENIED = 70;
constexpr FailureCode ERR_DISK_NOT_READY = 71;
constexpr FailureCode ERR_DISK_MEDIA = 72;
constexpr FailureCode ERR_PATH_FILE_ACCESS = 75;
constexpr FailureCode ERR_PATH_NOT_FOUND = 76;

// Texts of reports and prompts (class 80h).
constexpr FailureCode TEXT_HIT_ANY_KEY = 0x8007;
constexpr FailureCode TEXT_IN = 0x8008;
constexpr FailureCode TEXT_MODULE = 0x800B;
constexpr FailureCode TEXT_AT_ADDRESS = 0x800C;
constexpr FailureCode CODE_BREAK = 0x800D;

// Fatal run-time conditions (class 90h) and start-up failures (class 98h).
constexpr FailureCode FATAL_STRING_SPACE = 0x9000;
constexpr FailureCode FATAL_OUT_OF_STACK = 0x9007;
constexpr FailureCode STARTUP_PLATFORM_VERSION = 0x9800;
constexpr FailureCode STARTUP_INITIALIZATION = 0x9801;
constexpr FailureCode STARTUP_OUT_OF_MEMORY = 0x9802;
constexpr FailureCode STARTUP_MEMORY_ARENA = 0x9803;
constexpr FailureCode STARTUP_FAR_HEAP = 0x9804;

// Low-level faults (class 9Ah) and their heading.
constexpr FailureCode FAULT_STACK_OVERFLOW = 0x9A00;
constexpr FailureCode FAULT_FLOATING_POINT = 0x9A02;
constexpr FailureCode FAULT_DIVIDE_BY_ZERO = 0x9A03;
constexpr FailureCode FAULT_ARGUMENT_SPACE = 0x9A08;
constexpr FailureCode FAULT_ENVIRONMENT_SPACE = 0x9A09;
constexpr FailureCode FAULT_NEAR_POINTER = 0x9A0C;
constexpr FailureCode FAULT_FAR_POINTER = 0x9A0D;
constexpr FailureCode FAULT_CONTROL_BREAK = 0x9A0E;
constexpr FailureCode FAULT_UNEXPECTED_INTERRUPT = 0x9A0F;
constexpr FailureCode FAULT_HEADING = 0x9AFF;

constexpr std::string_view MODULE_NAME_FIELD = "QUORVEL ";

// The end-step slots and the facts about the console that termination needs. Filled once at
// start-up by the services; a slot left empty does nothing.
struct Termination {
    // Closing list: every data channel is closed (filled by the data file channel).
    void (*close_all)() = nullptr;
    // Restoring list, slot 1: the console's end step. It gets the termination code and does
    // the key wait when the code asks for it, then gives the display back.
    void (*console_end)(FailureCode code) = nullptr;
    // Restoring list, slot 2: the signal handlers installed at start-up are taken out again.
    void (*restore_handlers)() = nullptr;
    // The console's teletype writer: text at the visible cursor, CR to column 1, LF one row
    // down, scrolling all 25 rows at the bottom. Without it, report text goes to fd 1.
    void (*write_teletype)(std::string_view text) = nullptr;
    // Discards the keys typed ahead (the keyboard's, for the break report).
    void (*discard_keys)() = nullptr;
    // Writes bytes to standard output when it is redirected. Without it, to fd 1.
    void (*write_redirected)(std::string_view bytes) = nullptr;
    // Writes the report once more after the terminal was given back, so that it stays in the
    // terminal's scrollback (filled by the terminal layer when standard output is a terminal).
    void (*write_after_restore)(std::string_view bytes) = nullptr;
    // Ends what the program started and still waits for (the command interpreter), once the
    // terminal was given back; filled only while such a program runs.
    void (*end_started_programs)() = nullptr;
    // Ends the process. Tests put a function here that throws instead.
    void (*exit_process)(int status) = nullptr;
    // The console flags, set once at start-up.
    bool stdin_redirected = false;
    bool stdout_redirected = false;
    // Whether the program is already ending, its termination code, and the report written.
    bool ending = false;
    int passes = 0; // how often termination has started, a failure while ending restarts it
    int status = 0; // the exit status of the end under way
    FailureCode code = 0;
    std::string report;
};

// The one termination record of the run.
Termination& termination();

// The text of a code's row; class 0 is looked up as class 10h, a code without a row as 10FFh.
std::string message_text(FailureCode code);

// A stable identification of a call site in the form XXXX:XXXX (upper-case hex).
std::string call_site_text(const std::source_location& site);

// The bytes of the report line for a code raised at a site: line break, message, location
// part (codes below 9800h only), line break.
std::string failure_report(FailureCode code, const std::source_location& site);

// Writes text where reports go: to standard output when it is redirected (write_redirected),
// otherwise through the console's teletype writer (fd 1 when there is none).
void write_console_text(std::string_view text);

// Writes the failure report for code and ends the program. Never returns.
[[noreturn]] void raise_failure(FailureCode code,
                                std::source_location site = std::source_location::current());

// Discards typed-ahead keys, writes "*Break*" and ends the program with code 800Dh.
[[noreturn]] void report_break();

// A memory request that the system refused: the failure report "Out of memory" (error 7).
// Should the report itself find no memory, the program aborts (the low-level fault report).
[[noreturn]] void report_out_of_memory(std::source_location site = std::source_location::current());

// The orderly end: no report, no key wait, exit status 0.
[[noreturn]] void end_program();

// Runs the end-step lists for a termination code and exits with the status it calls for.
[[noreturn]] void terminate_program(FailureCode code);

// A signal from outside (SIGHUP, SIGTERM, SIGINT and the other ending signals): channels
// closed, display given back, exit 1.
[[noreturn]] void terminate_by_signal(int signal_number);

// A low-level fault (class 9Ah): "run-time error " and the fault's text, then the end steps
// without a key wait, exit status 255.
[[noreturn]] void report_fault(FailureCode fault);

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is closed, so that no
// file the program opens later becomes its standard input or output. Called first of all.
void open_closed_standard_streams();

// Sets the signal mask to empty (an inherited one could hold back SIGTERM) and installs the
// handlers: SIGHUP, SIGTERM, SIGINT and every other signal whose default ends the process only
// note the signal (the waits act on it: exit 1); SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL,
// SIGTRAP and SIGSYS are faults (emergency end, exit 255); SIGPIPE and SIGXFSZ are ignored so
// that a full medium shows as a failed write.
void install_signal_handlers();

// The signal noted by a handler and not yet acted on, 0 when none.
int pending_signal();

// Ends the program when a termination signal was noted. Every wait and every blocking call that
// returns EINTR calls it before it goes on. While the program is ending already (the failure
// report's key wait, the terminal given back) the end is cut short: the terminal is given back
// at once and the program exits with the status of the end under way.
void end_if_signalled();

// Notes the process group of a program started and not yet reaped (0 when there is none): a
// fault signal sends it SIGKILL before the editor ends, as nothing can be waited for there.
void set_started_group(int group);

// A descriptor that becomes readable when a signal has been noted, so that a wait for keys
// can include it in its poll; -1 before install_signal_handlers.
int signal_wakeup_fd();

// The terminal's own emergency restore, safe to call from a signal handler (filled by the
// terminal layer; writes precomputed bytes and the saved terminal modes).
extern void (*emergency_terminal_restore)();
