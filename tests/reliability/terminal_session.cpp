// Driving the editor in a tmux pane: the server, the launcher, keys in, screen and cursor out.
//
// tmux and the launcher are started with fork and execvp from argument lists. Keys go to the
// pane with send-keys: ASCII characters as raw bytes (-H), other characters as UTF-8 text (-l)
// and the editor's other keys by tmux's key names, which tmux sends as a terminal would.
#include "terminal_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "key_script.h"

// Runs the editor in a tmux pane and exchanges keys, screens and end records with it. Requests to
// the pane are built as argument lists that pass through tmux() to run_program(), which forks,
// execs and collects the output. Keys, text and pastes go in that way, and the screen and cursor
// come back from it. The editor's pid, end and standard error are read instead from files in the
// session's directory, so they stay readable when the pane is gone. start_session() has to come
// first, because it writes the configuration and creates the session that the other commands
// address.
extern char** environ;

namespace {

// Names the tmux session when it is created and is the -t target of the later commands, so both
// must stay the same text.
constexpr const char* PANE = "rel";
// Bounds the length of one tmux command line: 900 keys go out as 400, 400 and 100.
constexpr std::size_t KEYS_PER_COMMAND = 400;

struct KeyName {
    std::uint8_t scan;
    const char* name;
};

// Searched by scan code in key_text(); a scan code without an entry here makes add_key() fail the
// test.
constexpr std::array KEY_NAMES = {
    KeyName{SCAN_UP, "Up"},
    KeyName{SCAN_DOWN, "Down"},
    KeyName{SCAN_LEFT, "Left"},
    KeyName{SCAN_RIGHT, "Right"},
    KeyName{SCAN_PGUP, "PPage"},
    KeyName{SCAN_PGDN, "NPage"},
    KeyName{SCAN_CTRL_PGDN, "C-NPage"},
    KeyName{SCAN_END, "End"},
    KeyName{SCAN_ALT_C, "M-c"},
    KeyName{SCAN_ALT_B, "M-b"},
    KeyName{SCAN_ALT_N, "M-n"},
    KeyName{SCAN_HOME, "Home"},
    KeyName{SCAN_F1, "F1"},
    KeyName{SCAN_INS, "IC"},
    KeyName{SCAN_DEL, "DC"},
    KeyName{45, "M-x"},
};

// The result points into the given strings, which must outlive it and stay unchanged. exec finds
// the end of the list by the closing null pointer.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// This process's environment for tmux: UTF-8, and nothing that points at another server.
std::vector<std::string> tmux_environment() {
    std::vector<std::string> result = {"LANG=C.UTF-8"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        // LC_ALL and LC_CTYPE would override LANG, so inherited LC_ entries are dropped along with
        // the old LANG. rfind at position 0 matches only a prefix.
        if (name != "TMUX" && name != "TMUX_PANE" && name != "LANG" && name.rfind("LC_", 0) != 0) {
            result.push_back(text);
        }
    }
    return result;
}

// Runs a program and returns its standard output; standard input is /dev/null.
std::string run_program(std::vector<std::string> arguments, int* status_out = nullptr) {
    int out[2];
    if (pipe(out) != 0) {
        return "";
    }
    std::vector<std::string> environment = tmux_environment();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        // Standard error is discarded too, so tmux's messages cannot mix with the output that
        // callers parse.
        std::freopen("/dev/null", "r", stdin);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv = pointers(arguments);
        std::vector<char*> envp = pointers(environment);
        execvpe(argv[0], argv.data(), envp.data());
        // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers
        // copied from the test process, and the non-zero 127 makes start_session() report that
        // tmux did not start.
        _exit(127);
    }
    // While the parent held this write end, the read loop below would never see end of file.
    close(out[1]);
    std::string output;
    char buffer[65536];
    ssize_t got = 0;
    // The pipe is drained before waitpid, since a child blocked on a full pipe would never exit.
    // An interrupted read is tried again; another error ends the loop with what has arrived.
    while ((got = read(out[0], buffer, sizeof buffer)) != 0) {
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (status_out != nullptr) {
        *status_out = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return output;
}

// Runs one tmux command line on the session's own server and returns its output.
std::string tmux(const TerminalSession& session, std::vector<std::string> arguments,
                 int* status = nullptr) {
    // A socket path in the session's directory gives each test its own server, and -f keeps the
    // user's own tmux configuration out.
    std::vector<std::string> command = {"tmux", "-S", (session.dir.path / "tmux.sock").string(),
                                        "-f", (session.dir.path / "tmux.conf").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_program(command, status);
}

std::string self_path() {
    std::array<char, 4096> buffer = {};
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // readlink adds no terminating null, so the string is built from the returned length.
    return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : "";
}

// A missing file gives the same empty text as an empty one; callers take both as "not recorded
// yet".
std::string record_text(const TerminalSession& session, const char* name) {
    std::ifstream in(session.dir.path / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The launcher's command line for the options.
std::vector<std::string> launcher_command(const TerminalSession& session,
                                          const SessionOptions& options) {
    std::vector<std::string> command = {self_path(), "--record", session.dir.path.string()};
    // A limit of 0 is passed on as a real limit; only negative values mean none.
    if (options.file_size_limit >= 0) {
        command.insert(command.end(), {"--fsize", std::to_string(options.file_size_limit)});
    }
    if (options.as_nobody) {
        command.emplace_back("--nobody");
    }
    if (!options.pass_hangup) {
        command.emplace_back("--no-hangup");
    }
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + session.work.string(),
                                            "TERM=tmux-256color", "LANG=C.UTF-8"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    for (const std::string& entry : environment) {
        command.insert(command.end(), {"--env", entry});
    }
    // Ends the launcher's own options. What follows is the command to run: the prefix program with
    // its options, then the editor and its arguments.
    command.emplace_back("--");
    command.insert(command.end(), options.prefix.begin(), options.prefix.end());
    command.push_back(options.program);
    command.insert(command.end(), options.arguments.begin(), options.arguments.end());
    return command;
}

// A tmux command line of several send-keys commands; consecutive ASCII characters share one
// "send-keys -H".
struct KeyCommand {
    std::vector<std::string> arguments;
    // True while the last command is a "send-keys -H" that can take further bytes. The keys a, b,
    // Up, c become: send-keys -t rel -H 61 62 ; send-keys -t rel Up ; send-keys -t rel -H 63.
    bool hex_open = false;
};

// Starts another send-keys command, after a ";" when one came before.
void begin_send(KeyCommand& command, const char* flag) {
    if (!command.arguments.empty()) {
        command.arguments.emplace_back(";");
    }
    command.arguments.insert(command.arguments.end(), {"send-keys", "-t", PANE});
    if (*flag != '\0') {
        command.arguments.emplace_back(flag);
    }
    command.hex_open = false;
}

// The tmux key for a key that is not an ASCII character; empty when there is none.
std::string key_text(const HostKey& key) {
    for (const TypedCharacter& typed : TERMINAL_HIGH_CHARACTERS) {
        // The kind is checked as well, because a character and a scan code can have the same
        // number.
        if (key.kind == HostKeyKind::CHARACTER && typed.code == key.code) {
            return typed.utf8;
        }
    }
    for (const KeyName& named : KEY_NAMES) {
        if (key.kind == HostKeyKind::SCAN && named.scan == key.code) {
            return named.name;
        }
    }
    return "";
}

// Adds one key to the command line; a key no terminal sends fails the test.
void add_key(KeyCommand& command, const HostKey& key) {
    if (key.kind == HostKeyKind::CHARACTER && key.code < 128) {
        if (!command.hex_open) {
            begin_send(command, "-H");
            command.hex_open = true;
        }
        // Two digits and the terminating null; codes below 128 need no more, e.g. carriage return
        // (13) is "0d".
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", key.code);
        command.arguments.emplace_back(hex);
        return;
    }
    std::string text = key_text(key);
    if (text.empty()) {
        // Does not stop the test: the key is left out and the remaining keys are still sent.
        ADD_FAILURE() << "no terminal key for " << describe_keys({key});
        return;
    }
    begin_send(command, key.kind == HostKeyKind::CHARACTER ? "-l" : "");
    command.arguments.push_back(text);
}

} // namespace

TerminalSession::TerminalSession() {
    work = dir.path / "work";
    std::filesystem::create_directories(work);
}

// The body runs before the members are destroyed, so the socket and the records in dir still exist
// here. An editor with a recorded pid but no recorded end is killed directly, since losing its
// terminal need not end it.
TerminalSession::~TerminalSession() {
    if (started) {
        tmux(*this, {"kill-server"});
        std::string pid = record_text(*this, "pid");
        if (!pid.empty() && record_text(*this, "status").empty()) {
            kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
        }
    }
}

bool start_session(TerminalSession& session, const SessionOptions& options, std::string& reason) {
    // Must be written before the first tmux command, because the server reads it at its start.
    // Without the status line the pane gets all 25 rows.
    write_file(session.dir.path / "tmux.conf",
               "set -g status off\nset -g remain-on-exit on\nset -g default-terminal "
               "tmux-256color\nset -g history-limit 100\n");
    std::string directory = options.directory.empty() ? session.work.string() : options.directory;
    // -d lets the command return without attaching a client, and the final "--" keeps tmux from
    // reading the launcher's options as its own.
    std::vector<std::string> command = {"new-session", "-d", "-s", PANE,      "-x", "80",
                                        "-y",          "25", "-c", directory, "--"};
    std::vector<std::string> launcher = launcher_command(session, options);
    command.insert(command.end(), launcher.begin(), launcher.end());
    int status = 0;
    tmux(session, command, &status);
    // Status 0 shows only that tmux made the session; editor_pid() waits for the editor itself.
    session.started = status == 0;
    if (!session.started) {
        reason = "tmux did not start (is it installed?)";
    }
    return session.started;
}

void send_keys(TerminalSession& session, const std::vector<HostKey>& keys) {
    for (std::size_t first = 0; first < keys.size(); first += KEYS_PER_COMMAND) {
        KeyCommand command;
        for (std::size_t index = first; index < std::min(keys.size(), first + KEYS_PER_COMMAND);
             ++index) {
            add_key(command, keys[index]);
        }
        // Empty when no key of this batch has a terminal form; tmux without a command would try to
        // open a new session.
        if (!command.arguments.empty()) {
            tmux(session, command.arguments);
        }
    }
}

void send_text(TerminalSession& session, const std::string& text) {
    // The "--" lets the text begin with a dash.
    tmux(session, {"send-keys", "-t", PANE, "-l", "--", text});
}

void paste_bytes(TerminalSession& session, const std::string& bytes) {
    std::filesystem::path file = session.dir.path / "paste.bin";
    write_file(file, bytes);
    // Both commands share one command line, so the buffer is loaded before it is pasted. -r keeps
    // line feeds from becoming carriage returns, and -d deletes the buffer afterwards.
    tmux(session, {"load-buffer", "-b", "paste", file.string(), ";", "paste-buffer", "-r", "-d",
                   "-b", "paste", "-t", PANE});
}

void resize_terminal(TerminalSession& session, int width, int height) {
    tmux(session,
         {"resize-window", "-t", PANE, "-x", std::to_string(width), "-y", std::to_string(height)});
}

void close_terminal(TerminalSession& session) {
    // This is the session's only pane, so the session goes with it and later captures find no
    // screen.
    tmux(session, {"kill-pane", "-t", PANE});
}

bool alternate_screen_on(TerminalSession& session) {
    // The answer ends in a newline, hence the prefix test; empty output from a failed command
    // counts as off.
    return tmux(session, {"display-message", "-p", "-t", PANE, "#{alternate_on}"}).rfind("1", 0) ==
           0;
}

pid_t editor_pid(TerminalSession& session) {
    std::string pid;
    // The condition stores what it reads, so pid holds the last reading when the wait ends, empty
    // after a timeout.
    wait_until([&] { return !(pid = record_text(session, "pid")).empty(); });
    return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
}

std::optional<std::string> editor_end(TerminalSession& session) {
    std::string status = record_text(session, "status");
    if (status.empty()) {
        return std::nullopt;
    }
    return status;
}

std::optional<std::string> wait_for_end(TerminalSession& session, std::chrono::milliseconds limit) {
    std::optional<std::string> end;
    wait_until([&] { return (end = editor_end(session)).has_value(); }, limit);
    return end;
}

std::string editor_errors(TerminalSession& session) {
    return record_text(session, "stderr");
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the clock is looked at, so it runs at least once even with a
    // limit of 0. A slow condition can overrun the limit, as it is never interrupted.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TerminalScreen capture_screen(TerminalSession& session) {
    // -e keeps the colour sequences and -N the trailing blanks of each row. The cursor comes from
    // a second command, so a repaint in between can pair an older screen with a newer cursor.
    std::string text = tmux(session, {"capture-pane", "-p", "-e", "-N", "-t", PANE});
    std::string state = tmux(session, {"display-message", "-p", "-t", PANE,
                                       "#{pane_width} #{pane_height} #{cursor_x} #{cursor_y} "
                                       "#{cursor_flag}"});
    return parse_pane(text, state);
}
