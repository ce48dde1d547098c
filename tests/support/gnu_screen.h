// GNU screen as the terminal of a tmux session: screen runs in the session's one pane and the
// pane's launcher (with the editor) runs in screen's one window, so that what the editor shows
// reaches the pane through screen, as for a user who works in screen.
//
// screen keeps its socket and its settings in the session's own directory: the settings are
// the defaults (among them "altscreen off": screen ignores the alternate screen), with a
// history of 1000 lines, no start-up message and no visual bell, and screen ends with its
// window when tmux hangs up the pane. Its history is read with "hardcopy -h", which writes the
// history's lines and then the window's rows, beside a plain "hardcopy" of the rows alone.
#pragma once

#include <string>
#include <vector>

#include "tests/support/tmux_session.h"

// The name of the screen session that the wrapper starts.
constexpr const char* GNU_SCREEN_SESSION = "quorvel";

// Whether GNU screen is installed (tools/install-packages installs it).
bool has_gnu_screen();

// The command that runs the launcher of `session` in GNU screen: a PaneLaunch's wrapper. Writes
// screen's settings and makes its socket directory in the session's directory.
std::vector<std::string> gnu_screen_wrapper(const TmuxSession& session);

// The lines in the history of the session's screen window, once the window is as high as the
// pane; -1 when screen does not tell them in time.
int gnu_screen_history_lines(const TmuxSession& session);
