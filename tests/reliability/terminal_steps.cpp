// Starting the editor for a terminal test, typing the model's keys into its pane, and the
// shared steps of the terminal tests.
//
// Keys go to the pane with send-keys: ASCII characters as raw bytes (-H), other characters as
// UTF-8 text (-l) and the editor's other keys by tmux's key names, which tmux sends as a
// terminal would; many keys share one tmux command line. A wait reports a difference only when
// its time is up, so a slow (sanitizer) build is not a failure.
#include "tests/reliability/terminal_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/reliability/key_script.h"

namespace {

constexpr std::size_t KEYS_PER_COMMAND = 400;

// The launch of the editor that the options describe; the sanitizers' options of the test
// run reach the editor too.
PaneLaunch editor_launch(const TmuxSession& session, const SessionOptions& options) {
    PaneLaunch launch;
    launch.command = options.prefix;
    launch.command.push_back(options.program);
    launch.command.insert(launch.command.end(), options.arguments.begin(), options.arguments.end());
    launch.environment = {"PATH=/usr/bin:/bin", "HOME=" + session.work.string(),
                          "TERM=tmux-256color", "LANG=C.UTF-8"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            launch.environment.push_back(std::string(name) + "=" + value);
        }
    }
    launch.environment.insert(launch.environment.end(), options.environment.begin(),
                              options.environment.end());
    launch.settings = {"set -g default-terminal tmux-256color", "set -g history-limit 100"};
    launch.directory = options.directory;
    launch.file_size_limit = options.file_size_limit;
    launch.as_nobody = options.as_nobody;
    launch.pass_hangup = options.pass_hangup;
    return launch;
}

// A tmux command line of several send-keys commands; consecutive ASCII characters share one
// "send-keys -H".
struct KeyCommand {
    std::vector<std::string> arguments;
    bool hex_open = false;
};

// Starts another send-keys command, after a ";" when one came before.
void begin_send(KeyCommand& command, const char* flag) {
    if (!command.arguments.empty()) {
        command.arguments.emplace_back(";");
    }
    command.arguments.insert(command.arguments.end(), {"send-keys", "-t", PANE_TARGET});
    if (*flag != '\0') {
        command.arguments.emplace_back(flag);
    }
    command.hex_open = false;
}

// The tmux key for a key that is not an ASCII character; empty when there is none.
std::string key_text(const KeyString& key) {
    if (key.kind == KeyKind::CHARACTER) {
        for (const TypedCharacter& typed : TERMINAL_HIGH_CHARACTERS) {
            if (typed.code == key.code) {
                return typed.utf8;
            }
        }
        return "";
    }
    const char* name = key.kind == KeyKind::SCAN ? tmux_key_name(key.code) : nullptr;
    return name == nullptr ? "" : name;
}

// Adds one key to the command line; a key no terminal sends fails the test.
void add_key(KeyCommand& command, const KeyString& key) {
    if (key.kind == KeyKind::CHARACTER && key.code < 128) {
        if (!command.hex_open) {
            begin_send(command, "-H");
            command.hex_open = true;
        }
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", key.code);
        command.arguments.emplace_back(hex);
        return;
    }
    std::string text = key_text(key);
    if (text.empty()) {
        ADD_FAILURE() << "no terminal key for " << describe_keys({key});
        return;
    }
    begin_send(command, key.kind == KeyKind::CHARACTER ? "-l" : "");
    command.arguments.push_back(text);
}

} // namespace

bool start_session(TmuxSession& session, const SessionOptions& options, std::string& reason) {
    if (!start_pane(session, editor_launch(session, options))) {
        reason = "tmux did not start (is it installed?)";
        return false;
    }
    return true;
}

void send_keys(const TmuxSession& session, const std::vector<KeyString>& keys) {
    for (std::size_t first = 0; first < keys.size(); first += KEYS_PER_COMMAND) {
        KeyCommand command;
        for (std::size_t index = first; index < std::min(keys.size(), first + KEYS_PER_COMMAND);
             ++index) {
            add_key(command, keys[index]);
        }
        if (!command.arguments.empty()) {
            tmux_command(session, command.arguments);
        }
    }
}

TerminalScreen capture_screen(const TmuxSession& session) {
    return terminal_screen(capture_pane(session));
}

std::optional<std::string> wait_for_end(const TmuxSession& session,
                                        std::chrono::milliseconds limit) {
    std::optional<std::string> end;
    wait_until([&] { return (end = editor_end(session)).has_value(); }, limit);
    return end;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    return poll_until(condition, limit);
}

std::string open_in_terminal(TmuxSession& session, SessionOptions options,
                             const std::string& name) {
    options.arguments.push_back(name);
    std::string reason;
    if (!start_session(session, options, reason)) {
        return reason;
    }
    bool title = false;
    wait_until([&] {
        title = screen_shows(capture_screen(session), "*** QUORVEL");
        return title || editor_end(session).has_value();
    });
    if (!title) {
        return "no title screen (the editor: " + editor_end(session).value_or("still running") +
               "):\n" + screen_text(capture_screen(session)) + editor_errors(session);
    }
    send_keys(session, {character_key('x')});
    return "";
}

std::string wait_for_model(TmuxSession& session, const EditModel& model,
                           const std::filesystem::path& file, std::chrono::milliseconds limit) {
    std::string difference;
    wait_until(
        [&] {
            difference.clear();
            if (model.end == ModelEnd::ENDED) {
                std::optional<std::string> end = editor_end(session);
                if (end != "exit 0") {
                    difference = "the editor has not ended with status 0 (" +
                                 end.value_or("still running") + ")\n";
                }
            } else {
                difference = terminal_difference(capture_screen(session), model);
            }
            difference += file_difference(file, model.file);
            return difference.empty();
        },
        limit);
    return difference;
}

std::string wait_for_screen(TmuxSession& session, const EditModel& model,
                            std::chrono::milliseconds limit) {
    std::string difference;
    wait_until(
        [&] {
            difference = terminal_difference(capture_screen(session), model);
            return difference.empty();
        },
        limit);
    return difference;
}

std::string end_after_report(TmuxSession& session) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (std::optional<std::string> end = editor_end(session)) {
            return *end;
        }
        send_keys(session, {character_key('x')});
        if (std::optional<std::string> end =
                wait_for_end(session, std::chrono::milliseconds(1000))) {
            return *end;
        }
    }
    return "still running";
}

std::string sanitizer_reports(TmuxSession& session) {
    std::string errors = editor_errors(session);
    return has_sanitizer_report(errors) ? errors : "";
}
