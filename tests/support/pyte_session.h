// The real binary in a second terminal besides tmux: pyte, driven by tests/support/
// pyte_terminal.py, which runs the editor under a pseudo-terminal of its own and keeps its
// screen in a pyte screen made to wrap, clear and scroll as the terminfo entry under test says.
//
// The script is a child process that takes one command a line and answers each; a session has
// a fresh directory whose "work" is the editor's working directory, with the editor's standard
// error recorded beside it. Screens come back in the form of tmux's capture, so that the same
// parsing and the same expectations read both terminals.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/pane_capture.h"
#include "tests/support/test_run.h"

// How the terminal behaves, from the entry's flags.
struct PyteTerminal {
    bool immediate_wrap = false;   // automatic margins without a deferred wrap (no xenl)
    bool bce = false;              // clearing fills with the background set
    bool form_feed_clears = false; // the entry's clear is ^L
    bool erase_homes = false;      // the entry's clear is CSI 2 J alone, which homes there
};

struct PyteSession {
    TempDir dir;
    std::filesystem::path work;
    pid_t pid = -1;
    int to_script = -1;
    int from_script = -1;
    std::string unread; // what the script wrote past the last answer
    PyteSession();
    ~PyteSession();
    PyteSession(const PyteSession&) = delete;
    PyteSession& operator=(const PyteSession&) = delete;
};

// Starts the script on a terminal of cols x rows with the editor as `command` (its path first)
// in exactly `environment`; false when it could not be started.
bool start_pyte(PyteSession& session, const PyteTerminal& terminal,
                const std::vector<std::string>& command,
                const std::vector<std::string>& environment, int cols = 80, int rows = 25);

// Types bytes on the terminal.
void pyte_send(PyteSession& session, const std::string& bytes);

// Changes the terminal's size, as a window's resize does (the editor gets SIGWINCH).
void pyte_resize(PyteSession& session, int cols, int rows);

// The screen and its cursor.
PaneScreen pyte_capture(PyteSession& session);

struct PyteState {
    std::optional<std::string> end; // how the editor ended ("exit N", "signal N")
    int scrolled_off = 0;           // lines that went off the top, into a scrollback
    bool plain_style = false;       // the terminal's current style is the default one
    long received = 0;              // bytes the editor has written to the terminal
};
PyteState pyte_state(PyteSession& session);

// The editor's standard error.
std::string pyte_errors(const PyteSession& session);
