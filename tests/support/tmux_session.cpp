// Driving the editor in a tmux pane: the server, the launcher, keys in, screen and cursor out.
//
// tmux runs with this process's environment, less what would point it at another server, in
// UTF-8. The launcher's records are small files that it renames into place, so a record is
// either absent or whole. At the session's end the server goes, which hangs up the editor's
// terminal; an editor that has not ended after that is killed.
#include "tests/support/tmux_session.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

// How long the editor may take to end after its terminal was hung up.
constexpr std::chrono::milliseconds HANGUP_LIMIT{5000};

// The environment for tmux itself: UTF-8, and nothing that points at another tmux server.
const std::vector<std::string>& tmux_environment() {
    // LC_ALL and LC_CTYPE would override LANG, so they are taken out before LANG is set. The list
    // is built once, on the first call, and later changes to this process's environment do not
    // reach it.
    static const std::vector<std::string> environment =
        environment_with({"TMUX", "TMUX_PANE", "LC_ALL", "LC_CTYPE", "LANG"}, {"LANG=C.UTF-8"});
    return environment;
}

// One of the launcher's records, empty while it is not there.
std::string record(const TmuxSession& session, const char* name) {
    return read_file(session.dir.path / name);
}

// The server's configuration: no status line, so that the pane is the whole window.
std::string tmux_configuration(const PaneLaunch& launch) {
    std::string conf = "set -g status off\n";
    // With keep_pane the launcher itself stays alive through "--stay". Otherwise it exits after
    // the editor, and remain-on-exit keeps the dead pane so that its last screen can still be
    // captured.
    if (!launch.keep_pane) {
        conf += "set -g remain-on-exit on\n";
    }
    // The launch's own settings come last, so they can override the ones above.
    for (const std::string& setting : launch.settings) {
        conf += setting + "\n";
    }
    return conf;
}

// The launcher's command line for a launch.
std::vector<std::string> launcher_command(const TmuxSession& session, const PaneLaunch& launch) {
    // The directory must come first: the launcher takes its first argument as the place for its
    // records.
    std::vector<std::string> command = {QUORVEL_PANE_LAUNCHER, session.dir.path.string()};
    // Negative means no limit, while 0 is a real limit and is passed on.
    if (launch.file_size_limit >= 0) {
        command.insert(command.end(), {"--fsize", std::to_string(launch.file_size_limit)});
    }
    if (launch.open_files_limit >= 0) {
        command.insert(command.end(), {"--nofile", std::to_string(launch.open_files_limit)});
    }
    // The launcher passes a hangup on by default, so this one flag is sent for the opposite of its
    // field.
    const std::pair<bool, const char*> flags[] = {
        {launch.as_nobody, "--nobody"},   {!launch.pass_hangup, "--no-hangup"},
        {launch.keep_pane, "--stay"},     {launch.record_output, "--stdout"},
        {launch.new_session, "--setsid"}, {launch.job, "--job"}};
    for (const auto& [set, flag] : flags) {
        if (set) {
            command.emplace_back(flag);
        }
    }
    for (const std::string& entry : launch.environment) {
        command.insert(command.end(), {"--env", entry});
    }
    // Only the name is sent. The launcher looks the value up inside the pane, so TERM, for one, is
    // what tmux set there and not what the test process has.
    for (const std::string& name : launch.from_pane) {
        command.insert(command.end(), {"--from-pane", name});
    }
    // The launcher stops reading options at the first "--" and takes the rest as the program and
    // its arguments.
    command.emplace_back("--");
    command.insert(command.end(), launch.command.begin(), launch.command.end());
    return command;
}

// The numbers of a display-message format, read in order.
std::istringstream pane_numbers(const TmuxSession& session, const std::string& format) {
    return std::istringstream(
        tmux_command(session, {"display-message", "-p", "-t", PANE_TARGET, format}).output);
}

} // namespace

TmuxSession::TmuxSession() {
    work = dir.path / "work";
    // A socket in the session's own directory gives each session a server of its own, so
    // kill-server cannot touch another one.
    socket = dir.path / "tmux.sock";
    std::filesystem::create_directories(work);
}

