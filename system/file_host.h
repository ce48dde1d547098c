// The host calls through which the data file channel and the bundled interpreter's copy learn
// what a file is and read it by position.
//
// They are the C library's own. A test puts stand-ins here to make a plain file pass for a
// block device (which only root could make) or to have positioned reads come back short, as
// FUSE direct_io, network file systems and some devices give them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

struct FileHost {
    // The status of an open file and of a named one (following links), as fstat and stat.
    int (*status)(int handle, struct stat* status);
    int (*status_by_name)(const char* path, struct stat* status);
    // A device's control request, as ioctl with one argument (a block device's size).
    int (*device_control)(int handle, unsigned long request, void* argument);
    // A read at an offset, as pread.
    ssize_t (*read_at_offset)(int handle, void* buffer, std::size_t count, off_t offset);
};

// The host calls in use: the C library's unless a test put others.
FileHost& file_host();

// The C library's own calls.
FileHost host_file_calls();
