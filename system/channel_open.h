// Inside the data file channel: opening a host path, and the host errors of the medium.
#pragma once

#include <sys/types.h>

#include <optional>
#include <source_location>
#include <string>

#include "system/channel.h"

// Whether an errno says that the medium is full (or the file at its size limit).
bool is_full_medium(int error_number);

// Whether a file mode is a named pipe's or a socket's: no bytes by position, and an open or a
// read of one can wait for ever.
bool is_pipe_or_socket(mode_t mode);

// The failure for an errno of the medium or the device itself, mapped before any other
// meaning; nothing for other errors.
std::optional<FailureCode> medium_failure(int error_number, bool is_device);

// Opens a host path with the first access granted (read and write, write only, read only),
// creating a missing file empty; every failure ends the program. The channel's number is
// left for the caller to set.
DataChannel open_path(const std::string& path, const std::source_location& site);

// Opens a host path for reading only; a missing file is "File not found", nothing is created.
DataChannel open_path_for_reading(const std::string& path, const std::source_location& site);
