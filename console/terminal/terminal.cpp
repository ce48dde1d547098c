// Start-up of the real terminal and the ways back out of it.
//
// /dev/tty, or standard input's terminal where /dev/tty cannot be opened, carries the screen
// (its terminfo entry loaded with setupterm, raw modes set here, the alternate screen and the
// keypad strings switched on); keys come from it, or byte by byte from standard input when that
// is redirected. Without any terminal the program runs headless. The normal end and the
// emergency restore, run from signal handlers, write the same bytes prepared here at start and
// put the saved terminal modes back, both async-signal-safe; so do SIGTSTP's handler, which
// gives the terminal back before the stop, and SIGCONT's, which takes it again.
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/end_step.h"
#include "console/screen.h"
#include "console/terminal/frame.h"
#include "console/terminal/terminal.h"
#include "console/terminal/terminal_internal.h"
#include "system/failure.h"
#include "system/posix_calls.h"

namespace {

// The bytes and modes that give the terminal back, at the end and from a signal handler alike,
// prepared while it is safe to allocate.
struct EmergencyRestore {
    char bytes[512] = {};
    std::size_t length = 0;
    struct termios modes = {};
    int fd = -1;
    volatile sig_atomic_t armed = 0;
    // What takes the terminal again after a stop: the raw modes, the alternate screen and the
    // keypad strings.
    char resume_bytes[128] = {};
    std::size_t resume_length = 0;
    struct termios raw_modes = {};
};

EmergencyRestore emergency;
int resize_pipe[2] = {-1, -1};
// Set by the SIGCONT handler: the terminal was taken again and must be drawn anew, all of it.
volatile sig_atomic_t continued = 0;
// How often the SIGCONT handler has run.
volatile sig_atomic_t continues = 0;

void continue_after_stop(int);

// The SIGTSTP handler: the terminal is given back as at the end (normal screen, modes found),
// then the program stops as SIGTSTP's default would stop it; SIGCONT's handler takes the
// terminal again. In a process group that no shell controls (orphaned) the kernel drops the
// stop, as it would drop the default's: then the terminal is taken again at once. Only
// async-signal-safe steps.
void stop_for_signal(int signal_number) {
    const int saved_errno = errno;
    const sig_atomic_t continues_before = continues;
    if (emergency.armed != 0) {
        write_all(emergency.fd, std::string_view(emergency.bytes, emergency.length),
                  OnInterrupt::GIVE_UP);
        tcsetattr(emergency.fd, TCSADRAIN, &emergency.modes);
    }
    struct sigaction stop = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction handler = {};
    sigaction(signal_number, &stop, &handler);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    raise(signal_number);
    // Unblocked, the signal takes its default action: the program stops here until SIGCONT.
    sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
    sigaction(signal_number, &handler, nullptr);
    if (continues == continues_before) {
        continue_after_stop(SIGCONT);
    }
    errno = saved_errno;
}

// The SIGCONT handler, after any stop (SIGTSTP, SIGSTOP, a background read): raw modes, the
// alternate screen and the keypad strings again, and the wait for keys woken to draw it all.
void continue_after_stop(int) {
    const int saved_errno = errno;
    continues = continues + 1;
    if (emergency.armed != 0) {
        tcsetattr(emergency.fd, TCSADRAIN, &emergency.raw_modes);
        write_all(emergency.fd, std::string_view(emergency.resume_bytes, emergency.resume_length),
                  OnInterrupt::GIVE_UP);
        continued = 1;
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = write(resize_pipe[1], &byte, 1);
    }
    errno = saved_errno;
}

void write_to_standard_output(std::string_view bytes) {
    write_fully(STDOUT_FILENO, bytes);
}

// The SIGWINCH handler: wakes the wait for keys through the pipe.
void note_resize(int) {
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(resize_pipe[1], &byte, 1);
    errno = saved_errno;
}

// Prepares the bytes that leave the alternate screen with a plain visible cursor, the keypad
// strings off, and the modes found. The screen is cleared first: a terminal without an
// alternate screen keeps nothing of the page then, and tmux, which fits the alternate screen
// back to the size it was entered at when leaving it, moves no rows of it into the normal
// screen's history.
void prepare_restore(int tty_fd, const struct termios& modes) {
    std::string bytes = terminfo_string("Se") + terminfo_string("cnorm") + plain_style_bytes();
    bytes += terminfo_string("rmkx") + final_clear_bytes() + terminfo_string("rmcup");
    const std::size_t length = std::min(bytes.size(), sizeof emergency.bytes);
    std::memcpy(emergency.bytes, bytes.data(), length);
    emergency.length = length;
    emergency.modes = modes;
    emergency.fd = tty_fd;
    emergency.armed = 1;
    emergency_terminal_restore = give_terminal_back;
}

// Prepares what takes the terminal again after a stop and puts the handlers for SIGTSTP and
// SIGCONT in place. A typed Ctrl-Z is no signal (raw modes): it stays the byte 26.
void prepare_resume(const struct termios& raw_modes, const std::string& bytes) {
    const std::size_t length = std::min(bytes.size(), sizeof emergency.resume_bytes);
    std::memcpy(emergency.resume_bytes, bytes.data(), length);
    emergency.resume_length = length;
    emergency.raw_modes = raw_modes;
    struct sigaction action = {};
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    action.sa_handler = stop_for_signal;
    sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = continue_after_stop;
    sigaction(SIGCONT, &action, nullptr);
}

// A pipe that becomes readable on SIGWINCH, so that a wait for keys wakes up for a resize.
void watch_resizes() {
    if (pipe2(resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = note_resize;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
    terminal_state().resize_fd = resize_pipe[0];
}

// Ends start-up when the terminal cannot be used: the cause on standard error first.
[[noreturn]] void fail_to_start(const std::string& cause) {
    std::fprintf(stderr, "quorvel: %s\n", cause.c_str());
    raise_failure(STARTUP_INITIALIZATION);
}

// The terminal: /dev/tty, else standard input's terminal (no controlling terminal, or no
// descriptor left for another handle on it); -1 when there is none at all. A terminal that is
// there but cannot be opened ends start-up with the reason: a run that nobody can see must not
// go on as if there were no terminal.
int open_terminal() {
    const int tty_fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty_fd >= 0) {
        return tty_fd;
    }
    const int error_number = errno;
    if (isatty(STDIN_FILENO) != 0) {
        return STDIN_FILENO;
    }
    if (error_number == ENXIO && isatty(STDOUT_FILENO) == 0) {
        return -1; // no controlling terminal and no standard stream on one: nothing is shown
    }
    fail_to_start(std::string("cannot open the terminal /dev/tty: ") + std::strerror(error_number));
}

// Raw keys (no signals, no flow control, CR as typed), no echo, output as sent; returns them.
struct termios set_raw_modes(int tty_fd, struct termios modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(tty_fd, TCSADRAIN, &modes);
    return modes;
}

// Opens the screen on the terminal, its terminfo entry current: raw modes, the alternate screen
// and the keypad strings (smkx) switched on.
void open_screen(int tty_fd, bool utf8) {
    struct termios modes = {};
    tcgetattr(tty_fd, &modes);
    prepare_restore(tty_fd, modes);
    const std::string screen_on = terminfo_string("smcup") + terminfo_string("smkx");
    prepare_resume(set_raw_modes(tty_fd, modes), screen_on);
    write_fully(tty_fd, screen_on);
    start_presenter(utf8);
}

} // namespace

// A write can wait for ever (standard output a pipe that nobody reads): a termination signal,
// which interrupts it, ends the program. While the program is ending, and in the fault handler,
// an interrupted write is given up instead: ending must not start again or wait.
[[gnu::hot]] void write_fully(int fd, std::string_view bytes) {
    write_all(fd, bytes,
              termination().ending ? OnInterrupt::GIVE_UP : OnInterrupt::END_IF_SIGNALLED);
}

// Only async-signal-safe steps: this also runs from the signal handlers.
void give_terminal_back() {
    if (emergency.armed == 0) {
        return;
    }
    emergency.armed = 0;
    write_fully(emergency.fd, std::string_view(emergency.bytes, emergency.length));
    tcsetattr(emergency.fd, TCSADRAIN, &emergency.modes);
}

bool take_continued() {
    if (continued == 0) {
        return false;
    }
    continued = 0;
    return true;
}

[[gnu::hot]] TerminalState& terminal_state() {
    static TerminalState state;
    return state;
}

void start_terminal() {
    Termination& t = termination();
    t.stdin_redirected = isatty(STDIN_FILENO) == 0;
    t.stdout_redirected = isatty(STDOUT_FILENO) == 0;
    std::setlocale(LC_CTYPE, "");
    const TypedEncoding encoding = typed_encoding(nl_langinfo(CODESET));
    const bool utf8 = encoding == TypedEncoding::UTF8;
    const char* terminal_name = std::getenv("TERM");
    const std::string name = terminal_name == nullptr ? "" : terminal_name;

    TerminalState& state = terminal_state();
    state.tty_fd = open_terminal();
    if (state.tty_fd >= 0) {
        if (const std::string problem = load_terminal_entry(name, state.tty_fd); !problem.empty()) {
            fail_to_start(problem);
        }
    }
    start_input(name, t.stdin_redirected, encoding);
    if (state.tty_fd >= 0) {
        watch_resizes();
        open_screen(state.tty_fd, utf8);
        if (!t.stdout_redirected) {
            t.write_after_restore = write_to_standard_output;
        }
    }
    // Everything the run needs of the entry has been taken out of it.
    release_terminal_entry();
    // The alternate screen starts empty with its cursor at the top left.
    start_console(1, 1, t.stdout_redirected);
    install_console_end_step();
}
