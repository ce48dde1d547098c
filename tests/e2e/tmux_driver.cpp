// Driving the editor in a tmux pane: the server's start, keys in, screen and cursor out.
//
// The pane runs a small sh wrapper (the harness's, not the editor's) that gives the editor a
// controlled environment (env -i), sends its standard error (and, when asked, its standard
// output) to a file and writes its exit status to "status" once it has ended, then keeps the
// pane open.
#include "tmux_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "process.h"

namespace {

constexpr const char* WINDOW = "main";

// The environment for tmux itself: UTF-8, and nothing that points at another tmux server.
const std::vector<std::string>& tmux_environment() {
    static const std::vector<std::string> environment =
        environment_with({"TMUX", "TMUX_PANE", "LC_ALL", "LC_CTYPE", "LANG"}, {"LANG=C.UTF-8"});
    return environment;
}

// Runs one tmux command on the session's server.
CommandResult tmux(const TmuxSession& session, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"tmux", "-S", session.socket.string(), "-f",
                                        (session.dir.path / "tmux.conf").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_command(command, tmux_environment(), false);
}

// A text quoted for sh.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// The command line that starts the editor with the session's environment and arguments.
std::string editor_command(const TmuxSession& session, const SessionOptions& options) {
    std::string command = "env -i PATH=/usr/bin:/bin HOME=" + quoted(session.work.string());
    if (options.term_setting == TermSetting::NAMED) {
        command += " TERM=" + quoted(options.term);
    } else if (options.term_setting == TermSetting::TMUX_DEFAULT) {
        command += " TERM=\"$TERM\"";
    }
    command += " LANG=" + quoted(options.lang);
    for (const std::string& entry : options.environment) {
        command += " " + quoted(entry);
    }
    command += " " + quoted(QUORVEL_BINARY);
    for (const std::string& argument : options.arguments) {
        command += " " + quoted(argument);
    }
    return command;
}

// The wrapper script that runs the editor in the pane: it notes the pane's terminal type,
// runs the editor, records its exit status (renamed into place, so that it is never read
// half written) and then keeps the pane open.
std::string wrapper_script(const TmuxSession& session, const SessionOptions& options) {
    auto path = [&](const char* name) { return quoted((session.dir.path / name).string()); };
    std::string script = "echo \"$TERM\" >" + path("term.txt") + "\n";
    script += editor_command(session, options) + " 2>" + path("stderr.txt");
    if (options.redirect_output) {
        script += " >" + path("stdout.bin");
    }
    script += "\necho $? >" + path("status.tmp") + "\n";
    script += "mv " + path("status.tmp") + " " + path("status") + "\n";
    return script + "exec sleep 100000\n";
}

// The server's configuration: no status line, so that the pane is the whole 80 x 25 window.
std::string tmux_configuration(const SessionOptions& options) {
    std::string conf = "set -g status off\nset -g escape-time 0\n";
    if (options.term_setting == TermSetting::NAMED && !options.term.empty()) {
        conf += "set -g default-terminal " + quoted(options.term) + "\n";
    }
    return conf;
}

// Reads a whole file as text (empty when there is none).
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parent and the command name of a process.
struct ProcessEntry {
    int parent;
    std::string name;
};

// Every process by its id, from /proc ("self" and the like are left out).
std::map<int, ProcessEntry> process_table() {
    std::map<int, ProcessEntry> table;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string stat = file_text(entry.path() / "stat");
        std::size_t open = stat.find('(');
        std::size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        // The fields after the name are the state and then the parent's id.
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        int pid = std::atoi(entry.path().filename().c_str());
        if (pid > 0) {
            table[pid] = {parent, stat.substr(open + 1, close - open - 1)};
        }
    }
    return table;
}

} // namespace

TmuxSession::TmuxSession() {
    work = dir.path / "work";
    socket = dir.path / "tmux.sock";
    std::filesystem::create_directories(work);
}

TmuxSession::~TmuxSession() {
    if (running) {
        tmux(*this, {"kill-server"});
    }
    std::string errors = editor_errors(*this);
    if (has_sanitizer_report(errors)) {
        ADD_FAILURE() << "the editor's standard error:\n" << errors;
    }
}

