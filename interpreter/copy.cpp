// The bundled command interpreter's file copy, which keeps holes.
//
// The copy tries, in order: a clone of the whole file (FICLONE), copy_file_range over the
// data regions that SEEK_DATA and SEEK_HOLE find (so holes stay holes), and plain reads and
// writes over the same regions; the target's length is then set to the source's. Both files
// are opened without blocking and a pipe or socket is refused; the target is opened without
// truncation first, so that naming the source twice loses nothing, and it is removed again
// when the copy cannot complete (a full medium, a file-size limit, an I/O error).
#include "interpreter/copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "system/channel_open.h"
#include "system/file_host.h"
#include "system/posix_calls.h"

namespace {

constexpr std::size_t PLAIN_CHUNK = 1 << 18;
// The most one copy_file_range call moves, so that a signal is acted on soon.
constexpr off_t KERNEL_CHUNK = off_t{1} << 24;
constexpr std::array<int, 3> ENDING_SIGNALS = {SIGTERM, SIGHUP, SIGINT};
constexpr std::string_view INTERRUPTED_LINE = "Copy interrupted, target removed\r\n";

// The permission bits that a new target takes from its source, as cp gives them: not the
// set-user-ID, set-group-ID and sticky bits; the umask applies.
constexpr mode_t COPIED_PERMISSIONS = S_IRWXU | S_IRWXG | S_IRWXO;

// The outcome of a failed step on the target: "Insufficient disk space" for a full medium or
// a file-size limit, else the outcome given.
CopyOutcome target_failure(int error_number,
                           CopyOutcome otherwise = CopyOutcome::TARGET_NOT_WRITTEN) {
    return is_full_medium(error_number) ? CopyOutcome::DISK_FULL : otherwise;
}

// Writes a whole run of bytes at an offset of the target.
CopyOutcome write_run(int target, const char* bytes, std::size_t count, off_t offset) {
    if (write_all(target, std::string_view(bytes, count), OnInterrupt::RETRY, offset)) {
        return CopyOutcome::COPIED;
    }
    return errno != 0 ? target_failure(errno) : CopyOutcome::TARGET_NOT_WRITTEN;
}

// Copies bytes from begin up to end, or up to the source's end when that comes first, with
// pread and pwrite at the same offsets; where it stopped comes back in reached.
CopyOutcome copy_plain(int source, int target, off_t begin, off_t end, off_t& reached) {
    std::vector<char> chunk(PLAIN_CHUNK);
    reached = begin;
    while (reached < end) {
        const auto wanted = static_cast<std::size_t>(std::min<off_t>(end - reached, PLAIN_CHUNK));
        const ssize_t count = pread(source, chunk.data(), wanted, reached);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return count == 0 ? CopyOutcome::COPIED : CopyOutcome::SOURCE_NOT_READ;
        }
        if (const CopyOutcome outcome =
                write_run(target, chunk.data(), static_cast<std::size_t>(count), reached);
            outcome != CopyOutcome::COPIED) {
            return outcome;
        }
        reached += count;
    }
    return CopyOutcome::COPIED;
}

// Copies one data region in the kernel, a bounded run per call; where the kernel cannot (or
// the medium is full, which the plain writes then report), plain reads and writes finish it.
CopyOutcome copy_region(int source, int target, off_t begin, off_t end) {
    off_t source_offset = begin;
    off_t target_offset = begin;
    while (source_offset < end) {
        const auto wanted =
            static_cast<std::size_t>(std::min<off_t>(end - source_offset, KERNEL_CHUNK));
        const ssize_t count =
            copy_file_range(source, &source_offset, target, &target_offset, wanted, 0);
        if (count == 0) {
            return CopyOutcome::COPIED; // the source ended early
        }
        if (count < 0 && errno != EINTR) {
            off_t reached = 0;
            return copy_plain(source, target, source_offset, end, reached);
        }
    }
    return CopyOutcome::COPIED;
}

// Copies the data regions of the source; without hole information, everything.
CopyOutcome copy_contents(int source, int target, off_t size) {
    if (ioctl(target, FICLONE, source) == 0) {
        return CopyOutcome::COPIED;
    }
    for (off_t position = 0; position < size;) {
        off_t begin = lseek(source, position, SEEK_DATA);
        if (begin < 0 && errno == ENXIO) {
            return CopyOutcome::COPIED; // only a hole is left
        }
        off_t end = begin < 0 ? size : lseek(source, begin, SEEK_HOLE);
        begin = begin < 0 ? position : begin;
        end = end < 0 ? size : end;
        if (const CopyOutcome outcome = copy_region(source, target, begin, end);
            outcome != CopyOutcome::COPIED) {
            return outcome;
        }
        position = end;
    }
    return CopyOutcome::COPIED;
}

