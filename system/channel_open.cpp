// Opening a host path for the data file channel, and the host errors of the medium.
//
// An open tries read and write access, then write only, then read only; a missing file is
// created empty and opened again. A folder counts as refused access. Every open is made
// without blocking, so that a named pipe or a socket, which would wait for ever, is refused
// as an unavailable device. errno values of the medium or device itself (sharing, write
// protection, missing units, I/O errors) are mapped by a fixed table before any other meaning.
#include "system/channel_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "system/failure.h"
#include "system/file_host.h"

namespace {

// Failures of the medium or the device itself, mapped before anything else.
struct MediumFailure {
    int error_number;
    FailureCode failure;
};
constexpr std::array<MediumFailure, 11> MEDIUM_FAILURES = {{
    {EBUSY, ERR_PERMISSION_DENIED},   // sharing violation
    {ETXTBSY, ERR_PERMISSION_DENIED}, // sharing violation
    {ENOLCK, ERR_PERMISSION_DENIED},  // lock violation
    {EDEADLK, ERR_PERMISSION_DENIED}, // lock violation
    {EROFS, ERR_PERMISSION_DENIED},   // write-protected medium
    {ENXIO, ERR_DEVICE_UNAVAILABLE},  // no such unit
    {ENODEV, ERR_DEVICE_UNAVAILABLE}, // no such unit
    {ENOMEDIUM, ERR_DISK_NOT_READY},
    {EMEDIUMTYPE, ERR_DISK_MEDIA},
    {ETIMEDOUT, ERR_DEVICE_TIMEOUT},
    {EIO, ERR_DEVICE_IO},
}};

} // namespace

bool is_full_medium(int error_number) {
    return error_number == ENOSPC || error_number == EDQUOT || error_number == EFBIG;
}

bool is_pipe_or_socket(mode_t mode) {
    return S_ISFIFO(mode) || S_ISSOCK(mode);
}

// A failure of the medium or the device itself, or nothing for any other error.
std::optional<FailureCode> medium_failure(int error_number, bool is_device) {
    if (error_number == EAGAIN) {
        // A device that is not ready; on a file, a lock held by another process.
        return is_device ? ERR_DEVICE_TIMEOUT : ERR_PERMISSION_DENIED;
    }
    for (const MediumFailure& row : MEDIUM_FAILURES) {
        if (row.error_number == error_number) {
            return row.failure;
        }
    }
    return std::nullopt;
}

