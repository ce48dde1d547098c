// File name checks and the host path of a checked name.
//
// A name is tested against the PC name rules and completed to its canonical form: drive
// letter, ":", "\", the absolute path, components of at most 8 + "." + 3 characters, letters
// in upper case, at most 129 characters. The canonical form only decides which names fail;
// the file actually opened is the host path: the name as typed after the checks, "\" and "/"
// both separators, "." and ".." resolved, blanks and a final "." at the end of a component
// dropped, and components that do not exist exactly matched case-insensitively. Drive C: is
// "/", and its current directory is the working directory, whose host path is used as it is.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "system/failure.h"

constexpr std::size_t CANONICAL_NAME_LIMIT = 129;

// The platform's current drive and the current directory of each drive, behind a seam so
// that tests can set drive C: with directory \A\B.
struct NameContext {
    char current_drive = 'C';
    // Current directory of the current drive in PC form, without the drive: "\" at the root,
    // otherwise "\A\B" (no separator at the end).
    std::string current_directory = "\\";
    // The host directory that stands for that current directory (for host paths), used as
    // it is: a "\" in it is part of a directory's name.
    std::string host_directory = "/";
    // False when the working directory no longer exists: relative names then have no path.
    bool has_directory = true;
};

// The context of this process: drive C:, the working directory in PC form.
NameContext host_name_context();

// The working directory as the host names it; empty when it cannot be had (it was removed).
std::optional<std::string> working_directory();

// A name inside a host directory: the two joined by one "/".
std::string joined_host_path(std::string_view directory, std::string_view name);

// The current directory of a drive in PC form, or nothing when there is no such drive (the
// current drive exists even when its working directory was removed).
std::optional<std::string> drive_directory(const NameContext& context, char drive);

// Whether a name is taken relative to a current directory: nothing but a drive, or no
// separator after the drive.
bool is_relative_name(std::string_view name);

// Whether two texts are the same when letters a to z are raised to upper case.
bool equal_ignoring_case(std::string_view left, std::string_view right);

// Whether a name begins with a drive prefix: a character and ":".
bool has_drive_prefix(std::string_view name);

// A name's canonical form, or the failure of the first rule it breaks (0 when none).
struct NameCheck {
    std::string canonical;
    FailureCode failure = 0;
};

// Tests a name (not empty) against the rules without ending the program. The current
// directory's characters do not count towards the 129: only the drive, the root's "\" and
// what the typed name adds (a ".." that leaves the current directory makes the rest count).
NameCheck check_file_name(std::string_view name, const NameContext& context);

// Tests a name (not empty) and returns its canonical form; a broken rule ends the program
// with "Bad file name", a drive that does not exist with "Device unavailable", and a relative
// name when the working directory no longer exists with "Path not found".
std::string normalize_file_name(std::string_view name, const NameContext& context,
                                std::source_location site = std::source_location::current());

// The host path for a name that passed the checks (see the file comment). Never fails: a
// path that does not exist comes back as written, for the open to report; a relative name
// without a working directory comes back empty, which no open finds. A path too long for the
// host comes back relative to the working directory (the context's host directory).
std::string host_path(std::string_view name, const NameContext& context);

// Finds the entry of a directory that matches a component: the exact name first, else the
// byte-wise smallest entry that equals it ignoring letter case; nothing when none does.
std::optional<std::string> match_entry(const std::string& directory, const std::string& entry);