// Copies a file whose size stat does not know (a file of /proc or /sys: 0, or a page of 4096)
// by reading it to its end; the length copied comes back in length.
CopyOutcome copy_to_end(int source, int target, off_t& length) {
    return copy_plain(source, target, 0, std::numeric_limits<off_t>::max(), length);
}

// Whether an open file lies on a file system whose sizes are no guide to the contents: the
// kernel's /proc and /sys make a file's text when it is read.
bool is_made_when_read(int handle) {
    struct statfs system {};
    return fstatfs(handle, &system) == 0 &&
           (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC);
}

// What a special file is to the copy: a pipe or socket, a device, or (as the target) a
// folder; nothing for a regular file, and a folder as the source is not found as a file.
std::optional<CopyOutcome> special_file(mode_t mode, bool is_target) {
    if (is_pipe_or_socket(mode)) {
        return is_target ? CopyOutcome::TARGET_IS_PIPE : CopyOutcome::SOURCE_IS_PIPE;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return is_target ? CopyOutcome::TARGET_IS_DEVICE : CopyOutcome::SOURCE_IS_DEVICE;
    }
    if (S_ISDIR(mode) && is_target) {
        return CopyOutcome::TARGET_IS_DIRECTORY;
    }
    return std::nullopt;
}

// What a name leads to when it is a special file (see special_file), judged before any open so
// that no device, pipe or socket is ever opened for the copy.
std::optional<CopyOutcome> special_name(const std::string& path, bool is_target) {
    struct stat status {};
    if (file_host().status_by_name(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return special_file(status.st_mode, is_target);
}

bool is_link(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The target of a copy while it is written: what a termination signal must remove.
struct TargetFile {
    int handle = -1;
    bool created = false; // made by this copy, so removed again when the open does not finish
};

// Opens an existing target as it is (the target is opened without truncation first, so that
// naming the source twice loses nothing); creates a missing one, with the source's permission
// bits. A name that leads nowhere (a dangling link) is refused, as cp refuses it.
CopyOutcome open_or_create(const std::string& target, mode_t permissions, TargetFile& file) {
    constexpr int FLAGS = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    file.handle = open(target.c_str(), FLAGS);
    if (file.handle < 0 && errno == ENOENT) {
        file.handle = open(target.c_str(), FLAGS | O_CREAT | O_EXCL, permissions);
        file.created = file.handle >= 0;
        if (file.handle < 0 && errno == EEXIST) {
            if (is_link(target)) {
                return CopyOutcome::TARGET_IS_DANGLING_LINK;
            }
            file.handle = open(target.c_str(), FLAGS); // made by another meanwhile
        }
    }
    if (file.handle < 0) {
        const int error_number = errno;
        return special_name(target, true)
            .value_or(target_failure(error_number, CopyOutcome::TARGET_NOT_CREATED));
    }
    return CopyOutcome::COPIED;
}

// Opens the target for the copy after making sure that it is not the source itself nor a
// special file, and empties it. A target that is empty already (just created) is not
// truncated: on ext4 a truncation to zero makes the close wait until all the new data is on
// the disk.
CopyOutcome open_target(const std::string& target, const struct stat& source, TargetFile& file) {
    if (const std::optional<CopyOutcome> special = special_name(target, true)) {
        return *special;
    }
    if (const CopyOutcome outcome =
            open_or_create(target, source.st_mode & COPIED_PERMISSIONS, file);
        outcome != CopyOutcome::COPIED) {
        return outcome;
    }
    struct stat status {};
    if (file_host().status(file.handle, &status) != 0) {
        return CopyOutcome::TARGET_NOT_WRITTEN;
    }
    if (status.st_dev == source.st_dev && status.st_ino == source.st_ino) {
        return CopyOutcome::ONTO_ITSELF;
    }
    if (const std::optional<CopyOutcome> special = special_file(status.st_mode, true)) {
        return *special;
    }
    if (!S_ISREG(status.st_mode) || (status.st_size != 0 && ftruncate(file.handle, 0) != 0)) {
        return CopyOutcome::TARGET_NOT_WRITTEN;
    }
    return CopyOutcome::COPIED;
}

// The target being written, for the signal handler: its handle (-1 when there is none) and
// its path. The path is set before the handle, with the ending signals blocked.
volatile sig_atomic_t written_handle = -1;
std::string& written_path() {
    static std::string path;
    return path;
}

// The signals that end the interpreter and make it remove its unfinished target.
sigset_t ending_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : ENDING_SIGNALS) {
        sigaddset(&signals, signal_number);
    }
    return signals;
}

// Opens the target with the ending signals held back, so that a signal finds either no target
// of this copy or one that it may remove; a target this copy made and could not finish opening
// is removed again.
CopyOutcome open_for_copy(const std::string& target, const struct stat& source, TargetFile& file) {
    const sigset_t ending = ending_signals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &ending, &previous);
    const CopyOutcome outcome = open_target(target, source, file);
    if (outcome == CopyOutcome::COPIED) {
        written_path() = target;
        written_handle = file.handle;
    } else if (file.handle >= 0) {
        close(file.handle);
        if (file.created) {
            unlink(target.c_str());
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return outcome;
}

// Copies into the opened target; a copy that does not complete empties and removes the target,
// since a half-written copy would pass for a whole one.
CopyOutcome copy_open_files(int source, const struct stat& status, const std::string& target) {
    TargetFile file;
    CopyOutcome outcome = open_for_copy(target, status, file);
    if (outcome != CopyOutcome::COPIED) {
        return outcome;
    }
    off_t length = status.st_size;
    outcome = is_made_when_read(source) ? copy_to_end(source, file.handle, length)
                                        : copy_contents(source, file.handle, length);
    if (outcome == CopyOutcome::COPIED && ftruncate(file.handle, length) != 0) {
        outcome = target_failure(errno);
    }
    // A copy cut short is emptied before its name goes: where the name is a link, the file it
    // leads to would otherwise keep the half copy. Through the handle while it is open, so that
    // it is this file that is emptied; by name when only the close failed.
    if (outcome != CopyOutcome::COPIED) {
        [[maybe_unused]] const int ignored = ftruncate(file.handle, 0);
    }
    written_handle = -1;
    if (close(file.handle) != 0 && outcome == CopyOutcome::COPIED && errno != EINTR) {
        outcome = target_failure(errno);
        [[maybe_unused]] const int ignored = truncate(target.c_str(), 0);
    }
    if (outcome != CopyOutcome::COPIED) {
        unlink(target.c_str());
    }
    return outcome;
}

// SIGTERM, SIGHUP or SIGINT during a copy: the unfinished target is emptied and removed, as
// after any copy that cannot complete, the line says so, and the interpreter ends as the
// signal would have ended it. Only async-signal-safe calls.
void end_copy_on_signal(int signal_number) {
    const int handle = written_handle;
    if (handle >= 0) {
        [[maybe_unused]] const int emptied = ftruncate(handle, 0);
        unlink(written_path().c_str());
        [[maybe_unused]] const ssize_t said =
            write(STDOUT_FILENO, INTERRUPTED_LINE.data(), INTERRUPTED_LINE.size());
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

} // namespace

// The source is judged by its name before it is opened, so that no device, pipe or socket is
// opened, and again once it is open.
CopyOutcome copy_file(const std::string& source, const std::string& target) {
    if (const std::optional<CopyOutcome> special = special_name(source, false)) {
        return *special;
    }
    const int handle = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (handle < 0) {
        return errno == ENOENT || errno == ENOTDIR ? CopyOutcome::SOURCE_NOT_FOUND
                                                   : CopyOutcome::SOURCE_NOT_READ;
    }
    struct stat status {};
    CopyOutcome outcome = CopyOutcome::SOURCE_NOT_FOUND;
    // Only a regular file is copied: a folder is no file to copy here.
    if (file_host().status(handle, &status) != 0) {
        outcome = CopyOutcome::SOURCE_NOT_READ;
    } else if (const std::optional<CopyOutcome> special = special_file(status.st_mode, false)) {
        outcome = *special;
    } else if (S_ISREG(status.st_mode)) {
        outcome = copy_open_files(handle, status, target);
    }
    close(handle);
    return outcome;
}

void install_copy_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = end_copy_on_signal;
    action.sa_mask = ending_signals();
    for (const int signal_number : ENDING_SIGNALS) {
        sigaction(signal_number, &action, nullptr);
    }
}
