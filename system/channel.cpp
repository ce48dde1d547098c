// The data file channel: open files under channel numbers 1 to 255, moved by 1-based
// positions.
//
// Position p is the byte at offset p - 1. A write is one pwrite, complete or a failure; a
// read goes on after a short one until its bytes are there or the file ends. A device
// channel, which has no positions, uses plain reads and writes. Nothing is cached and nothing
// is held back. Failures end the program through raise_failure with the caller's
// site; errno values are mapped onto the messages by fixed tables. A terminal opened as a
// device channel is switched to raw transfer and given its modes back when it closes.
#include "system/channel.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "system/channel_open.h"
#include "system/file_host.h"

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

// The terminal modes found when a terminal was opened as a device channel.
std::array<std::optional<termios>, 256>& saved_modes() {
    static std::array<std::optional<termios>, 256> modes;
    return modes;
}

// The failure of a reserved device name, or nothing for an ordinary name.
std::optional<FailureCode> device_name_failure(std::string_view name) {
    if (name.size() < 5 || name[4] != ':') {
        return std::nullopt;
    }
    for (const DeviceName& row : DEVICE_NAMES) {
        if (equal_ignoring_case(name.substr(0, 4), row.name)) {
            return row.failure;
        }
    }
    return std::nullopt;
}

// The open channel under a number; a number that is not open ends the program.
[[gnu::hot]] DataChannel& open_channel(int number, const std::source_location& site) {
    if (number < 1 || number > LAST_CHANNEL || !channel_table().channels[number]) {
        raise_failure(ERR_BAD_FILE_NAME_OR_NUMBER, site);
    }
    return *channel_table().channels[number];
}

std::int32_t offset_after(std::int32_t position, ssize_t count) {
    const std::int64_t offset = std::int64_t{position} - 1 + count;
    return static_cast<std::int32_t>(std::min<std::int64_t>(offset, LARGEST_LENGTH));
}

// The channel of a positioned transfer, checked as read_at and write_at check it; nothing when
// the buffer is empty, as then nothing moves.
DataChannel* transfer_channel(int number, std::int32_t position, std::size_t length,
                              const std::source_location& site) {
    if (position < 1) {
        raise_failure(ERR_BAD_RECORD_NUMBER, site);
    }
    DataChannel& channel = open_channel(number, site);
    return length == 0 ? nullptr : &channel;
}

// The whole length of a file from its status; a block device (a disk, a loop device) has its
// own, in bytes, which stat does not give.
std::int64_t host_length(const DataChannel& channel, const struct stat& status,
                         const std::source_location& site) {
    if (!S_ISBLK(status.st_mode)) {
        return status.st_size;
    }
    std::uint64_t bytes = 0;
    if (file_host().device_control(channel.handle, BLKGETSIZE64, &bytes) != 0) {
        raise_failure(transfer_failure(errno, false), site);
    }
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max()));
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

[[gnu::hot]] ChannelTable& channel_table() {
    // All zero bytes, made at compile time: the pages of the 256 entries stay untouched until a
    // channel is opened.
    static constinit ChannelTable table;
    return table;
}

NameContext& channel_names() {
    static NameContext names;
    return names;
}

void setup_channels() {
    termination().close_all = close_all_channels;
    channel_names() = host_name_context();
}

namespace {

// Checks the name (device names aside) and the number, then opens the file or device, for
// reading and writing as far as allowed, or for reading only.
void open_checked(std::string_view name, int number, bool reading_only,
                  const std::source_location& site) {
    if (name.empty()) {
        raise_failure(ERR_BAD_FILE_NAME_OR_NUMBER, site);
    }
    ChannelTable& table = channel_table();
    const std::optional<FailureCode> device_failure = device_name_failure(name);
    bool has_drive = true;
    if (!device_failure) {
        const std::string canonical = normalize_file_name(name, channel_names(), site);
        has_drive = drive_directory(channel_names(), canonical[0]).has_value();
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
    const std::string path = host_path(name, channel_names());
    DataChannel channel = reading_only ? open_path_for_reading(path, site) : open_path(path, site);
    if (channel.is_device) {
        switch_to_raw(channel, number, site);
    }
    channel.number = static_cast<std::uint8_t>(number);
    table.channels[number] = channel;
}

} // namespace

bool names_existing_file(std::string_view name) {
    const NameContext& names = channel_names();
    if (name.empty() || device_name_failure(name) || check_file_name(name, names).failure) {
        return false;
    }
    struct stat status {};
    return file_host().status_by_name(host_path(name, names).c_str(), &status) == 0;
}

std::string shown_file_name(std::string_view name) {
    const NameContext& names = channel_names();
    if (name.empty() || device_name_failure(name) || check_file_name(name, names).failure) {
        return std::string(name);
    }
    std::string path = host_path(name, names);
    const std::string below = joined_host_path(names.host_directory, "");
    if (is_relative_name(name) && path.starts_with(below)) {
        path.erase(0, below.size());
    }
    return path;
}

void open_binary(std::string_view name, int number, std::source_location site) {
    open_checked(name, number, false, site);
}

void open_for_reading(std::string_view name, int number, std::source_location site) {
    open_checked(name, number, true, site);
}

namespace {

// The whole length of an open channel whose handle's status is given (nullptr for a device,
// whose length is its bytes written).
[[gnu::hot]] std::int64_t whole_channel_length(const DataChannel& channel,
                                               const struct stat* status,
                                               const std::source_location& site) {
    if (channel.is_device) {
        return channel.device_bytes_written;
    }
    return host_length(channel, *status, site);
}

// The status of an open file's handle; a failure ends the program as a failed transfer does.
struct stat handle_status(const DataChannel& channel, const std::source_location& site) {
    struct stat status {};
    if (file_host().status(channel.handle, &status) != 0) {
        raise_failure(transfer_failure(errno, false), site);
    }
    return status;
}

// The whole length of an open channel.
std::int64_t whole_length_of(const DataChannel& channel, const std::source_location& site) {
    if (channel.is_device) {
        return whole_channel_length(channel, nullptr, site);
    }
    const struct stat status = handle_status(channel, site);
    return whole_channel_length(channel, &status, site);
}

// What became of the name, against the open handle's status. A name that cannot be looked up
// for another reason (a folder made unreadable) is taken to lead to the file still.
NameStanding standing_of(const DataChannel& channel, const struct stat& opened) {
    struct stat named {};
    if (file_host().status_by_name(channel.path.c_str(), &named) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? NameStanding::DELETED
                                                   : NameStanding::LEADS_TO_FILE;
    }
    return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino
               ? NameStanding::LEADS_TO_FILE
               : NameStanding::REPLACED;
}

} // namespace

[[gnu::hot]] std::int32_t file_length(int number, std::source_location site) {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(whole_length(number, site), LARGEST_LENGTH));
}

