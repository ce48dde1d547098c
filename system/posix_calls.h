// The POSIX calls that several layers make the same way: the monotonic clock, and writing a
// whole text to a descriptor in as many writes as it takes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string_view>

// Nanoseconds of the monotonic clock, which no change of the system's time moves.
std::int64_t monotonic_ns();

// What writing does when a signal interrupts a write (EINTR).
enum class OnInterrupt {
    GIVE_UP,          // the write counts as failed: signal handlers, a program already ending
    RETRY,            // it is made again
    END_IF_SIGNALLED, // a termination signal ends the program (checked before every write too);
                      // any other is no reason to stop, and the write is made again
};

// Writes every byte to a descriptor, at `offset` of the file (pwrite) when it is 0 or more, else
// where the descriptor stands. A write that fails, or takes no byte, stops the writing: errno
// then says why (0 for a write that took nothing). Async-signal-safe but with
// END_IF_SIGNALLED. Whether every byte was written.
bool write_all(int fd, std::string_view bytes, OnInterrupt interrupted, off_t offset = -1);
