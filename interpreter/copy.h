// The bundled command interpreter's file copy.
//
// The copy replaces the target; a new target gets the source's permission bits. Only regular
// files are copied (a device, a pipe, a socket or a folder never). A copy that cannot complete
// removes what it wrote and leaves the target as it was. Nothing here ends the program or waits on
// a pipe; every outcome is one value of CopyOutcome.
#pragma once

#include <string>
enum class CopyOutcome {
    COPIED,
    SOURCE_NOT_FOUND,
    ONTO_ITSELF,
    SOURCE_NOT_READ,
    TARGET_NOT_CREATED,
    TARGET_NOT_WRITTEN,
    DISK_FULL,
    SOURCE_IS_PIPE, // a named pipe or a socket
    TARGET_IS_PIPE,
    SOURCE_IS_DEVICE, // a character or block device: a whole disk is no backup
    TARGET_IS_DEVICE,
    TARGET_IS_DIRECTORY,
    TARGET_IS_DANGLING_LINK, // a symbolic link to nothing: never written through, as by cp
};

// Copies the regular file at source onto target (created with the source's permission bits,
// or replaced keeping its own), holes kept; a file of /proc or /sys is read to its end. The
// bytes go into a temporary file beside the target, renamed over it only once complete: a copy
// that fails, or that a signal ends, leaves the target as it was.
CopyOutcome copy_file(const std::string& source, const std::string& target);

// Makes every signal that would end the interpreter and can be caught (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT, SIGXCPU, SIGPIPE, the real-time signals ...) remove the temporary file of a copy
// under way before the interpreter ends as the signal would end it.
void install_copy_signal_handlers();
