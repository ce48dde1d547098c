// The failure report and the termination that every end of the program passes through.
//
// The message table is a fixed array of (code, text). A report is built as bytes and written
// where reports go (redirected standard output, else the console's teletype writer). The end
// steps are slots in the Termination record; termination runs the closing slot, then (not
// for class 98h) the restoring slots, then exits with the status the end calls for. A fault
// signal is reported from an alternate stack; a SIGSEGV at an address in the main stack's
// reach or the guard gap below it is the stack overflow.
#include "system/failure.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "system/posix_calls.h"

void (*emergency_terminal_restore)() = nullptr;

namespace {

struct MessageRow {
    FailureCode code;
    std::string_view text;
};

constexpr std::array MESSAGES = {
    MessageRow{0x1005, "Illegal function call"},
    MessageRow{0x1006, "Overflow"},
    MessageRow{0x1007, "Out of memory"},
    MessageRow{0x1018, "Device timeout"},
    MessageRow{0x1019, "Device fault"},
    MessageRow{0x101B, "Out of paper"},
    MessageRow{0x1034, "Bad file name or number"},
    MessageRow{0x1035, "File not found"},
    MessageRow{0x1036, "Bad file mode"},
    MessageRow{0x1037, "File already open"},
    MessageRow{0x1039, "Device I/O error"},
    MessageRow{0x103D, "Disk full"},
    MessageRow{0x103E, "Input past end of file"},
    MessageRow{0x103F, "Bad record number"},
    MessageRow{0x1040, "Bad file name"},
    MessageRow{0x1043, "Too many files"},
    MessageRow{0x1044, "Device unavailable"},
    MessageRow{0x1046, "Permission denied"},
    MessageRow{0x1047, "Disk not ready"},
    MessageRow{0x1048, "Disk-media error"},
    MessageRow{0x104B, "Path/File access error"},
    MessageRow{0x104C, "Path not found"},
    MessageRow{0x10FF, "Unprintable error"},
    MessageRow{0x8007, "Hit any key to return to system"},
    MessageRow{0x8008, " in "},
    MessageRow{0x800B, "module "},
    MessageRow{0x800C, " at address "},
    MessageRow{0x800D, "*Break*"},
    MessageRow{0x9000, "String space corrupt"},
    MessageRow{0x9007, "Out of stack space"},
    MessageRow{0x9800, "Requires DOS 2.10 or later"},
    MessageRow{0x9801, "Error during run-time initialization"},
    MessageRow{0x9802, "Out of memory"},
    MessageRow{0x9803, "DOS memory-arena error"},
    MessageRow{0x9804, "Far heap corrupt"},
    MessageRow{0x9A00, "R6000\r\n- stack overflow\r\n"},
    MessageRow{0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    MessageRow{0x9A03, "R6003\r\n- integer divide by 0\r\n"},
    MessageRow{0x9A08, "R6008\r\n- not enough space for arguments\r\n"},
    MessageRow{0x9A09, "R6009\r\n- not enough space for environment\r\n"},
    MessageRow{0x9A0C, "R6012\r\n- illegal near pointer use\r\n"},
    MessageRow{0x9A0D, "R6013\r\n- illegal far pointer use\r\n"},
    MessageRow{0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"},
    MessageRow{0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
    MessageRow{0x9AFF, "\r\nrun-time error "},
};

constexpr std::string_view LINE_BREAK = "\r\n";

// How many times termination may start over after a failure inside it before it gives up
// and exits at once; a medium failing on every close must not loop for ever.
constexpr int TERMINATION_RESTARTS = 4;

volatile std::sig_atomic_t noted_signal = 0;
volatile std::sig_atomic_t started_group = 0;
int wakeup_pipe[2] = {-1, -1};

// A fault up to this many pages below the lowest address of the main stack still counts as
// running into the stack's guard: the kernel keeps a gap of 256 pages below a growing stack,
// and one large frame may step over part of it.
constexpr std::uintptr_t STACK_GUARD_PAGES = 512;

// The addresses at which a fault counts as the main stack's: from the guard gap below the
// lowest address the stack may take up to its end, found at start; both 0 when they could not
// be found.
std::uintptr_t stack_fault_low = 0;
std::uintptr_t stack_end = 0;

// The row of a code, or nothing.
const MessageRow* find_message(FailureCode code) {
    for (const MessageRow& row : MESSAGES) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

// Writes part of a report to standard output, ignoring failures: there is nowhere left to
// report them.
void write_report(std::string_view text) {
    write_all(STDOUT_FILENO, text, OnInterrupt::GIVE_UP);
}

[[noreturn]] void exit_with(int status) {
    if (termination().exit_process != nullptr) {
        termination().exit_process(status);
    }
    std::_Exit(status);
}

// What every end does once the terminal is given back: the report again for the scrollback,
// what the program started ended, then the exit with the status of the end under way.
[[noreturn]] void leave() {
    Termination& t = termination();
    if (!t.report.empty() && !t.stdout_redirected && t.write_after_restore != nullptr) {
        t.write_after_restore(t.report);
    }
    if (t.end_started_programs != nullptr) {
        std::exchange(t.end_started_programs, nullptr)();
    }
    exit_with(t.status);
}

// The closing list, then the restoring list unless skipped, then the rest of the end. The key
// wait code tells the console's end step whether to wait.
[[noreturn]] void finish(FailureCode key_wait_code, bool restore, int status) {
    Termination& t = termination();
    t.ending = true;
    t.status = status;
    if (++t.passes > TERMINATION_RESTARTS) {
        exit_with(status);
    }
    if (t.close_all != nullptr) {
        t.close_all();
    }
    if (restore) {
        if (t.console_end != nullptr) {
            t.console_end(key_wait_code);
        }
        if (t.restore_handlers != nullptr) {
            t.restore_handlers();
        }
    } else if (emergency_terminal_restore != nullptr) {
        // Even when the restoring list is skipped, the user's terminal must not stay raw.
        emergency_terminal_restore();
    }
    leave();
}

// A signal acted on: noted no more, and its wake-up taken too, so that no later wait sees it.
void take_noted_signal() {
    noted_signal = 0;
    char bytes[16];
    while (wakeup_pipe[0] >= 0 && ::read(wakeup_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// A signal while the program is ending already: whatever step of the end was waiting (the key
// wait after a report, a write of the terminal's modes) is not finished; the terminal is given
// back at once and the end goes on from there.
[[noreturn]] void end_at_once() {
    take_noted_signal();
    if (emergency_terminal_restore != nullptr) {
        emergency_terminal_restore();
    }
    if (termination().restore_handlers != nullptr) {
        termination().restore_handlers();
    }
    leave();
}

void note_signal(int signal_number) {
    noted_signal = signal_number;
    if (wakeup_pipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeup_pipe[1], &byte, 1);
    }
}

// Notes the range of the main thread's stack: from just above the caller's frame (the stack's
// top as far as a fault matters) down to as far as RLIMIT_STACK lets it grow. Only an
// unlimited stack needs glibc's answer, which reads the process's memory map.
[[gnu::noinline]] void find_main_stack() {
    const auto top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t guard_reach = STACK_GUARD_PAGES * page;
    const auto note_lowest = [guard_reach](std::uintptr_t lowest) {
        stack_fault_low = lowest > guard_reach ? lowest - guard_reach : 0;
    };
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < top) {
        // Only the low end matters: an overflow faults there, and nothing above this frame
        // faults for growing. The page the frame is in is the last one counted.
        stack_end = (top + page) & ~(page - 1);
        note_lowest(stack_end - static_cast<std::uintptr_t>(limit.rlim_cur));
        return;
    }
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        return;
    }
    void* lowest = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &lowest, &size) == 0) {
        note_lowest(reinterpret_cast<std::uintptr_t>(lowest));
        stack_end = reinterpret_cast<std::uintptr_t>(lowest) + size;
    }
    pthread_attr_destroy(&attributes);
}

// Whether a SIGSEGV came from the stack running out: a fault of the memory system (not a
// signal sent) at an address the stack holds or the guard gap below it. Inside the stack's
// range nothing else faults, as the kernel grows the stack there on demand.
bool is_stack_overflow(const siginfo_t* info) {
    if (info == nullptr || info->si_code <= 0 || stack_end == 0) {
        return false;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    return address >= stack_fault_low && address < stack_end;
}

// The fault of a synchronous signal: the terminal given back, the channels closed, the
// low-level report written, exit 255. Only async-signal-safe steps in practice.
void fault_signal(int signal_number, siginfo_t* info, void*) {
    FailureCode fault = FAULT_UNEXPECTED_INTERRUPT;
    if (signal_number == SIGSEGV) {
        fault = is_stack_overflow(info) ? FAULT_STACK_OVERFLOW : FAULT_NEAR_POINTER;
    } else if (signal_number == SIGBUS) {
        fault = FAULT_FAR_POINTER;
    } else if (signal_number == SIGFPE) {
        fault = FAULT_DIVIDE_BY_ZERO;
    }
    // Ending for good: no wait from here on acts on a termination signal. What the program
    // started must not outlive it, and there is no waiting for it here.
    termination().ending = true;
    if (started_group > 0) {
        kill(-started_group, SIGKILL);
    }
    if (termination().close_all != nullptr) {
        termination().close_all();
    }
    if (emergency_terminal_restore != nullptr) {
        emergency_terminal_restore();
    }
    write_report(find_message(FAULT_HEADING)->text);
    write_report(find_message(fault)->text);
    std::_Exit(EXIT_AFTER_FAULT);
}

// SIGHUP, SIGTERM and SIGINT, and every other signal whose default would end the process
// without a word (the real-time signals too, below): each ends the program as SIGTERM does, so
// that the terminal is given back and the channels are closed. A fault's core dump, the
// default of SIGQUIT, is of no use to the user of an editor.
constexpr std::array NOTED_SIGNALS = {SIGHUP,  SIGTERM, SIGINT,   SIGQUIT,   SIGUSR1,
                                      SIGUSR2, SIGALRM, SIGXCPU,  SIGVTALRM, SIGPROF,
                                      SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr std::array FAULT_SIGNALS = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGTRAP, SIGSYS};
constexpr std::array IGNORED_SIGNALS = {SIGPIPE, SIGXFSZ};
// An ignored SIGCHLD survives exec; the kernel would then reap the interpreter itself, and its
// exit status (a failed backup copy) would be lost.
constexpr std::array DEFAULT_SIGNALS = {SIGCHLD};

// The fault handlers are taken out again. SIGHUP, SIGTERM and SIGINT keep their noting
// handler: the program is ending already, and a hang-up that the shell passes on after the
// terminal closed must not turn the exit status into a death by signal.
void restore_signal_handlers() {
    for (int number : FAULT_SIGNALS) {
        std::signal(number, SIG_DFL);
    }
}

} // namespace

[[gnu::hot]] Termination& termination() {
    static Termination record;
    return record;
}

std::string message_text(FailureCode code) {
    if ((code >> 8) == 0) {
        code = static_cast<FailureCode>(0x1000 | code);
    }
    const MessageRow* row = find_message(code);
    if (row == nullptr) {
        row = find_message(0x10FF);
    }
    return std::string(row->text);
}

std::string call_site_text(const std::source_location& site) {
    // FNV-1a over the file's base name, line and column: the same call gives the same value
    // in every build of the same source, wherever the build tree lies.
    std::string_view file = site.file_name();
    std::size_t slash = file.find_last_of('/');
    if (slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](std::uint32_t byte) {
        hash ^= byte;
        hash *= 16777619u;
    };
    for (unsigned char c : file) {
        mix(c);
    }
    for (std::uint32_t value : {site.line(), site.column()}) {
        for (int shift = 0; shift < 32; shift += 8) {
            mix((value >> shift) & 0xFF);
        }
    }
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(hash >> 16),
                  static_cast<unsigned>(hash & 0xFFFF));
    return text;
}

std::string failure_report(FailureCode code, const std::source_location& site) {
    std::string report(LINE_BREAK);
    report += message_text(code);
    if (code < STARTUP_PLATFORM_VERSION) {
        report += message_text(TEXT_IN);
        report += message_text(TEXT_MODULE);
        report += MODULE_NAME_FIELD;
        report += message_text(TEXT_AT_ADDRESS);
        report += call_site_text(site);
    }
    report += LINE_BREAK;
    return report;
}

void write_console_text(std::string_view text) {
    const Termination& t = termination();
    if (t.stdout_redirected) {
        if (t.write_redirected != nullptr) {
            t.write_redirected(text);
        } else {
            write_report(text);
        }
    } else if (t.write_teletype != nullptr) {
        t.write_teletype(text);
    } else {
        write_report(text);
    }
}

void raise_failure(FailureCode code, std::source_location site) {
    Termination& t = termination();
    t.code = code;
    std::string report = failure_report(code, site);
    t.report += report;
    write_console_text(report);
    terminate_program(code);
}

void report_break() {
    Termination& t = termination();
    if (t.discard_keys != nullptr) {
        t.discard_keys();
    }
    t.code = CODE_BREAK;
    std::string text = message_text(CODE_BREAK);
    t.report += text + std::string(LINE_BREAK);
    write_console_text(text);
    terminate_program(CODE_BREAK);
}

void report_out_of_memory(std::source_location site) {
    static bool reporting = false;
    if (reporting) {
        std::abort();
    }
    reporting = true;
    raise_failure(ERR_OUT_OF_MEMORY, site);
}

void end_program() {
    terminate_program(0);
}

void terminate_program(FailureCode code) {
    termination().code = code;
    bool restore = code < STARTUP_PLATFORM_VERSION || code >= FAULT_STACK_OVERFLOW;
    finish(code, restore, code == 0 ? EXIT_AFTER_END : EXIT_AFTER_FAILURE);
}

void terminate_by_signal(int signal_number) {
    take_noted_signal();
    (void)signal_number;
    finish(0, true, EXIT_AFTER_FAILURE);
}

void report_fault(FailureCode fault) {
    std::string text = message_text(FAULT_HEADING) + message_text(fault);
    termination().report += text;
    write_console_text(text);
    finish(0, true, EXIT_AFTER_FAULT);
}

void open_closed_standard_streams() {
    for (int handle = STDIN_FILENO; handle <= STDERR_FILENO; ++handle) {
        if (fcntl(handle, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // The lowest free number is this one: the lower ones are open by now.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened != handle) {
            // Without /dev/null the first file opened would become this stream: no run is safe.
            std::_Exit(EXIT_AFTER_FAILURE);
        }
    }
}

void install_signal_handlers() {
    // A mask inherited from the parent would hold back the signals the program acts on.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (wakeup_pipe[0] < 0 && ::pipe2(wakeup_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakeup_pipe[0] = wakeup_pipe[1] = -1;
    }
    struct sigaction noted = {};
    noted.sa_handler = note_signal;
    sigemptyset(&noted.sa_mask);
    for (int number : NOTED_SIGNALS) {
        sigaction(number, &noted, nullptr);
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        sigaction(number, &noted, nullptr);
    }
    // The fault handler runs on its own stack so that a stack overflow can still report.
    find_main_stack();
    static std::array<char, 64 * 1024> fault_stack;
    stack_t alternate = {};
    alternate.ss_sp = fault_stack.data();
    alternate.ss_size = fault_stack.size();
    sigaltstack(&alternate, nullptr);
    struct sigaction fault = {};
    fault.sa_sigaction = fault_signal;
    fault.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&fault.sa_mask);
    for (int number : FAULT_SIGNALS) {
        sigaction(number, &fault, nullptr);
    }
    for (int number : IGNORED_SIGNALS) {
        std::signal(number, SIG_IGN);
    }
    for (int number : DEFAULT_SIGNALS) {
        std::signal(number, SIG_DFL);
    }
    termination().restore_handlers = restore_signal_handlers;
}

int pending_signal() {
    return noted_signal;
}

[[gnu::hot]] void end_if_signalled() {
    if (noted_signal == 0) {
        return;
    }
    if (termination().ending) {
        end_at_once();
    }
    terminate_by_signal(noted_signal);
}

void set_started_group(int group) {
    started_group = group;
}

[[gnu::hot]] int signal_wakeup_fd() {
    return wakeup_pipe[0];
}
