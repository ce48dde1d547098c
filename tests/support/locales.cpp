// Making the Latin-1 locale with localedef into a temporary directory, once per test program.
#include "tests/support/locales.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "tests/support/test_run.h"

extern char** environ;

namespace {

constexpr const char* LATIN1_NAME = "en_US.ISO-8859-1";

// Runs localedef with its output thrown away; its exit status, or -1 when it did not run.
int run_localedef(const std::filesystem::path& target) {
    // These strings own the characters that the argument pointers refer to, so the list must stay
    // unchanged until the spawn call has returned.
    std::vector<std::string> texts = {"localedef", "-i",         "en_US",
                                      "-f",        "ISO-8859-1", target.string()};
    std::vector<char*> arguments;
    for (std::string& text : texts) {
        arguments.push_back(text.data());
    }
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started =
        posix_spawnp(&pid, "localedef", &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number instead of setting errno. On failure there is no child
    // to wait for.
    if (started != 0) {
        return -1;
    }
    int status = 0;
    // A child ended by a signal has no exit status, so it also counts as not run.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

MadeLocale make_latin1_locale() {
    // Static, because the returned path is used long after this call ends.
    static TempDir directory;
    MadeLocale made{directory.path, LATIN1_NAME, {}};
    const int status = run_localedef(directory / LATIN1_NAME);
    if (status < 0) {
        made.problem = "localedef could not be run (install the Debian package locales)";
    } else if (!std::filesystem::exists(directory / LATIN1_NAME / "LC_CTYPE")) {
        made.problem = "localedef -i en_US -f ISO-8859-1 made no locale (exit status " +
                       std::to_string(status) + "; are the locale sources installed?)";
    }
    return made;
}

} // namespace

const MadeLocale& latin1_locale() {
    // Initialised once, so a failed attempt is kept as well and not repeated.
    static const MadeLocale made = make_latin1_locale();
    return made;
}
