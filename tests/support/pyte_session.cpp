// Talking to pyte_terminal.py: its command line from the terminal's flags, one command a line
// down a pipe, and its answers read up to their "end" line.
#include "tests/support/pyte_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/tmux_session.h"

namespace {

// The newline in front means only a line that is exactly "end" closes an answer. So an answer must
// have a newline before its end line even when it has nothing to say, or ask goes on reading.
constexpr const char* ANSWER_END = "\nend\n";

// The script's command line.
std::vector<std::string> script_command(const PyteSession& session, const PyteTerminal& terminal,
                                        const std::vector<std::string>& command,
                                        const std::vector<std::string>& environment, int cols,
                                        int rows) {
    // The "--stderr" path is the file pyte_errors reads later, so the two must name the same
    // place.
    std::vector<std::string> arguments = {"/usr/bin/python3",
                                          QUORVEL_PYTE_TERMINAL,
                                          "--cols",
                                          std::to_string(cols),
                                          "--rows",
                                          std::to_string(rows),
                                          "--wrap",
                                          terminal.immediate_wrap ? "immediate" : "deferred",
                                          "--cwd",
                                          session.work.string(),
                                          "--stderr",
                                          (session.dir.path / "stderr").string()};
    if (terminal.bce) {
        arguments.emplace_back("--bce");
    }
    if (terminal.form_feed_clears) {
        arguments.emplace_back("--form-feed-clears");
    }
    if (terminal.erase_homes) {
        arguments.emplace_back("--erase-homes");
    }
    for (const std::string& entry : environment) {
        arguments.insert(arguments.end(), {"--env", entry});
    }
    // Everything after this belongs to the editor, whose own arguments may begin with dashes.
    arguments.emplace_back("--");
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

// Sends one command and returns its answer, without the "end" line; empty when the script is
// gone.
std::string ask(PyteSession& session, const std::string& command) {
    const std::string line = command + "\n";
    // A negative descriptor means start_pyte has not set up the pipe. A short write counts as a
    // script that is gone, since half a command cannot be answered.
    if (session.to_script < 0 ||
        write(session.to_script, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return {};
    }
    std::size_t end = 0;
    // The kept bytes are searched before any read: if the answer is already in unread, another
    // read could block for good.
    while ((end = session.unread.find(ANSWER_END)) == std::string::npos) {
        char buffer[65536];
        const ssize_t count = read(session.from_script, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the end of the pipe, which comes once the script has exited, and a negative
        // count is a real read error.
        if (count <= 0) {
            return {};
        }
        session.unread.append(buffer, static_cast<std::size_t>(count));
    }
    // The marker goes with the answer and the rest is kept for the next call: unread "a\nend\nb"
    // returns "a" and leaves "b".
    std::string answer = session.unread.substr(0, end);
    session.unread.erase(0, end + std::char_traits<char>::length(ANSWER_END));
    return answer;
}

} // namespace

PyteSession::PyteSession() {
    work = dir.path / "work";
    std::filesystem::create_directories(work);
}

PyteSession::~PyteSession() {
    // pid is positive only after a successful fork, so a session that never started has nothing to
    // stop. The pipes are closed before waitpid, which blocks until the script has ended and reaps
    // it.
    if (pid > 0) {
        ask(*this, "quit");
        close(to_script);
        close(from_script);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    // Read after the wait, when the script has written its last, and before the member dir removes
    // the directory.
    const std::string errors = pyte_errors(*this);
    if (has_sanitizer_report(errors)) {
        ADD_FAILURE() << "the editor's standard error:\n" << errors;
    }
}

bool start_pyte(PyteSession& session, const PyteTerminal& terminal,
                const std::vector<std::string>& command,
                const std::vector<std::string>& environment, int cols, int rows) {
    std::vector<std::string> arguments =
        script_command(session, terminal, command, environment, cols, rows);
    int to_script[2];
    int from_script[2];
    // Close-on-exec keeps the pipe ends out of the script, and out of other programs the test runs
    // meanwhile. The dup2 copies in the child do not carry the flag, so the script keeps just its
    // standard input and output.
    if (pipe2(to_script, O_CLOEXEC) != 0 || pipe2(from_script, O_CLOEXEC) != 0) {
        return false;
    }
    // These pointers need the strings behind them until execve, so arguments and
    // script_environment stay in scope past the fork. The editor's environment is not this one; it
    // travels as "--env" arguments.
    std::vector<char*> argv = argument_pointers(arguments);
    std::vector<std::string> script_environment = environment_with({}, {});
    std::vector<char*> envp = argument_pointers(script_environment);
    // A script that died must fail the test, not end it with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    session.pid = fork();
    if (session.pid == 0) {
        dup2(to_script[0], STDIN_FILENO);
        dup2(from_script[1], STDOUT_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent must drop the script's ends. While it held from_script[1] itself, a read after
    // the script's death would wait for ever instead of reporting the end of the pipe.
    close(to_script[0]);
    close(from_script[1]);
    session.to_script = to_script[1];
    session.from_script = from_script[0];
    // True says only that the fork worked. If execve fails, the child exits with 127 and the first
    // ask gets an empty answer.
    return session.pid > 0;
}

void pyte_send(PyteSession& session, const std::string& bytes) {
    std::string hex;
    // The unsigned type keeps bytes from 0x80 up from being sign-extended, which would not fit two
    // digits: the bytes C3 A9 become "keys c3a9".
    for (unsigned char byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    if (!hex.empty()) {
        ask(session, "keys " + hex);
    }
}

void pyte_resize(PyteSession& session, int cols, int rows) {
    ask(session, "resize " + std::to_string(cols) + " " + std::to_string(rows));
}

PaneScreen pyte_capture(PyteSession& session) {
    const std::string answer = ask(session, "capture");
    // The last line of the answer holds the size and cursor, and all before it is screen text. An
    // answer without a newline, as from a script that is gone, gives a screen of size 0 x 0.
    const std::size_t state_start = answer.rfind('\n');
    if (state_start == std::string::npos) {
        return {};
    }
    std::istringstream state(answer.substr(state_start + 1));
    int width = 0, height = 0, x = 0, y = 0, visible = 0;
    state >> width >> height >> x >> y >> visible;
    PaneScreen screen = parse_capture(answer.substr(0, state_start + 1), width, height);
    // The script counts from 0 and PaneCursor from 1, so x 0 and y 24 become row 25, column 1.
    screen.cursor = {y + 1, x + 1, visible != 0};
    return screen;
}

PyteState pyte_state(PyteSession& session) {
    std::istringstream answer(ask(session, "state"));
    std::string end;
    PyteState state;
    int plain = 0;
    // The first line says how the editor stands, the second holds three numbers: "running\n0 1
    // 512" leaves end unset, with the plain style and 512 bytes received. An empty answer leaves
    // end unset too, so a lost script looks like a running editor here.
    std::getline(answer, end);
    answer >> state.scrolled_off >> plain >> state.received;
    if (end != "running" && !end.empty()) {
        state.end = end;
    }
    state.plain_style = plain != 0;
    return state;
}

std::string pyte_errors(const PyteSession& session) {
    return read_file(session.dir.path / "stderr");
}