TmuxSession::~TmuxSession() {
    // Killing the server closes the pane's terminal. The launcher outlives that, passes the hangup
    // on if told to, and writes the status record that the poll waits for.
    if (running) {
        tmux_command(*this, {"kill-server"});
        pid_t pid = editor_pid(*this);
        // The check for a positive pid matters: kill with 0 would signal the test's own process
        // group.
        if (pid > 0 && !poll_until([&] { return editor_end(*this).has_value(); }, HANGUP_LIMIT)) {
            kill(pid, SIGKILL);
        }
    }
    // Read once the editor has ended or been killed, while the directory still exists.
    std::string errors = editor_errors(*this);
    if (has_sanitizer_report(errors)) {
        ADD_FAILURE() << "the editor's standard error:\n" << errors;
    }
}

bool start_pane(TmuxSession& session, const PaneLaunch& launch) {
    // The file has to be there before the first tmux command, because the server reads it only
    // when it starts.
    write_file(session.dir.path / "tmux.conf", tmux_configuration(launch));
    std::filesystem::path directory = launch.directory.empty() ? session.work : launch.directory;
    std::vector<std::string> command = {"new-session", "-d", "-s",
                                        PANE_TARGET,   "-c", directory.string()};
    command.insert(command.end(),
                   {"-x", std::to_string(PANE_COLS), "-y", std::to_string(PANE_ROWS), "--"});
    std::vector<std::string> launcher = launcher_command(session, launch);
    // The wrapper stands before the launcher, so it is the wrapper that tmux runs, with the
    // launcher's command line as its arguments.
    command.insert(command.end(), launch.wrapper.begin(), launch.wrapper.end());
    command.insert(command.end(), launcher.begin(), launcher.end());
    // Success means that tmux made the session, not that the editor runs: a program that could not
    // be executed shows up later as an "exec-failed" status record.
    session.running = tmux_command(session, command).status == 0;
    return session.running;
}

CommandResult tmux_command(const TmuxSession& session, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"tmux", "-S", session.socket.string(), "-f",
                                        (session.dir.path / "tmux.conf").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_command(command, tmux_environment(), true);
}

void send_keys(const TmuxSession& session, const std::vector<std::string>& keys) {
    // Without "-l" tmux reads each entry as a key name where it knows one, so "Enter" presses the
    // key.
    std::vector<std::string> arguments = {"send-keys", "-t", PANE_TARGET};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux_command(session, arguments);
}

void send_repeated(const TmuxSession& session, const std::string& key, int count) {
    if (count > 0) {
        tmux_command(session, {"send-keys", "-t", PANE_TARGET, "-N", std::to_string(count), key});
    }
}

void send_text(const TmuxSession& session, const std::string& text) {
    // "-l" sends the text as it stands, so "Enter" types five letters, and "--" lets the text
    // begin with a dash.
    tmux_command(session, {"send-keys", "-t", PANE_TARGET, "-l", "--", text});
}

void send_bytes(const TmuxSession& session, const std::string& bytes) {
    std::vector<std::string> arguments = {"send-keys", "-t", PANE_TARGET, "-H"};
    // Each byte becomes an argument of its own, so ESC [ is sent as "1b" "5b". The unsigned type
    // keeps high bytes at two digits.
    for (unsigned char byte : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        arguments.emplace_back(hex);
    }
    tmux_command(session, arguments);
}

void paste_bytes(const TmuxSession& session, const std::string& bytes) {
    std::filesystem::path file = session.dir.path / "paste.bin";
    write_file(file, bytes);
    // The lone ";" makes tmux run both commands in order from one call. "-r" keeps line feeds from
    // being turned into carriage returns, and "-d" deletes the buffer after the paste.
    tmux_command(session, {"load-buffer", "-b", "paste", file.string(), ";", "paste-buffer", "-r",
                           "-d", "-b", "paste", "-t", PANE_TARGET});
}

void resize_window(const TmuxSession& session, int cols, int rows) {
    tmux_command(session, {"resize-window", "-t", PANE_TARGET, "-x", std::to_string(cols), "-y",
                           std::to_string(rows)});
}

void close_pane(const TmuxSession& session) {
    // running stays set, so the destructor still waits for the editor to end.
    tmux_command(session, {"kill-pane", "-t", PANE_TARGET});
}

