// The data file channel: binary access to a file by 1-based 32-bit byte positions.
//
// ChannelTable holds the open channels under numbers 1 to 255. Every read and write is one
// positioned system call straight to the file (no cache), moving exactly as many bytes as
// the caller's buffer holds; the buffer's length never changes. Reads at or past the end
// give zero bytes; writes past the end lengthen the file. Every failure ends the program
// through raise_failure with the message the failure tables give; nothing returns an error.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "system/failure.h"
#include "system/names.h"

enum class ChannelAccess { READ_WRITE, WRITE_ONLY, READ_ONLY };

struct DataChannel {
    std::uint8_t number = 0;
    int handle = -1;
    ChannelAccess access = ChannelAccess::READ_WRITE;
    std::int32_t offset = 0;
    bool is_device = false;
    std::uint32_t device_bytes_written = 0;
    // A file (not a device) opened read only because writing was refused for a sharing
    // violation or a write-protected medium (a busy program, EBUSY, EROFS): a write then fails
    // with "Permission denied" instead of "Path/File access error".
    bool write_protected = false;
    // The host path it was opened by, to tell whether that name still leads to it.
    std::string path;
};

struct ChannelTable {
    std::array<std::optional<DataChannel>, 256> channels; // index = channel number; 0 unused
};

constexpr std::int32_t LARGEST_LENGTH = 2147483647;

// The one channel table of the run.
ChannelTable& channel_table();

// The drive and directory that the channels' names are taken in.
NameContext& channel_names();

// Puts close_all_channels into the closing end-step list and takes the name context.
void setup_channels();

// Whether a name leads to an existing file (of any kind) as an open would take it; false for a
// device name and for a name the name rules refuse.
bool names_existing_file(std::string_view name);

// How a file name is shown to the user: the host path it leads to (with the letter case of the
// files it matched, "/" between parts, "." and ".." resolved), relative to the working
// directory for a relative name that leads below it; a device name, or a name the rules
// refuse, as given.
std::string shown_file_name(std::string_view name);

// Opens an existing file or creates an empty one under a channel number.
void open_binary(std::string_view name, int number,
                 std::source_location site = std::source_location::current());

// Opens an existing file or device for reading only, as an open to look at it: nothing is
// created ("File not found" for a missing file) and nothing can be written through it.
void open_for_reading(std::string_view name, int number,
                      std::source_location site = std::source_location::current());

// The file's current length as far as positions reach (at most 2,147,483,647): a block
// device's is the device's own; a device channel's is its bytes written.
std::int32_t file_length(int number, std::source_location site = std::source_location::current());

// The file's whole length, also where it is longer than positions reach.
std::int64_t whole_length(int number, std::source_location site = std::source_location::current());

// Fills the whole buffer from position on, reading again after a read that gave fewer bytes
// than asked; bytes past the end of the file become 0.
void read_at(int number, std::int32_t position, std::string& buffer,
             std::source_location site = std::source_location::current());

// The same into memory of the caller's (a large block, placed where the copy is fastest); how
// many of the bytes came from the file, the rest being zeros.
std::size_t read_block_at(int number, std::int32_t position, std::span<char> buffer,
                          std::source_location site = std::source_location::current());

// Writes the whole buffer at position; a short write closes the channel and fails with
// "Disk full".
void write_at(int number, std::int32_t position, const std::string& buffer,
              std::source_location site = std::source_location::current());

// Cuts a file to `length` bytes (a file shorter than that is lengthened with zeros); a refusal
// fails as a refused write does.
void cut_file(int number, std::int32_t length,
              std::source_location site = std::source_location::current());

// Closes a channel; a number that is not open is ignored.
void close_channel(int number, std::source_location site = std::source_location::current());

// Closes every open channel.
void close_all_channels();

// What became of the name a file was opened by. The open file is still written either way.
enum class NameStanding {
    LEADS_TO_FILE, // the name still leads to the open file
    DELETED,       // another program deleted or moved it
    REPLACED,      // another program renamed a file over it
};

// The file's whole length (as whole_length) and what became of the name it was opened by, with
// one status of the open handle for both, as the editor looks them up before each key. The name
// is looked up afresh.
struct FileOnDisk {
    std::int64_t length = 0;
    NameStanding standing = NameStanding::LEADS_TO_FILE;
    std::int64_t change_time_ns = 0; // the file's status change time; 0 where not known
};
FileOnDisk file_on_disk(int number, std::source_location site = std::source_location::current());

// The failure number for an errno of a transfer or close on a file or a device channel.
FailureCode transfer_failure(int error_number, bool is_device);
