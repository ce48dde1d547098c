// The data file channel: open files under channel numbers 1 to 255, moved by 1-based
// positions.
//
// Position p is the byte at offset p - 1. Each read and write is one pread or pwrite (one
// read or write on a device channel, which has no positions), so nothing is cached and
// nothing is held back. Failures end the program through raise_failure with the caller's
// site; errno values are mapped onto the messages by fixed tables. A terminal opened as a
// device channel is switched to raw transfer and given its modes back when it closes.
#include "channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr int LAST_CHANNEL = 255;

// The reserved device names (the first four characters of a name whose fifth is ":").
struct DeviceName {
    std::string_view name;
    FailureCode failure;
};
constexpr std::array<DeviceName, 9> DEVICE_NAMES = {{
    {"KYBD", ERR_BAD_FILE_MODE},
    {"SCRN", ERR_BAD_FILE_MODE},
    {"CONS", ERR_BAD_FILE_MODE},
    {"COM1", ERR_BAD_FILE_MODE},
    {"COM2", ERR_BAD_FILE_MODE},
    {"LPT1", ERR_BAD_FILE_MODE},
    {"LPT2", ERR_BAD_FILE_MODE},
    {"LPT3", ERR_BAD_FILE_MODE},
    {"PIPE", ERR_DEVICE_UNAVAILABLE},
}};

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

// The terminal modes found when a terminal was opened as a device channel.
std::array<std::optional<termios>, 256>& saved_modes() {
    static std::array<std::optional<termios>, 256> modes;
    return modes;
}

bool is_full_medium(int error_number) {
    return error_number == ENOSPC || error_number == EDQUOT || error_number == EFBIG;
}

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

// The failure of a reserved device name, or nothing for an ordinary name.
std::optional<FailureCode> device_name_failure(std::string_view name) {
    if (name.size() < 5 || name[4] != ':') {
        return std::nullopt;
    }
    std::string first(name.substr(0, 4));
    for (char& c : first) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    for (const DeviceName& row : DEVICE_NAMES) {
        if (row.name == first) {
            return row.failure;
        }
    }
    return std::nullopt;
}

// The open channel under a number; a number that is not open ends the program.
DataChannel& open_channel(int number, const std::source_location& site) {
    if (number < 1 || number > LAST_CHANNEL || !channel_table().channels[number]) {
        raise_failure(ERR_BAD_FILE_NAME_OR_NUMBER, site);
    }
    return *channel_table().channels[number];
}

std::int32_t offset_after(std::int32_t position, ssize_t count) {
    const std::int64_t offset = std::int64_t{position} - 1 + count;
    return static_cast<std::int32_t>(std::min<std::int64_t>(offset, LARGEST_LENGTH));
}

// The outcome of one open attempt: a handle, an access refusal (the fallback tries the next
// access) or a failure.
struct OpenAttempt {
    int handle = -1;
    bool refused = false;
    bool sharing = false; // the refusal was a sharing or lock violation or write protection
    FailureCode failure = 0;
};

int retrying_open(const std::string& path, int flags, mode_t mode = 0) {
    int handle = -1;
    do {
        handle = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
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
        return {-1, true, false, 0};
    }
    if (error_number == ETXTBSY || error_number == EBUSY || error_number == EROFS) {
        return {-1, true, true, 0};
    }
    if (error_number == EMFILE || error_number == ENFILE) {
        return {-1, false, false, ERR_TOO_MANY_FILES};
    }
    if (error_number == ENOMEM) {
        return {-1, false, false, ERR_OUT_OF_MEMORY};
    }
    return {-1, false, false, medium_failure(error_number, false).value_or(ERR_PATH_FILE_ACCESS)};
}