namespace {

// The outcome of one open attempt: a handle, an access refusal (the fallback tries the next
// access) or a failure.
struct OpenAttempt {
    int handle = -1;
    bool sharing = false; // a refusal for a sharing or lock violation or write protection
    FailureCode failure = 0;
    bool is_device = false; // the handle is a character device's
};

// An open that never waits: a named pipe without a partner or a device without carrier
// would block without O_NONBLOCK. The handle is made blocking again once it is judged.
int retrying_open(const std::string& path, int flags, mode_t mode = 0) {
    int handle = -1;
    do {
        end_if_signalled();
        handle = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    } while (handle < 0 && errno == EINTR);
    return handle;
}

int access_flags(ChannelAccess access) {
    constexpr std::array<int, 3> FLAGS = {O_RDWR, O_WRONLY, O_RDONLY};
    return FLAGS[static_cast<std::size_t>(access)];
}

// An open that failed: a refusal of access, or the failure it maps to.
OpenAttempt failed_open(int error_number) {
    if (error_number == EACCES || error_number == EPERM || error_number == EISDIR) {
        return {-1, false, 0};
    }
    if (error_number == ETXTBSY || error_number == EBUSY || error_number == EROFS) {
        return {-1, true, 0};
    }
    if (error_number == EMFILE || error_number == ENFILE) {
        return {-1, false, ERR_TOO_MANY_FILES};
    }
    if (error_number == ENOMEM) {
        return {-1, false, ERR_OUT_OF_MEMORY};
    }
    return {-1, false, medium_failure(error_number, false).value_or(ERR_PATH_FILE_ACCESS)};
}

// A handle that opened; a directory counts as refused access, as on the PC, and a named
// pipe or a socket, which has no bytes by position, is an unavailable device.
OpenAttempt opened(int handle) {
    struct stat status {};
    if (file_host().status(handle, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(handle);
        return {-1, false, 0};
    }
    if (is_pipe_or_socket(status.st_mode)) {
        close(handle);
        return {-1, false, ERR_DEVICE_UNAVAILABLE};
    }
    const int flags = fcntl(handle, F_GETFL);
    if (flags < 0 || fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(handle);
        return {-1, false, ERR_PATH_FILE_ACCESS};
    }
    return {handle, false, 0, S_ISCHR(status.st_mode)};
}

// Creates a missing file empty; nothing when it was created (or appeared meanwhile).
std::optional<FailureCode> create_empty(const std::string& path) {
    const int handle = retrying_open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (handle >= 0) {
        close(handle);
        return std::nullopt;
    }
    const int error_number = errno;
    if (error_number == EEXIST) {
        return std::nullopt;
    }
    if (error_number == ENOENT || error_number == ENOTDIR) {
        return ERR_PATH_NOT_FOUND;
    }
    if (is_full_medium(error_number) || error_number == EMFILE || error_number == ENFILE) {
        return ERR_TOO_MANY_FILES;
    }
    return medium_failure(error_number, false).value_or(ERR_PATH_FILE_ACCESS);
}

// Opens the file with one access, creating it empty when it is missing.
OpenAttempt try_access(const std::string& path, ChannelAccess access) {
    const int handle = retrying_open(path, access_flags(access));
    if (handle >= 0) {
        return opened(handle);
    }
    if (errno == ENOTDIR) {
        return {-1, false, ERR_PATH_NOT_FOUND};
    }
    if (errno != ENOENT) {
        return failed_open(errno);
    }
    if (const std::optional<FailureCode> failure = create_empty(path)) {
        return {-1, false, *failure};
    }
    const int reopened = retrying_open(path, access_flags(access));
    if (reopened >= 0) {
        return opened(reopened);
    }
    if (errno == ENOENT) {
        return {-1, false, ERR_FILE_NOT_FOUND};
    }
    return failed_open(errno);
}

} // namespace

// Opens with read and write access, falling back to write only, then read only.
DataChannel open_path(const std::string& path, const std::source_location& site) {
    bool sharing = false;
    for (const ChannelAccess access :
         {ChannelAccess::READ_WRITE, ChannelAccess::WRITE_ONLY, ChannelAccess::READ_ONLY}) {
        const OpenAttempt attempt = try_access(path, access);
        if (attempt.failure != 0) {
            raise_failure(attempt.failure, site);
        }
        if (attempt.handle >= 0) {
            return DataChannel{0,
                               attempt.handle,
                               access,
                               0,
                               attempt.is_device,
                               0,
                               sharing && access == ChannelAccess::READ_ONLY && !attempt.is_device,
                               path};
        }
        sharing = attempt.sharing;
    }
    raise_failure(sharing ? ERR_PERMISSION_DENIED : ERR_PATH_FILE_ACCESS, site);
}

DataChannel open_path_for_reading(const std::string& path, const std::source_location& site) {
    const int handle = retrying_open(path, O_RDONLY);
    if (handle < 0) {
        const int error_number = errno;
        if (error_number == ENOENT) {
            raise_failure(ERR_FILE_NOT_FOUND, site);
        }
        if (error_number == ENOTDIR) {
            raise_failure(ERR_PATH_NOT_FOUND, site);
        }
        const OpenAttempt attempt = failed_open(error_number);
        raise_failure(attempt.failure != 0 ? attempt.failure : ERR_PATH_FILE_ACCESS, site);
    }
    const OpenAttempt attempt = opened(handle);
    if (attempt.failure != 0) {
        raise_failure(attempt.failure, site);
    }
    if (attempt.handle < 0) {
        raise_failure(ERR_PATH_FILE_ACCESS, site);
    }
    return DataChannel{
        0, attempt.handle, ChannelAccess::READ_ONLY, 0, attempt.is_device, 0, false, path};
}
