// The bundled command interpreter's COPY command and the copy that keeps holes.
//
// The copy tries, in order: a clone of the whole file (FICLONE), copy_file_range over the
// data regions that SEEK_DATA and SEEK_HOLE find (so holes stay holes), and plain reads and
// writes over the same regions; the target's length is then set to the source's. Both files
// are opened without blocking and a pipe or socket is refused; the target is opened without
// truncation first, so that naming the source twice loses nothing, and it is removed again
// when the copy cannot complete (a full medium, a file-size limit, an I/O error).
#include "copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "channel_open.h"

namespace {

constexpr std::size_t PLAIN_CHUNK = 1 << 18;
constexpr std::string_view OPERATORS = "<>|";

// Which name a line ends with.
enum class NameShown { NONE, SOURCE, TARGET };

// The line printed for each outcome, and the name that follows it.
struct OutcomeLine {
    CopyOutcome outcome;
    std::string_view line;
    NameShown name;
};
constexpr std::array<OutcomeLine, 9> OUTCOME_LINES = {{
    {CopyOutcome::COPIED, "        1 file(s) copied", NameShown::NONE},
    {CopyOutcome::SOURCE_NOT_FOUND, "File not found - ", NameShown::SOURCE},
    {CopyOutcome::ONTO_ITSELF, "File cannot be copied onto itself", NameShown::NONE},
    {CopyOutcome::SOURCE_NOT_READ, "Unable to read source - ", NameShown::SOURCE},
    {CopyOutcome::TARGET_NOT_CREATED, "Unable to create destination", NameShown::NONE},
    {CopyOutcome::TARGET_NOT_WRITTEN, "Unable to write destination", NameShown::NONE},
    {CopyOutcome::DISK_FULL, "Insufficient disk space", NameShown::NONE},
    {CopyOutcome::SOURCE_IS_PIPE, "Cannot copy from a pipe or socket - ", NameShown::SOURCE},
    {CopyOutcome::TARGET_IS_PIPE, "Cannot copy onto a pipe or socket - ", NameShown::TARGET},
}};

// The permission bits that a new target takes from its source, as cp gives them: not the
// set-user-ID, set-group-ID and sticky bits; the umask applies.
constexpr mode_t COPIED_PERMISSIONS = S_IRWXU | S_IRWXG | S_IRWXO;

// Copies bytes begin to end with pread and pwrite at the same offsets.
CopyOutcome copy_plain(int source, int target, off_t begin, off_t end) {
    std::vector<char> chunk(PLAIN_CHUNK);
    while (begin < end) {
        const auto wanted = static_cast<std::size_t>(std::min<off_t>(end - begin, PLAIN_CHUNK));
        const ssize_t count = pread(source, chunk.data(), wanted, begin);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return count == 0 ? CopyOutcome::COPIED : CopyOutcome::SOURCE_NOT_READ;
        }
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = pwrite(target, chunk.data() + done,
                                           static_cast<std::size_t>(count - done), begin + done);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return written < 0 && is_full_medium(errno) ? CopyOutcome::DISK_FULL
                                                            : CopyOutcome::TARGET_NOT_WRITTEN;
            }
            done += written;
        }
        begin += count;
    }
    return CopyOutcome::COPIED;
}

// Copies one data region in the kernel; where the kernel cannot, plain reads and writes
// finish it.
CopyOutcome copy_region(int source, int target, off_t begin, off_t end) {
    off_t source_offset = begin;
    off_t target_offset = begin;
    while (source_offset < end) {
        const ssize_t count = copy_file_range(source, &source_offset, target, &target_offset,
                                              static_cast<std::size_t>(end - source_offset), 0);
        if (count == 0) {
            return CopyOutcome::COPIED; // the source ended early
        }
        if (count < 0 && errno != EINTR) {
            return is_full_medium(errno) ? CopyOutcome::DISK_FULL
                                         : copy_plain(source, target, source_offset, end);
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

// Whether a name that could not be opened with ENXIO is a pipe or socket (a socket never
// opens; a named pipe opened for writing without a reader does not either).
bool names_pipe(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && is_pipe_or_socket(status.st_mode);
}

// Opens the target for the copy after making sure that it is not the source itself nor a
// pipe, and empties it; a new target gets the source's permission bits. A target that is
// empty already (just created) is not truncated: on ext4 a truncation to zero makes the close
// wait until all the new data is on the disk.
CopyOutcome open_target(const std::string& target, const struct stat& source, int& handle) {
    handle = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                  source.st_mode & COPIED_PERMISSIONS);
    if (handle < 0) {
        if (errno == ENXIO && names_pipe(target)) {
            return CopyOutcome::TARGET_IS_PIPE;
        }
        return is_full_medium(errno) ? CopyOutcome::DISK_FULL : CopyOutcome::TARGET_NOT_CREATED;
    }
    struct stat status {};
    if (fstat(handle, &status) != 0) {
        return CopyOutcome::TARGET_NOT_WRITTEN;
    }
    if (status.st_dev == source.st_dev && status.st_ino == source.st_ino) {
        return CopyOutcome::ONTO_ITSELF;
    }
    if (is_pipe_or_socket(status.st_mode)) {
        return CopyOutcome::TARGET_IS_PIPE;
    }
    if (!S_ISREG(status.st_mode) || (status.st_size != 0 && ftruncate(handle, 0) != 0)) {
        return CopyOutcome::TARGET_NOT_WRITTEN;
    }
    return CopyOutcome::COPIED;
}

// The outcome of a failed last step on the target: a full medium or a write failure.
CopyOutcome write_failure(int error_number) {
    return is_full_medium(error_number) ? CopyOutcome::DISK_FULL : CopyOutcome::TARGET_NOT_WRITTEN;
}

// Copies into the opened target; a copy that does not complete empties and removes the target,
// since a half-written copy would pass for a whole one.
CopyOutcome copy_open_files(int source, const struct stat& status, const std::string& target) {
    int handle = -1;
    CopyOutcome outcome = open_target(target, status, handle);
    if (outcome != CopyOutcome::COPIED) {
        if (handle >= 0) {
            close(handle);
        }
        return outcome;
    }
    outcome = copy_contents(source, handle, status.st_size);
    if (outcome == CopyOutcome::COPIED && ftruncate(handle, status.st_size) != 0) {
        outcome = write_failure(errno);
    }
    // A copy cut short is emptied before its name goes: where the name is a link, the file it
    // leads to would otherwise keep the half copy. Through the handle while it is open, so that
    // it is this file that is emptied; by name when only the close failed.
    if (outcome != CopyOutcome::COPIED) {
        [[maybe_unused]] const int ignored = ftruncate(handle, 0);
    }
    if (close(handle) != 0 && outcome == CopyOutcome::COPIED && errno != EINTR) {
        outcome = write_failure(errno);
        [[maybe_unused]] const int ignored = truncate(target.c_str(), 0);
    }
    if (outcome != CopyOutcome::COPIED) {
        unlink(target.c_str());
    }
    return outcome;
}

// Splits a command text into words. Blanks separate words outside double quotes; a double
// quote begins or ends a quoted run and is no part of the word, so "MY FILE.TXT" is one word
// and "" an empty one.
std::vector<std::string> command_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (c == ' ' && !quoted) {
            if (in_word) {
                words.push_back(word);
            }
            word.clear();
            in_word = false;
        } else {
            word.push_back(c);
            in_word = true;
        }
    }
    if (in_word) {
        words.push_back(word);
    }
    return words;
}

