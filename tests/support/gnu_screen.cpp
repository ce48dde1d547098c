// GNU screen in a tmux pane: its settings, its command line and its history's length.
//
// "screen -X hardcopy -h FILE" asks the running screen to write the file and returns before
// it is written; the file is read once it is there and has stopped growing. screen resizes its
// window some time after the pane, so the history is measured only while the two agree.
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

// The rows of the screen window, from the "(x,y)/(cols,rows)" that "info" begins with; -1 when
// screen does not answer. The window takes the pane's size only once screen has heard of it.
int window_rows(const TmuxSession& session) {
    const CommandResult info = run_command({"screen", "-S", GNU_SCREEN_SESSION, "-Q", "info"},
                                           screen_environment(session), true);
    const std::size_t size = info.output.find(")/(");
    const std::size_t comma = info.output.find(',', size == std::string::npos ? 0 : size);
    if (info.status != 0 || size == std::string::npos || comma == std::string::npos) {
        return -1;
    }
    return std::atoi(info.output.c_str() + comma + 1);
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

// The history's lines from one hardcopy, while the window is as high as the pane before and
// after it; -1 otherwise.
int history_lines_once(const TmuxSession& session) {
    const std::filesystem::path copy = session.dir.path / "hardcopy";
    std::filesystem::remove(copy);
    const int rows = window_rows(session);
    if (rows < 0 || rows != pane_rows(session)) {
        return -1;
    }
    const CommandResult asked =
        run_command({"screen", "-S", GNU_SCREEN_SESSION, "-X", "hardcopy", "-h", copy.string()},
                    screen_environment(session), true);
    if (asked.status != 0) {
        return -1;
    }
    std::uintmax_t size = 0;
    const bool written = poll_until(
        [&] {
            std::error_code error;
            const std::uintmax_t now = std::filesystem::file_size(copy, error);
            const bool settled = !error && now > 0 && now == size;
            size = error ? 0 : now;
            return settled;
        },
        HARDCOPY_LIMIT);
    if (!written) {
        return -1;
    }
    std::istringstream lines(read_file(copy));
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        ++count;
    }
    return window_rows(session) == rows ? count - rows : -1;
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