[[gnu::hot]] std::int64_t whole_length(int number, std::source_location site) {
    return whole_length_of(open_channel(number, site), site);
}

[[gnu::hot]] void read_at(int number, std::int32_t position, std::string& buffer,
                          std::source_location site) {
    read_block_at(number, position, buffer, site);
}

// A positioned read goes on after a read that gave fewer bytes than asked (a file system may
// give fewer at any time) until the buffer is full or a read gives none, the end of the file;
// only what comes after that becomes zero bytes. A device channel's read is one read: its bytes
// come as the device has them. A read failure ends the program, zero-filling nothing.
[[gnu::hot]] std::size_t read_block_at(int number, std::int32_t position, std::span<char> buffer,
                                       std::source_location site) {
    DataChannel* const found = transfer_channel(number, position, buffer.size(), site);
    if (found == nullptr) {
        return 0;
    }
    DataChannel& channel = *found;
    std::size_t done = 0;
    while (done < buffer.size()) {
        // A device's read can wait for ever (a terminal's keys): a termination signal, which
        // interrupts it, ends the program instead of another wait.
        end_if_signalled();
        const std::span<char> rest = buffer.subspan(done);
        const ssize_t count =
            channel.is_device
                ? read(channel.handle, rest.data(), rest.size())
                : file_host().read_at_offset(channel.handle, rest.data(), rest.size(),
                                             off_t{position} - 1 + static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            raise_failure(transfer_failure(errno, channel.is_device), site);
        }
        done += static_cast<std::size_t>(count);
        if (count == 0 || channel.is_device) {
            break;
        }
    }
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(done), buffer.end(), '\0');
    channel.offset = offset_after(position, static_cast<ssize_t>(done));
    return done;
}

// One positioned write; a full medium releases the channel before the failure.
[[gnu::hot]] void write_at(int number, std::int32_t position, const std::string& buffer,
                           std::source_location site) {
    DataChannel* const found = transfer_channel(number, position, buffer.size(), site);
    if (found == nullptr) {
        return;
    }
    DataChannel& channel = *found;
    if (channel.is_device) {
        channel.device_bytes_written += static_cast<std::uint32_t>(buffer.size());
    }
    ssize_t count = -1;
    do {
        end_if_signalled();
        count = channel.is_device
                    ? write(channel.handle, buffer.data(), buffer.size())
                    : pwrite(channel.handle, buffer.data(), buffer.size(), off_t{position} - 1);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        const int error_number = errno;
        if (is_full_medium(error_number)) {
            fail_full(number, site);
        }
        if (error_number == EBADF && channel.write_protected) {
            raise_failure(ERR_PERMISSION_DENIED, site);
        }
        raise_failure(transfer_failure(error_number, channel.is_device), site);
    }
    channel.offset = offset_after(position, count);
    if (static_cast<std::size_t>(count) < buffer.size()) {
        fail_full(number, site);
    }
}

// Only a file that a write lengthened is cut, so its handle takes writes.
void cut_file(int number, std::int32_t length, std::source_location site) {
    DataChannel& channel = open_channel(number, site);
    int result = -1;
    do {
        end_if_signalled();
        result = ftruncate(channel.handle, off_t{length});
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        raise_failure(transfer_failure(errno, channel.is_device), site);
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

// A failing status of a file's handle fails as file_length does; a device's fails nothing, as
// its length needs none.
[[gnu::hot]] FileOnDisk file_on_disk(int number, std::source_location site) {
    const DataChannel& channel = open_channel(number, site);
    struct stat opened {};
    if (file_host().status(channel.handle, &opened) != 0) {
        if (!channel.is_device) {
            raise_failure(transfer_failure(errno, false), site);
        }
        return {whole_channel_length(channel, nullptr, site), {}};
    }
    return {whole_channel_length(channel, &opened, site), standing_of(channel, opened),
            static_cast<std::int64_t>(opened.st_ctim.tv_sec) * 1'000'000'000 +
                opened.st_ctim.tv_nsec};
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