bool is_word(std::string_view word, std::string_view upper_case) {
    if (word.size() != upper_case.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper_case[i]) {
            return false;
        }
    }
    return true;
}

bool names_missing_drive(std::string_view name, const NameContext& context) {
    return name.size() >= 2 && name[1] == ':' && !drive_directory(context, name[0]);
}

// A relative name has no path when the working directory no longer exists.
bool names_missing_directory(std::string_view name, const NameContext& context) {
    return !context.has_directory && is_relative_name(name);
}

// The line for an outcome, with the name it shows.
std::string outcome_line(CopyOutcome outcome, const std::string& source,
                         const std::string& target) {
    for (const OutcomeLine& row : OUTCOME_LINES) {
        if (row.outcome == outcome) {
            std::string line(row.line);
            if (row.name == NameShown::SOURCE) {
                line += source;
            } else if (row.name == NameShown::TARGET) {
                line += target;
            }
            return line;
        }
    }
    return "Unable to copy";
}

// The COPY command over its two names.
CommandOutcome copy_command(const std::string& source, const std::string& target,
                            const NameContext& context) {
    if (names_missing_drive(source, context) || names_missing_drive(target, context)) {
        return {1, "Invalid drive"};
    }
    for (const std::string& name : {source, target}) {
        if (names_missing_directory(name, context)) {
            return {1, "Path not found - " + name};
        }
    }
    const CopyOutcome outcome = copy_file(host_path(source, context), host_path(target, context));
    return {outcome == CopyOutcome::COPIED ? 0 : 1, outcome_line(outcome, source, target)};
}

} // namespace

// The source is opened without blocking, so that a named pipe is seen before anything waits.
CopyOutcome copy_file(const std::string& source, const std::string& target) {
    const int handle = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (handle < 0) {
        if (errno == ENXIO && names_pipe(source)) {
            return CopyOutcome::SOURCE_IS_PIPE;
        }
        return errno == ENOENT || errno == ENOTDIR ? CopyOutcome::SOURCE_NOT_FOUND
                                                   : CopyOutcome::SOURCE_NOT_READ;
    }
    struct stat status {};
    CopyOutcome outcome = CopyOutcome::SOURCE_NOT_FOUND;
    // Only a regular file is copied: a folder or a device is no file to copy here.
    if (fstat(handle, &status) == 0 && is_pipe_or_socket(status.st_mode)) {
        outcome = CopyOutcome::SOURCE_IS_PIPE;
    } else if (S_ISREG(status.st_mode)) {
        outcome = copy_open_files(handle, status, target);
    }
    close(handle);
    return outcome;
}

CommandOutcome interpret_command(std::string_view text, const NameContext& context) {
    const std::vector<std::string> words = command_words(text);
    if (words.empty()) {
        return {0, ""};
    }
    if (text.find_first_of(OPERATORS) != std::string_view::npos) {
        return {1, "Redirection and pipes are not supported"};
    }
    if (!is_word(words[0], "COPY")) {
        return {1, "Bad command or file name"};
    }
    if (words.size() < 3) {
        return {1, "Required parameter missing"};
    }
    if (words.size() > 3) {
        return {1, "Too many parameters - " + words[3]};
    }
    return copy_command(words[1], words[2], context);
}