// A handle that opened; a directory counts as refused access, as on the PC.
OpenAttempt opened(int handle) {
    struct stat status {};
    if (fstat(handle, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(handle);
        return {-1, true, false, 0};
    }
    return {handle, false, false, 0};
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
        return {-1, false, false, ERR_PATH_NOT_FOUND};
    }
    if (errno != ENOENT) {
        return failed_open(errno);
    }
    if (const std::optional<FailureCode> failure = create_empty(path)) {
        return {-1, false, false, *failure};
    }
    const int reopened = retrying_open(path, access_flags(access));
    if (reopened >= 0) {
        return opened(reopened);
    }
    if (errno == ENOENT) {
        return {-1, false, false, ERR_FILE_NOT_FOUND};
    }
    return failed_open(errno);
}

// Switches a terminal to raw transfer, keeping its modes; other devices need no switch.
void switch_to_raw(DataChannel& channel, int number, const std::source_location& site) {
    if (!isatty(channel.handle)) {
        return;
    }
    termios modes{};
    if (tcgetattr(channel.handle, &modes) != 0) {
        close(channel.handle);
        raise_failure(ERR_DEVICE_IO, site);
    }
    termios raw = modes;
    cfmakeraw(&raw);
    if (tcsetattr(channel.handle, TCSANOW, &raw) != 0) {
        close(channel.handle);
        raise_failure(ERR_DEVICE_IO, site);
    }
    saved_modes()[static_cast<std::size_t>(number)] = modes;
}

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
            struct stat status {};
            const bool is_device = fstat(attempt.handle, &status) == 0 && S_ISCHR(status.st_mode);
            return DataChannel{0, attempt.handle, access, 0, is_device, 0};
        }
        sharing = attempt.sharing;
    }
    raise_failure(sharing ? ERR_PERMISSION_DENIED : ERR_PATH_FILE_ACCESS, site);
}

// Removes a channel from the table, gives a terminal its modes back and closes the handle;
// false when the close failed (errno tells why).
bool release_channel(int number) {
    const DataChannel channel = *channel_table().channels[number];
    channel_table().channels[number].reset();
    std::optional<termios>& modes = saved_modes()[static_cast<std::size_t>(number)];
    if (modes) {
        tcsetattr(channel.handle, TCSANOW, &*modes);
        modes.reset();
    }
    return close(channel.handle) == 0 || errno == EINTR;
}

// Closes and removes a channel whose write fell short, keeping what was written, and fails.
[[noreturn]] void fail_full(int number, const std::source_location& site) {
    const bool is_device = channel_table().channels[number]->is_device;
    release_channel(number);
    raise_failure(is_device ? ERR_DEVICE_IO : ERR_DISK_FULL, site);
}

} // namespace

ChannelTable& channel_table() {
    static ChannelTable table;
    return table;
}

void setup_channels() {
    termination().close_all = close_all_channels;
    channel_table().names = host_name_context();
}

// Checks the name (device names aside) and the number, then opens the file or device.
void open_binary(std::string_view name, int number, std::source_location site) {
    if (name.empty()) {
        raise_failure(ERR_BAD_FILE_NAME_OR_NUMBER, site);
    }
    ChannelTable& table = channel_table();
    const std::optional<FailureCode> device_failure = device_name_failure(name);
    bool has_drive = true;
    if (!device_failure) {
        const std::string canonical = normalize_file_name(name, table.names, site);
        has_drive = drive_directory(table.names, canonical[0]).has_value();
    }
    if (number < 1 || number > LAST_CHANNEL) {
        raise_failure(ERR_BAD_FILE_NAME_OR_NUMBER, site);
    }
    if (table.channels[number]) {
        raise_failure(ERR_FILE_ALREADY_OPEN, site);
    }
    if (device_failure) {
        raise_failure(*device_failure, site);
    }
    // A drive that does not exist, named with a leading separator, has no such path.
    if (!has_drive) {
        raise_failure(ERR_PATH_NOT_FOUND, site);
    }
    DataChannel channel = open_path(host_path(name, table.names), site);
    if (channel.is_device) {
        switch_to_raw(channel, number, site);
    }
    channel.number = static_cast<std::uint8_t>(number);
    table.channels[number] = channel;
}

