// The shared steps of the terminal tests.
//
// Every wait polls the pane and the file until they agree with the model or the wait's time
// is up; only then is the difference reported, so a slow (sanitizer) build is not a failure.
#include "terminal_steps.h"

#include "key_script.h"

std::string open_in_terminal(TerminalSession& session, SessionOptions options,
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
    send_keys(session, {char_key('x')});
    return "";
}

std::string wait_for_model(TerminalSession& session, const EditModel& model,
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

std::string wait_for_screen(TerminalSession& session, const EditModel& model,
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

std::string end_after_report(TerminalSession& session) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (std::optional<std::string> end = editor_end(session)) {
            return *end;
        }
        send_keys(session, {char_key('x')});
        if (std::optional<std::string> end =
                wait_for_end(session, std::chrono::milliseconds(1000))) {
            return *end;
        }
    }
    return "still running";
}

std::string sanitizer_reports(TerminalSession& session) {
    std::string errors = editor_errors(session);
    for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "==ERROR"}) {
        if (errors.find(mark) != std::string::npos) {
            return errors;
        }
    }
    return "";
}
