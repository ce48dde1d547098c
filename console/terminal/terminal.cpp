// Start-up of the real terminal and the ways back out of it.
//
// /dev/tty carries the screen (its terminfo entry loaded with setupterm, raw modes set here,
// the alternate screen and the keypad strings switched on); keys come from it, or byte by byte
// from standard input when that is redirected. Without /dev/tty the program runs headless. The
// normal end and the emergency restore, run from signal handlers, write the same bytes prepared
// here at start and put the saved terminal modes back, both async-signal-safe.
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

namespace {

// The bytes and modes that give the terminal back, at the end and from a signal handler alike,
// prepared while it is safe to allocate.
struct EmergencyRestore {
    char bytes[512] = {};
    std::size_t length = 0;
    struct termios modes = {};
    int fd = -1;
    volatile sig_atomic_t armed = 0;
};

EmergencyRestore emergency;
int resize_pipe[2] = {-1, -1};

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

// Raw keys (no signals, no flow control, CR as typed), no echo, output as sent.
void set_raw_modes(int tty_fd, struct termios modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(tty_fd, TCSADRAIN, &modes);
}

// Opens the screen on the terminal, its terminfo entry current: raw modes, the alternate screen
// and the keypad strings (smkx) switched on.
void open_screen(int tty_fd, bool utf8) {
    struct termios modes = {};
    tcgetattr(tty_fd, &modes);
    prepare_restore(tty_fd, modes);
    set_raw_modes(tty_fd, modes);
    write_fully(tty_fd, terminfo_string("smcup") + terminfo_string("smkx"));
    start_presenter(utf8);
}

} // namespace

void write_fully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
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

TerminalState& terminal_state() {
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
    state.tty_fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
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
    // The alternate screen starts empty with its cursor at the top left.
    start_console(1, 1, t.stdout_redirected);
    install_console_end_step();
}