// The capture and the pane's size and cursor come from one tmux command line, so that they
// describe the same moment.
PaneScreen capture_pane(const TmuxSession& session) {
    std::string output =
        tmux_command(session, {"capture-pane", "-p", "-e", "-N", "-t", PANE_TARGET, ";",
                               "display-message", "-p", "-t", PANE_TARGET,
                               "#{pane_width} #{pane_height} #{cursor_x} #{cursor_y} "
                               "#{cursor_flag}"})
            .output;
    // The search starts before the final newline, so it finds the one that ends the screen text:
    // in "A\n80 25 0 0 1\n" it finds position 1, and the state begins at 2. With no such newline
    // the whole output is taken as the state line.
    std::size_t state_start = output.rfind('\n', output.size() < 2 ? 0 : output.size() - 2);
    state_start = state_start == std::string::npos ? 0 : state_start + 1;
    std::istringstream state(output.substr(state_start));
    int width = 0, height = 0, x = 0, y = 0, visible = 0;
    state >> width >> height >> x >> y >> visible;
    PaneScreen screen = parse_capture(output.substr(0, state_start), width, height);
    // tmux counts the cursor from 0, so x 79 and y 24 become row 25, column 80.
    screen.cursor = {y + 1, x + 1, visible != 0};
    return screen;
}

PaneCursor pane_cursor(const TmuxSession& session) {
    std::istringstream fields = pane_numbers(session, "#{cursor_x} #{cursor_y} #{cursor_flag}");
    // The zeros stand when tmux gives no answer, so a failed command reads as a hidden cursor at
    // row 1, column 1.
    int x = 0, y = 0, visible = 0;
    fields >> x >> y >> visible;
    return {y + 1, x + 1, visible != 0};
}

PaneModes pane_modes(const TmuxSession& session) {
    std::istringstream fields = pane_numbers(
        session, "#{alternate_on} #{keypad_flag} #{keypad_cursor_flag} #{cursor_flag}");
    // tmux prints these flags as 0 or 1; with no answer every mode reads as off.
    int alternate = 0, keypad = 0, keypad_cursor = 0, cursor = 0;
    fields >> alternate >> keypad >> keypad_cursor >> cursor;
    return {alternate != 0, keypad != 0, keypad_cursor != 0, cursor != 0};
}

pid_t editor_pid(const TmuxSession& session) {
    std::string pid = record(session, "pid");
    // 0 means the launcher has not recorded a pid yet; the check also keeps stol from throwing on
    // an empty string.
    return pid.empty() ? 0 : static_cast<pid_t>(std::stol(pid));
}

long editor_bytes_read(const TmuxSession& session) {
    const pid_t pid = editor_pid(session);
    if (pid <= 0) {
        return -1;
    }
    // The rchar counter in /proc covers all the bytes the process has read, from files as well as
    // the terminal, so a test should compare two readings. The result is -1 when the entry cannot
    // be read, as after the process is gone.
    const std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
    const std::size_t at = io.find("rchar:");
    return at == std::string::npos ? -1 : std::stol(io.substr(at + 6));
}

std::optional<std::string> editor_end(const TmuxSession& session) {
    // The launcher writes this record only after it has waited for the editor, so no value means
    // still running or not yet started.
    std::string status = record(session, "status");
    if (status.empty()) {
        return std::nullopt;
    }
    return status;
}

std::string editor_errors(const TmuxSession& session) {
    // Unlike pid and status, this file is opened by the child and grows as the editor writes, so a
    // reading during the run may be partial.
    return record(session, "stderr");
}

std::string editor_output(const TmuxSession& session) {
    // Empty unless the launch set record_output, since otherwise standard output stays on the
    // pane.
    return record(session, "stdout");
}

std::string launcher_term(const TmuxSession& session) {
    std::string term = record(session, "term");
    // The launcher ends the name with a newline, which is cut off here; a missing record gives an
    // empty string.
    return term.substr(0, term.find('\n'));
}

bool has_sanitizer_report(const std::string& errors) {
    // "Sanitizer" matches names such as AddressSanitizer, "runtime error:" is how
    // UndefinedBehaviorSanitizer words its findings, and "==ERROR" follows the process number in a
    // report's heading. One match anywhere is enough.
    for (const char* mark : {"Sanitizer", "runtime error:", "==ERROR"}) {
        if (errors.find(mark) != std::string::npos) {
            return true;
        }
    }
    return false;
}
