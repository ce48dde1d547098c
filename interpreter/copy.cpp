// The bundled command interpreter's file copy, which keeps holes.
//
// The copy tries, in order: a clone of the whole file (FICLONE), copy_file_range over the
// data regions that SEEK_DATA and SEEK_HOLE find (so holes stay holes), and plain reads and
// writes over the same regions; the copy's length is then set to the source's. The source is
// opened without blocking and a pipe, a socket or a device is refused; the bytes go into a
// temporary file beside the target, which takes the target's place only once it is complete
// (copy_target.cpp).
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

#include "interpreter/copy_internal.h"
#include "system/channel_open.h"
#include "system/file_host.h"
#include "system/posix_calls.h"

namespace {

constexpr std::size_t PLAIN_CHUNK = 1 << 18;
// The most one copy_file_range call moves, so that a signal is acted on soon.
constexpr off_t KERNEL_CHUNK = off_t{1} << 24;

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

} // namespace

CopyOutcome target_failure(int error_number, CopyOutcome otherwise) {
    return is_full_medium(error_number) ? CopyOutcome::DISK_FULL : otherwise;
}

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

std::optional<CopyOutcome> special_name(const std::string& path, bool is_target) {
    struct stat status {};
    if (file_host().status_by_name(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return special_file(status.st_mode, is_target);
}

namespace {

// Copies the source into the temporary file of the target; a copy that does not complete
// leaves the target as it was, since a half-written copy under its name would pass for a
// whole one.
CopyOutcome copy_open_files(int source, const struct stat& status, const std::string& target) {
    CopyTarget place;
    CopyOutcome outcome = find_copy_target(target, status, place);
    if (outcome == CopyOutcome::COPIED) {
        outcome = open_temporary(place, status);
    }
    if (outcome != CopyOutcome::COPIED) {
        return outcome;
    }
    off_t length = status.st_size;
    outcome = is_made_when_read(source) ? copy_to_end(source, place.handle, length)
                                        : copy_contents(source, place.handle, length);
    if (outcome == CopyOutcome::COPIED && ftruncate(place.handle, length) != 0) {
        outcome = target_failure(errno);
    }
    return finish_copy_target(place, outcome);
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