void start_session(TmuxSession& session, const SessionOptions& options) {
    write_file(session.dir.path / "tmux.conf", tmux_configuration(options));
    std::filesystem::path wrapper = session.dir.path / "run.sh";
    write_file(wrapper, wrapper_script(session, options));
    CommandResult result =
        tmux(session, {"new-session", "-d", "-s", WINDOW, "-x", "80", "-y", "25", "-c",
                       session.work.string(), "sh " + quoted(wrapper.string())});
    session.running = result.status == 0;
    ASSERT_TRUE(session.running) << "tmux did not start";
}

void send_keys(const TmuxSession& session, const std::vector<std::string>& keys) {
    std::vector<std::string> arguments = {"send-keys", "-t", WINDOW};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(session, arguments);
}

void send_repeated(const TmuxSession& session, const std::string& key, int count) {
    if (count > 0) {
        tmux(session, {"send-keys", "-t", WINDOW, "-N", std::to_string(count), key});
    }
}

void send_text(const TmuxSession& session, const std::string& text) {
    tmux(session, {"send-keys", "-t", WINDOW, "-l", text});
}

void send_bytes(const TmuxSession& session, const std::string& bytes) {
    std::vector<std::string> arguments = {"send-keys", "-t", WINDOW, "-H"};
    for (unsigned char byte : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        arguments.emplace_back(hex);
    }
    tmux(session, arguments);
}

void resize_window(const TmuxSession& session, int cols, int rows) {
    tmux(session,
         {"resize-window", "-t", WINDOW, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

Screen capture_screen(const TmuxSession& session) {
    return parse_capture(tmux(session, {"capture-pane", "-p", "-e", "-N", "-t", WINDOW}).output);
}

CursorState cursor_state(const TmuxSession& session) {
    std::istringstream fields(tmux(session, {"display-message", "-p", "-t", WINDOW,
                                             "#{cursor_x} #{cursor_y} #{cursor_flag}"})
                                  .output);
    CursorState cursor;
    int visible = 0;
    fields >> cursor.col >> cursor.row >> visible;
    cursor.col += 1;
    cursor.row += 1;
    cursor.visible = visible != 0;
    return cursor;
}

TerminalModes terminal_modes(const TmuxSession& session) {
    std::istringstream fields(tmux(session, {"display-message", "-p", "-t", WINDOW,
                                             "#{alternate_on} #{keypad_flag} "
                                             "#{keypad_cursor_flag} #{cursor_flag}"})
                                  .output);
    int alternate = 0, keypad = 0, keypad_cursor = 0, cursor = 0;
    fields >> alternate >> keypad >> keypad_cursor >> cursor;
    return {alternate != 0, keypad != 0, keypad_cursor != 0, cursor != 0};
}

int editor_pid(const TmuxSession& session) {
    int pane = std::atoi(
        tmux(session, {"display-message", "-p", "-t", WINDOW, "#{pane_pid}"}).output.c_str());
    std::map<int, ProcessEntry> table = process_table();
    for (const auto& [pid, entry] : table) {
        // The editor is a descendant of the pane's shell.
        for (int parent = entry.parent; parent > 1 && entry.name == "quorvel";) {
            if (parent == pane) {
                return pid;
            }
            auto up = table.find(parent);
            parent = up == table.end() ? 0 : up->second.parent;
        }
    }
    return 0;
}

std::optional<int> exit_status(const TmuxSession& session) {
    std::ifstream in(session.dir.path / "status");
    int status = 0;
    if (in >> status) {
        return status;
    }
    return std::nullopt;
}

std::string pane_term(const TmuxSession& session) {
    std::filesystem::path path = session.dir.path / "term.txt";
    wait_until([&] { return !file_text(path).empty(); });
    std::string term = file_text(path);
    return term.substr(0, term.find('\n'));
}

std::string editor_output(const TmuxSession& session) {
    return file_text(session.dir.path / "stdout.bin");
}

std::string editor_errors(const TmuxSession& session) {
    return file_text(session.dir.path / "stderr.txt");
}

bool has_sanitizer_report(const std::string& errors) {
    return errors.find("Sanitizer") != std::string::npos ||
           errors.find("runtime error:") != std::string::npos;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string session_report(const TmuxSession& session) {
    CursorState cursor = cursor_state(session);
    std::optional<int> status = exit_status(session);
    std::ostringstream report;
    report << "screen:\n"
           << screen_text(capture_screen(session)) << "cursor: row " << cursor.row << " col "
           << cursor.col << (cursor.visible ? " visible" : " hidden")
           << "\nexit status: " << (status ? std::to_string(*status) : std::string("still running"))
           << "\nstandard error:\n"
           << editor_errors(session);
    return report.str();
}