std::int32_t file_length(int number, std::source_location site) {
    const DataChannel& channel = open_channel(number, site);
    if (channel.is_device) {
        return static_cast<std::int32_t>(
            std::min<std::uint32_t>(channel.device_bytes_written, LARGEST_LENGTH));
    }
    struct stat status {};
    if (fstat(channel.handle, &status) != 0) {
        raise_failure(transfer_failure(errno, false), site);
    }
    return static_cast<std::int32_t>(std::min<off_t>(status.st_size, LARGEST_LENGTH));
}

// One positioned read; what the file does not have becomes zero bytes.
void read_at(int number, std::int32_t position, std::string& buffer, std::source_location site) {
    if (position < 1) {
        raise_failure(ERR_BAD_RECORD_NUMBER, site);
    }
    DataChannel& channel = open_channel(number, site);
    if (buffer.empty()) {
        return;
    }
    ssize_t count = -1;
    do {
        count = channel.is_device
                    ? read(channel.handle, buffer.data(), buffer.size())
                    : pread(channel.handle, buffer.data(), buffer.size(), off_t{position} - 1);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        raise_failure(transfer_failure(errno, channel.is_device), site);
    }
    std::fill(buffer.begin() + count, buffer.end(), '\0');
    channel.offset = offset_after(position, count);
}

// One positioned write; a full medium releases the channel before the failure.
void write_at(int number, std::int32_t position, const std::string& buffer,
              std::source_location site) {
    if (position < 1) {
        raise_failure(ERR_BAD_RECORD_NUMBER, site);
    }
    DataChannel& channel = open_channel(number, site);
    if (buffer.empty()) {
        return;
    }
    if (channel.is_device) {
        channel.device_bytes_written += static_cast<std::uint32_t>(buffer.size());
    }
    ssize_t count = -1;
    do {
        count = channel.is_device
                    ? write(channel.handle, buffer.data(), buffer.size())
                    : pwrite(channel.handle, buffer.data(), buffer.size(), off_t{position} - 1);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        const int error_number = errno;
        if (is_full_medium(error_number)) {
            fail_full(number, site);
        }
        // A file opened read only because its medium is write-protected.
        struct statvfs medium {};
        if (error_number == EBADF && !channel.is_device && fstatvfs(channel.handle, &medium) == 0 &&
            (medium.f_flag & ST_RDONLY) != 0) {
            raise_failure(ERR_PERMISSION_DENIED, site);
        }
        raise_failure(transfer_failure(error_number, channel.is_device), site);
    }
    channel.offset = offset_after(position, count);
    if (static_cast<std::size_t>(count) < buffer.size()) {
        fail_full(number, site);
    }
}

// Releases the channel first, so that a failing close is not met again at the end.
void close_channel(int number, std::source_location site) {
    if (number < 1 || number > LAST_CHANNEL || !channel_table().channels[number]) {
        return;
    }
    const bool is_device = channel_table().channels[number]->is_device;
    if (!release_channel(number)) {
        raise_failure(transfer_failure(errno, is_device), site);
    }
}

void close_all_channels() {
    for (int number = 1; number <= LAST_CHANNEL; ++number) {
        close_channel(number);
    }
}

FailureCode transfer_failure(int error_number, bool is_device) {
    if (const std::optional<FailureCode> failure = medium_failure(error_number, is_device)) {
        return *failure;
    }
    if (is_device) {
        return ERR_DEVICE_IO;
    }
    if (is_full_medium(error_number)) {
        return ERR_DISK_FULL;
    }
    // The file's offset could not be set (a pipe has none).
    if (error_number == ESPIPE) {
        return ERR_BAD_RECORD_NUMBER;
    }
    return ERR_PATH_FILE_ACCESS;
}
