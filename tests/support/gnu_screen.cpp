// GNU screen in a tmux pane: its settings, its command line and its history's length.
//
// The history is measured from copies that screen writes of its window: "hardcopy" writes the
// window's rows, "hardcopy -h" the history's lines and then the rows. screen's own queries
// ("screen -Q") are not used: under load a query may wait for an answer that never comes, or
// fail, and leave its socket behind so that every later query fails too. "screen -X" only sends
// a command and returns before screen has run it; the three copies go in one "eval", which
// screen runs as one step, with nothing the window receives in between, writing each file
// whole before it opens the next. So once the last copy is there the first two are complete,
// and they show the same moment. screen resizes its window some time after the pane, so the
// history is measured only once the window is as high as the pane.
#include "tests/support/gnu_screen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

constexpr std::chrono::milliseconds HARDCOPY_LIMIT{5000};

std::filesystem::path screen_directory(const TmuxSession& session) {
    return session.dir.path / "screen";
}

// The environment of screen's own commands: its socket directory.
std::vector<std::string> screen_environment(const TmuxSession& session) {
    return environment_with({"STY", "SCREENDIR"},
                            {"SCREENDIR=" + screen_directory(session).string()});
}

// The rows of the pane.
int pane_rows(const TmuxSession& session) {
    const CommandResult rows =
        tmux_command(session, {"display-message", "-p", "-t", PANE_TARGET, "#{pane_height}"});
    return std::atoi(rows.output.c_str());
}

// The lines of a text.
int line_count(const std::string& text) {
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        ++count;
    }
    return count;
}

} // namespace

bool has_gnu_screen() {
    std::istringstream path(std::getenv("PATH") == nullptr ? "" : std::getenv("PATH"));
    for (std::string folder; std::getline(path, folder, ':');) {
        if (!folder.empty() && access((folder + "/screen").c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> gnu_screen_wrapper(const TmuxSession& session) {
    const std::filesystem::path directory = screen_directory(session);
    std::filesystem::create_directories(directory);
    // screen refuses a socket directory that others may enter.
    chmod(directory.c_str(), 0700);
    const std::filesystem::path settings = session.dir.path / "screenrc";
    write_file(settings, "altscreen off\n"
                         "autodetach off\n"
                         "defscrollback 1000\n"
                         "startup_message off\n"
                         "vbell off\n");
    return {"env",
            "SCREENDIR=" + directory.string(),
            "screen",
            "-S",
            GNU_SCREEN_SESSION,
            "-c",
            settings.string()};
}

namespace {

// The history's lines from one set of copies of the window, when the window is as high as the
// pane; -1 otherwise. Each set has names of its own, so that a set that screen writes late
// never mixes with the next.
int history_lines_once(const TmuxSession& session) {
    static int sets = 0;
    const std::string set = std::to_string(++sets);
    const std::filesystem::path rows_copy = session.dir.path / ("hardcopy-rows-" + set);
    const std::filesystem::path history_copy = session.dir.path / ("hardcopy-history-" + set);
    const std::filesystem::path last_copy = session.dir.path / ("hardcopy-last-" + set);
    const CommandResult asked = run_command({"screen", "-S", GNU_SCREEN_SESSION, "-X", "eval",
                                             "hardcopy \"" + rows_copy.string() + "\"",
                                             "hardcopy -h \"" + history_copy.string() + "\"",
                                             "hardcopy \"" + last_copy.string() + "\""},
                                            screen_environment(session), true);
    if (asked.status != 0 ||
        !poll_until([&] { return std::filesystem::exists(last_copy); }, HARDCOPY_LIMIT)) {
        return -1;
    }
    const int rows = line_count(read_file(rows_copy));
    return rows == pane_rows(session) ? line_count(read_file(history_copy)) - rows : -1;
}

} // namespace

int gnu_screen_history_lines(const TmuxSession& session) {
    int lines = -1;
    poll_until(
        [&] {
            lines = history_lines_once(session);
            return lines >= 0;
        },
        HARDCOPY_LIMIT);
    return lines;
}
