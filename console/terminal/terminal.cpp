// Start-up of the real terminal and the ways back out of it.
//
// /dev/tty carries the screen (ncursesw on the alternate screen, raw modes, the keypad
// strings switched on); keys come from it, or byte by byte from standard input when that is
// redirected. Without /dev/tty the program runs headless. The emergency restore, run from
// signal handlers, only writes bytes prepared here at start and puts the saved terminal
// modes back, both async-signal-safe.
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

#define NCURSES_NOMACROS
#include <curses.h>

#include "console/end_step.h"
#include "console/screen.h"
#include "console/terminal/terminal.h"
#include "console/terminal/terminal_internal.h"
#include "system/failure.h"

namespace {

// The bytes and modes the emergency restore sends, prepared while it is safe to allocate.
struct EmergencyRestore {
    char bytes[256] = {};
    std::size_t length = 0;
    struct termios modes = {};
    int fd = -1;
    volatile sig_atomic_t armed = 0;
};

EmergencyRestore emergency;
int resize_pipe[2] = {-1, -1};

// Gives the terminal back from a signal handler: the prepared bytes, then the saved modes.
void restore_in_emergency() {
    if (emergency.armed == 0) {
        return;
    }
    emergency.armed = 0;
    [[maybe_unused]] const ssize_t ignored = write(emergency.fd, emergency.bytes, emergency.length);
    tcsetattr(emergency.fd, TCSADRAIN, &emergency.modes);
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

// A capability string without its padding ("$<5>"), which only tputs understands.
std::string unpadded(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    std::string text = value;
    for (std::size_t start = text.find("$<"); start != std::string::npos;
         start = text.find("$<", start)) {
        const std::size_t end = text.find('>', start);
        if (end == std::string::npos) {
            break;
        }
        text.erase(start, end + 1 - start);
    }
    return text;
}

// Prepares the bytes that leave the alternate screen with a plain visible cursor.
void prepare_emergency_restore(int tty_fd, const struct termios& modes) {
    std::string bytes = unpadded("Se");
    for (const char* name : {"cnorm", "sgr0", "rmkx", "rmcup"}) {
        bytes += unpadded(name);
    }
    const std::size_t length = std::min(bytes.size(), sizeof emergency.bytes);
    std::memcpy(emergency.bytes, bytes.data(), length);
    emergency.length = length;
    emergency.modes = modes;
    emergency.fd = tty_fd;
    emergency.armed = 1;
    emergency_terminal_restore = restore_in_emergency;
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

// Makes curses send each update in as few writes as its buffer allows. Until the screen has
// been ended once, ncurses (6.4) flushes its output at every cursor move of an update: for a
// page, one write per row. Ending and resuming it before anything is drawn, while the modes
// are still the ones found, changes nothing but leaving and re-entering the alternate screen.
void buffer_updates() {
    endwin();
    doupdate();
}

// Opens the screen with ncursesw on the terminal: raw keys, no echo, CR as typed, the keypad
// strings of terminfo switched on. Fails start-up when ncurses refuses the terminal.
void open_screen(int tty_fd, const char* terminal_name, bool utf8) {
    FILE* tty_file = fdopen(tty_fd, "r+");
    if (tty_file == nullptr) {
        fail_to_start(std::string("cannot use /dev/tty: ") + std::strerror(errno));
    }
    struct termios modes = {};
    tcgetattr(tty_fd, &modes);
    use_tioctl(TRUE);
    if (newterm(terminal_name, tty_file, tty_file) == nullptr) {
        fail_to_start(std::string("cannot start the terminal \"") + terminal_name + "\"");
    }
    prepare_emergency_restore(tty_fd, modes);
    buffer_updates();
    raw();
    noecho();
    nonl();
    // Keys are read and decoded by this layer; curses must neither read nor wait for input.
    typeahead(-1);
    // Only switches the keypad strings on (smkx), now and after every mode reset; curses never
    // reads keys here, so its own key decoding stays unused.
    keypad(stdscr, TRUE);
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

TerminalState& terminal_state() {
    static TerminalState state;
    return state;
}

void start_terminal() {
    Termination& t = termination();
    t.stdin_redirected = isatty(STDIN_FILENO) == 0;
    t.stdout_redirected = isatty(STDOUT_FILENO) == 0;
    std::setlocale(LC_CTYPE, "");
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    const char* terminal_name = std::getenv("TERM");
    const std::string name = terminal_name == nullptr ? "" : terminal_name;

    TerminalState& state = terminal_state();
    state.tty_fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (state.tty_fd >= 0) {
        if (const std::string problem = terminal_problem(name); !problem.empty()) {
            fail_to_start(problem);
        }
    }
    start_input(name, t.stdin_redirected);
    if (state.tty_fd >= 0) {
        watch_resizes(); // before newterm, so that curses leaves SIGWINCH to this layer
        open_screen(state.tty_fd, name.c_str(), utf8);
        if (!t.stdout_redirected) {
            t.write_after_restore = write_to_standard_output;
        }
    }
    // The alternate screen starts empty with its cursor at the top left.
    start_console(1, 1, t.stdout_redirected);
    install_console_end_step();
}
