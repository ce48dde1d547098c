// Steps that the terminal tests share: opening a file in the editor, waiting until the editor
// shows what the model expects, and ending a run after a failure report.
#pragma once

#include <filesystem>
#include <string>

#include "edit_model.h"
#include "terminal_session.h"

// Starts the editor on a file name (relative to the work directory) and passes the title
// screen; returns an empty text when the first page is up, else what went wrong.
std::string open_in_terminal(TerminalSession& session, SessionOptions options,
                             const std::string& name);

// Waits until the pane and the file agree with the model (and, when the model has ended with
// End, the editor has exited with status 0); returns the last difference seen, empty when
// they agree.
std::string wait_for_model(TerminalSession& session, const EditModel& model,
                           const std::filesystem::path& file,
                           std::chrono::milliseconds limit = EDITOR_WAIT);

// Waits until the pane (not the file) agrees with the model; returns the last difference.
std::string wait_for_screen(TerminalSession& session, const EditModel& model,
                            std::chrono::milliseconds limit = EDITOR_WAIT);

// After a failure report: presses a key until the editor has ended, and returns how it ended
// ("exit 1", ...), or "still running".
std::string end_after_report(TerminalSession& session);

// The editor's standard error when it holds a sanitizer or valgrind report; empty otherwise.
std::string sanitizer_reports(TerminalSession& session);
