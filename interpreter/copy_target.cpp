// The target's side of the bundled interpreter's copy: judged before anything is written,
// written under a temporary name beside it, and put in its place only once complete.
//
// The temporary file is NAME.quorvel-PID beside the file that the target name leads to (a
// symbolic link is kept, and the file at its end replaced). While it exists, every signal that
// would end the interpreter and can be caught removes it first, says so, and ends the
// interpreter as the signal would; so a copy cut short leaves the target as it was (an older
// backup, or none), never part of a copy under its name.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "interpreter/copy_internal.h"
#include "system/file_host.h"

namespace {

constexpr std::string_view INTERRUPTED_LINE = "Copy interrupted, target unchanged\r\n";
constexpr std::string_view TEMPORARY_MARK = ".quorvel-";
// How many symbolic links a target name may pass through, as the kernel allows.
constexpr int LINK_HOPS = 40;
// How many names the temporary file tries before it gives up, should others be taken.
constexpr int TEMPORARY_TRIES = 100;

// The permission bits that a new target takes from its source, as cp gives them: not the
// set-user-ID, set-group-ID and sticky bits; the umask applies.
constexpr mode_t COPIED_PERMISSIONS = S_IRWXU | S_IRWXG | S_IRWXO;

// The signals whose default ends the process and that a handler can catch; the real-time
// signals, which end it too, are added where the set is made. SIGXFSZ is ignored instead, so
// that a file-size limit shows as a full medium.
constexpr std::array ENDING_SIGNALS = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
    SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
};

// The temporary file of the copy under way, for the signal handler: whether there is one, and
// its path. The path is set before the flag, with the ending signals blocked.
volatile sig_atomic_t copy_under_way = 0;
std::string& temporary_path() {
    static std::string path;
    return path;
}

// The signals that end the interpreter and make it remove its temporary file.
sigset_t ending_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : ENDING_SIGNALS) {
        sigaddset(&signals, signal_number);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        sigaddset(&signals, signal_number);
    }
    return signals;
}

// Holds the ending signals back while it lives, so that the handler finds the temporary file
// either not yet made or recorded.
struct EndingSignalsHeld {
    sigset_t previous{};
    EndingSignalsHeld() {
        const sigset_t ending = ending_signals();
        sigprocmask(SIG_BLOCK, &ending, &previous);
    }
    ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// The folder part of a path: everything up to its last "/", or "." for a bare name.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name leads to through its symbolic links, each link's text taken from the link's
// own folder (so a relative path stays relative); nothing when a link leads nowhere or round.
std::optional<std::string> link_end(std::string path) {
    for (int hop = 0; hop < LINK_HOPS; ++hop) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            return errno == ENOENT && hop > 0 ? std::nullopt : std::optional<std::string>(path);
        }
        if (!S_ISLNK(status.st_mode)) {
            return path;
        }
        std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
            return path; // changed meanwhile: judged by its name as it stands
        }
        text.resize(static_cast<std::size_t>(length));
        path = text.starts_with('/') ? text : folder_of(path) + "/" + text;
    }
    return std::nullopt;
}

// Creates the temporary file under the first free name; -1 when none could be made.
int create_temporary(CopyTarget& target, mode_t permissions) {
    const std::string base = target.path + std::string(TEMPORARY_MARK) + std::to_string(getpid());
    for (int attempt = 0; attempt < TEMPORARY_TRIES; ++attempt) {
        target.temporary = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        const int handle = open(target.temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, permissions);
        if (handle >= 0 || errno != EEXIST) {
            return handle;
        }
    }
    errno = EEXIST;
    return -1;
}

// SIGTERM, SIGHUP, SIGINT, a CPU-time limit's SIGXCPU and every other ending signal that can
// be caught, during a copy: the temporary file is removed, the line says so, and the
// interpreter ends as the signal would have ended it. Only async-signal-safe calls.
void end_copy_on_signal(int signal_number) {
    if (copy_under_way != 0) {
        unlink(temporary_path().c_str());
        [[maybe_unused]] const ssize_t said =
            write(STDOUT_FILENO, INTERRUPTED_LINE.data(), INTERRUPTED_LINE.size());
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

} // namespace

// A dangling link is refused as cp refuses it; an existing target that may not be written is
// not replaced either, as cp would not write it.
CopyOutcome find_copy_target(const std::string& name, const struct stat& source,
                             CopyTarget& target) {
    if (const std::optional<CopyOutcome> special = special_name(name, true)) {
        return *special;
    }
    const std::optional<std::string> end = link_end(name);
    if (!end) {
        return CopyOutcome::TARGET_IS_DANGLING_LINK;
    }
    target.path = *end;
    if (file_host().status_by_name(target.path.c_str(), &target.status) != 0) {
        return errno == ENOENT ? CopyOutcome::COPIED
                               : target_failure(errno, CopyOutcome::TARGET_NOT_CREATED);
    }
    target.exists = true;
    if (target.status.st_dev == source.st_dev && target.status.st_ino == source.st_ino) {
        return CopyOutcome::ONTO_ITSELF;
    }
    if (const std::optional<CopyOutcome> special = special_file(target.status.st_mode, true)) {
        return *special;
    }
    if (!S_ISREG(target.status.st_mode) ||
        faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
        return CopyOutcome::TARGET_NOT_CREATED;
    }
    return CopyOutcome::COPIED;
}

// An existing target's owner is kept where the host lets the copy give it (as root), and then
// its permission bits, which a change of owner would clear.
CopyOutcome open_temporary(CopyTarget& target, const struct stat& source) {
    const EndingSignalsHeld held;
    target.handle = create_temporary(target, source.st_mode & COPIED_PERMISSIONS);
    if (target.handle < 0) {
        return target_failure(errno, CopyOutcome::TARGET_NOT_CREATED);
    }
    temporary_path() = target.temporary;
    copy_under_way = 1;
    if (target.exists) {
        [[maybe_unused]] const int owned =
            fchown(target.handle, target.status.st_uid, target.status.st_gid);
        if (fchmod(target.handle, target.status.st_mode & 07777) != 0) {
            return CopyOutcome::TARGET_NOT_WRITTEN;
        }
    }
    return CopyOutcome::COPIED;
}

CopyOutcome finish_copy_target(CopyTarget& target, CopyOutcome outcome) {
    if (target.handle < 0) {
        return outcome;
    }
    if (close(target.handle) != 0 && outcome == CopyOutcome::COPIED && errno != EINTR) {
        outcome = target_failure(errno);
    }
    target.handle = -1;
    const EndingSignalsHeld held;
    if (outcome == CopyOutcome::COPIED &&
        rename(target.temporary.c_str(), target.path.c_str()) != 0) {
        outcome = target_failure(errno);
    }
    if (outcome != CopyOutcome::COPIED) {
        unlink(target.temporary.c_str());
    }
    copy_under_way = 0;
    return outcome;
}

void install_copy_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = end_copy_on_signal;
    action.sa_mask = ending_signals();
    for (const int signal_number : ENDING_SIGNALS) {
        sigaction(signal_number, &action, nullptr);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        sigaction(signal_number, &action, nullptr);
    }
}
