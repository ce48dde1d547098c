// Inside the bundled interpreter's copy: what the source and the target are judged by, and the
// target's side of the copy (copy_target.cpp).
//
// The copy never writes under the target's name: its bytes go into a temporary file beside the
// target (in the folder of the file that the target name leads to), which is renamed over the
// target only once it is complete. A copy that fails, or is ended by a signal that can be
// caught, removes its temporary file; one killed outright leaves it beside an untouched target.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "interpreter/copy.h"

// The outcome of a failed step on the target: "Insufficient disk space" for a full medium or
// a file-size limit, else the outcome given.
CopyOutcome target_failure(int error_number,
                           CopyOutcome otherwise = CopyOutcome::TARGET_NOT_WRITTEN);

// What a special file is to the copy: a pipe or socket, a device, or (as the target) a
// folder; nothing for a regular file, and a folder as the source is not found as a file.
std::optional<CopyOutcome> special_file(mode_t mode, bool is_target);

// What a name leads to when it is a special file (see special_file), judged before any open so
// that no device, pipe or socket is ever opened for the copy.
std::optional<CopyOutcome> special_name(const std::string& path, bool is_target);

// Where a copy onto a target name goes and what it is written under meanwhile.
struct CopyTarget {
    std::string path;      // the file the name leads to, through any symbolic links
    bool exists = false;   // whether that file exists, with its status then
    struct stat status {}; //
    std::string temporary; // the temporary file beside it, once made
    int handle = -1;       // the temporary file, open for writing, while it is written
};

// Judges a target name before anything is written: a special file, a dangling link, the source
// itself, or an existing file that may not be written is refused (COPIED when none of them).
CopyOutcome find_copy_target(const std::string& name, const struct stat& source,
                             CopyTarget& target);

// Makes the temporary file beside the target, with the permission bits the copy ends with: an
// existing target's own, else the source's as cp gives them (the umask applies).
CopyOutcome open_temporary(CopyTarget& target, const struct stat& source);

// Ends the copy with the outcome of its bytes: a complete copy is closed and renamed over the
// target; an incomplete one, or one whose close or rename fails, is removed. The outcome after
// that.
CopyOutcome finish_copy_target(CopyTarget& target, CopyOutcome outcome);
