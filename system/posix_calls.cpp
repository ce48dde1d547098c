// The monotonic clock and the write-it-all loop.
#include "system/posix_calls.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "system/failure.h"

// Reads the clock as one 64-bit count, and writes a text by cutting what each write took off the
// front of the view until nothing is left.
std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

[[gnu::hot]] bool write_all(int fd, std::string_view bytes, OnInterrupt interrupted, off_t offset) {
    while (!bytes.empty()) {
        if (interrupted == OnInterrupt::END_IF_SIGNALLED) {
            end_if_signalled();
        }
        const ssize_t written = offset < 0 ? write(fd, bytes.data(), bytes.size())
                                           : pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR && interrupted != OnInterrupt::GIVE_UP) {
            continue;
        }
        if (written <= 0) {
            // A write that returns 0 need not set errno, so a value left from an earlier call
            // would pass for the cause.
            if (written == 0) {
                errno = 0;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        // A negative offset stays as it is: -1 plus 10 written bytes would give 9 and turn the
        // next pass into a pwrite.
        offset += offset < 0 ? 0 : written;
    }
    return true;
}
