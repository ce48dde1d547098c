// The data file channel on real files in a temporary folder.
//
// Names are taken relative to the folder. Cases that need a refused access or a full medium
// run in a forked child: as an unprivileged user (root may write any file) or under a file
// size limit. The child reports the first check that failed as its exit status (0: all held).
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "system/channel.h"
#include "tests/support/file_host_stand_ins.h"
#include "tests/system/system_fixture.h"

// Checks how channels opened on real files, devices, pipes and sockets read, write, measure and
// close, and which failure each refused step ends in. The fixture gives a test its own folder and
// a fresh run, and the test drives the channel functions and then compares the channel table or
// the bytes on disk. A failing call ends the run, so expect_failure or run_until_exit catches that
// end, and use_folder must start a new run before the next case. Checks made in a forked child
// come back only as an exit status, since what the child changes in memory is lost to the parent.
extern char** environ;

namespace {

// Serves as both the group and the user id of the child.
constexpr uid_t UNPRIVILEGED = 65534;

// Runs body in a forked child and returns its result (or 100 and up when it did not return).
int run_in_child(const std::function<int()>& body, bool unprivileged) {
    // The child works on a copy of the fixture, so its channel table never reaches the parent.
    // Only the exit status and the files on disk do.
    const pid_t child = fork();
    if (child == 0) {
        // The groups go first and the user last, because after setuid the process no longer has
        // the right to change its groups. A run that is not root keeps its own user, and a failed
        // step is reported as 98.
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(UNPRIVILEGED) != 0 ||
             setuid(UNPRIVILEGED) != 0)) {
            _exit(98);
        }
        // Stays 99 when body throws. The exception is swallowed here so that it cannot unwind into
        // the child's copy of the test runner.
        int result = 99;
        try {
            result = body();
        } catch (...) {
        }
        // Leaves without exit handlers and without flushing stdio buffers inherited from the
        // parent, which would otherwise print the runner's pending output twice.
        _exit(result);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal gives 100 plus its number, so SIGKILL (9) gives 109, apart from
    // the small results that the bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The words after the message pin its end: "Bad file name" is not found in a report that says "Bad
// file name or number in module ...".
bool report_holds(const std::string& message) {
    return termination().report.find(message + " in module ") != std::string::npos;
}

class Channel : public SystemTest {
  protected:
    TempDir folder;
    void SetUp() override {
        SystemTest::SetUp();
        use_folder();
    }
    // A fresh run whose names are taken relative to the folder.
    void use_folder() {
        fresh_system_state();
        channel_names() = NameContext{'C', "\\WORK", folder.path.string()};
    }
    std::string bytes_of(const std::string& name) const { return read_file(folder / name); }
};

TEST_F(Channel, CreatesAMissingFileEmpty) {
    open_binary("new.dat", 1);
    EXPECT_TRUE(std::filesystem::exists(folder / "new.dat"));
    EXPECT_EQ(file_length(1), 0);
    // The buffer's size says how many bytes to read. It starts with other characters, so the zeros
    // below prove that the read replaced them.
    std::string buffer = "xy";
    read_at(1, 1, buffer);
    EXPECT_EQ(buffer, std::string(2, '\0'));
    EXPECT_EQ(channel_table().channels[1]->access, ChannelAccess::READ_WRITE);
    close_channel(1);
    EXPECT_FALSE(channel_table().channels[1].has_value());
    EXPECT_EQ(std::filesystem::file_size(folder / "new.dat"), 0U);
}

TEST_F(Channel, ReadsGiveZeroBytesAtAndPastTheEnd) {
    write_file(folder / "Abc.Dat", "abc");
    // The file is stored as "Abc.Dat", so this also checks that an existing file is found whatever
    // the case of its letters.
    open_binary("abc.dat", 1);
    std::string three = "???";
    // Positions count from 1: in "abc", position 3 is the "c", so a read of three bytes gets that
    // one and two zeros, and position 4 is the first past the end.
    read_at(1, 3, three);
    EXPECT_EQ(three, std::string("c\0\0", 3));
    std::string one = "?";
    read_at(1, 4, one);
    EXPECT_EQ(one, std::string(1, '\0'));
    read_at(1, 1000, three);
    EXPECT_EQ(three, std::string(3, '\0'));
}

TEST_F(Channel, WritesLengthenTheFileAndAreReadBackAtOnce) {
    write_file(folder / "two.dat", "ab");
    open_binary("TWO.DAT", 1);
    // The file holds two bytes, so a write at 5 leaves positions 3 and 4 as a gap, which reads as
    // zeros, and makes the length 5.
    write_at(1, 5, "Z");
    EXPECT_EQ(file_length(1), 5);
    std::string back = "?";
    read_at(1, 5, back);
    EXPECT_EQ(back, "Z");
    write_at(1, 1, "Q");
    // Read by path while channel 1 is still open, so the written bytes must have reached the file
    // without waiting for the close.
    EXPECT_EQ(bytes_of("two.dat"), std::string("Qb\0\0Z", 5));
}

TEST_F(Channel, AnEmptyBufferMovesNothing) {
    write_file(folder / "two.dat", "ab");
    open_binary("two.dat", 1);
    std::string empty;
    // Position 100 lies far past the two bytes, yet writing nothing there must not lengthen the
    // file: the length stays 2.
    write_at(1, 100, empty);
    read_at(1, 100, empty);
    EXPECT_EQ(file_length(1), 2);
    EXPECT_TRUE(empty.empty());
}

TEST_F(Channel, RefusesPositionsBelowOneBeforeAnythingElse) {
    for (const std::int32_t position : {0, -1, INT32_MIN}) {
        // An empty buffer is no excuse for a bad position. At position 100 it moves nothing and
        // succeeds, but at 0 or below it fails like a full one.
        for (const std::string& bytes : {std::string(), std::string("x")}) {
            for (const int number : {1, 7}) { // 7 is not open: the position is tested first
                use_folder();
                open_binary("pos.dat", 1);
                std::string buffer = bytes;
                expect_failure([&] { read_at(number, position, buffer); }, ERR_BAD_RECORD_NUMBER,
                               "Bad record number");
                use_folder();
                open_binary("pos.dat", 1);
                expect_failure([&] { write_at(number, position, bytes); }, ERR_BAD_RECORD_NUMBER,
                               "Bad record number");
            }
        }
    }
    // The same file was reopened in every round, so one byte let through by a refused write would
    // show here.
    EXPECT_EQ(std::filesystem::file_size(folder / "pos.dat"), 0U);
}

TEST_F(Channel, TheEndOfTheProgramClosesTheChannelWithItsBytes) {
    open_binary("kept.dat", 1);
    write_at(1, 1, "kept");
    // The bad position is only a means of ending the program while channel 1 is open. The closing
    // step must then empty the channel's slot and leave the earlier bytes in the file.
    expect_failure([] { write_at(1, 0, "x"); }, ERR_BAD_RECORD_NUMBER, "Bad record number");
    EXPECT_FALSE(channel_table().channels[1].has_value());
    EXPECT_EQ(bytes_of("kept.dat"), "kept");
}

TEST_F(Channel, ChecksNamesAndNumbers) {
    struct Case {
        std::string name;
        int number;
        FailureCode code;
        std::string message;
    };
    // The rows also fix the order of the tests. "A+B" with number 0 fails for its name, while
    // "LPT1:" with number 0 fails for the number, although with number 1 it is refused as a
    // device. The path rows cover a missing folder, a plain file used as a folder, and a folder
    // opened as a file.
    const std::vector<Case> cases = {
        {"", 1, ERR_BAD_FILE_NAME_OR_NUMBER, "Bad file name or number"},
        {"a.dat", 0, ERR_BAD_FILE_NAME_OR_NUMBER, "Bad file name or number"},
        {"a.dat", 256, ERR_BAD_FILE_NAME_OR_NUMBER, "Bad file name or number"},
        {"A+B", 0, ERR_BAD_FILE_NAME, "Bad file name"}, // the name is tested before the number
        {"LPT1:", 0, ERR_BAD_FILE_NAME_OR_NUMBER, "Bad file name or number"},
        {"held.dat", 2, ERR_FILE_ALREADY_OPEN, "File already open"},
        {"D:X", 1, ERR_DEVICE_UNAVAILABLE, "Device unavailable"},
        {"D:\\X", 1, ERR_PATH_NOT_FOUND, "Path not found"},
        {"nodir\\x.dat", 1, ERR_PATH_NOT_FOUND, "Path not found"},
        {"plain.dat\\x.dat", 1, ERR_PATH_NOT_FOUND, "Path not found"},
        {"sub", 1, ERR_PATH_FILE_ACCESS, "Path/File access error"},
    };
    write_file(folder / "plain.dat", "p");
    std::filesystem::create_directory(folder / "sub");
    for (const Case& example : cases) {
        SCOPED_TRACE("name: " + example.name);
        use_folder();
        // Channel 2 is taken before each case, which is what makes the row that opens number 2
        // fail as already open.
        open_binary("held.dat", 2);
        expect_failure([&] { open_binary(example.name, example.number); }, example.code,
                       example.message);
    }
    // The rows with numbers 0 and 256 name this file, so a refused number must be noticed before
    // the file is created.
    EXPECT_FALSE(std::filesystem::exists(folder / "a.dat"));
}

TEST_F(Channel, RefusesDeviceNamesWithoutTheNameChecks) {
    struct Case {
        std::string name;
        FailureCode code;
        std::string message;
    };
    // Each name holds a colon or a comma, which the name checks would refuse.
    const std::vector<Case> cases = {
        {"LPT1:", ERR_BAD_FILE_MODE, "Bad file mode"},
        {"lpt1:", ERR_BAD_FILE_MODE, "Bad file mode"},
        {"Lpt3:", ERR_BAD_FILE_MODE, "Bad file mode"},
        {"KYBD:", ERR_BAD_FILE_MODE, "Bad file mode"},
        {"scrn:", ERR_BAD_FILE_MODE, "Bad file mode"},
        {"CONS:", ERR_BAD_FILE_MODE, "Bad file mode"},
        {"COM1:9600,N,8,1", ERR_BAD_FILE_MODE, "Bad file mode"},
        {"com2:", ERR_BAD_FILE_MODE, "Bad file mode"},
        {"PIPE:", ERR_DEVICE_UNAVAILABLE, "Device unavailable"},
        {"pipe:", ERR_DEVICE_UNAVAILABLE, "Device unavailable"},
        {"LPT4:", ERR_BAD_FILE_NAME, "Bad file name"},
        {"FOO:", ERR_BAD_FILE_NAME, "Bad file name"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE("name: " + example.name);
        use_folder();
        expect_failure([&] { open_binary(example.name, 1); }, example.code, example.message);
    }
    // None of the refused names may have been created as an ordinary file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));
}

TEST_F(Channel, NumbersThatAreNotOpen) {
    std::string buffer = "x";
    expect_failure([&] { read_at(3, 1, buffer); }, ERR_BAD_FILE_NAME_OR_NUMBER,
                   "Bad file name or number");
    use_folder();
    expect_failure([&] { write_at(3, 1, buffer); }, ERR_BAD_FILE_NAME_OR_NUMBER,
                   "Bad file name or number");
    use_folder();
    expect_failure([&] { file_length(0); }, ERR_BAD_FILE_NAME_OR_NUMBER, "Bad file name or number");
    use_folder();
    // Closing is the exception: a number that is not open, or out of range like 0 and 300, is
    // passed over. A failure here would end the run, as no expect_failure surrounds these calls.
    close_channel(3);
    close_channel(0);
    close_channel(300);
}

// Positions reach 2,147,483,647 bytes: a longer file's length is that far, and its whole
// length is known beside it.
TEST_F(Channel, TakesLengthsBeyond32BitsAsTheLargest) {
    const std::filesystem::path big = folder / "big.dat";
    write_file(big, "");
    std::filesystem::resize_file(big, 3ULL << 30);
    open_binary("big.dat", 1);
    EXPECT_EQ(file_length(1), LARGEST_LENGTH);
    EXPECT_EQ(whole_length(1), std::int64_t{3} << 30);
    EXPECT_EQ(file_on_disk(1).length, std::int64_t{3} << 30);
    write_at(1, LARGEST_LENGTH, "E");
    std::string last = "??";
    read_at(1, LARGEST_LENGTH, last);
    EXPECT_EQ(last, std::string("E\0", 2));
}

TEST_F(Channel, AFileThatMayOnlyBeReadFailsAtTheFirstWrite) {
    write_file(folder / "ro.dat", "r");
    write_file(folder / "none.dat", "n");
    // perms::all has every permission bit set, so each exclusive-or clears one write bit: 0777
    // becomes 0555.
    std::filesystem::permissions(folder / "ro.dat", std::filesystem::perms::all ^
                                                        std::filesystem::perms::owner_write ^
                                                        std::filesystem::perms::group_write ^
                                                        std::filesystem::perms::others_write);
    std::filesystem::permissions(folder / "none.dat", std::filesystem::perms::none);
    const int result = run_in_child(
        [this] {
            use_folder();
            open_binary("ro.dat", 1);
            std::string buffer = "?";
            read_at(1, 1, buffer);
            // The open itself succeeds by falling back to reading only, and the refusal is put off
            // until the first write.
            if (buffer != "r" || channel_table().channels[1]->access != ChannelAccess::READ_ONLY) {
                return 1;
            }
            // The exit is compared by hand, because a failed EXPECT in the child would be recorded
            // only in the child's copy of the runner. Each group of checks returns its own number
            // instead.
            if (run_until_exit([] { write_at(1, 1, "w"); }).code != ERR_PATH_FILE_ACCESS ||
                !report_holds("Path/File access error")) {
                return 2;
            }
            // Neither readable nor writable; and a folder in which no file may be created.
            for (const char* name : {"none.dat", "new.dat"}) {
                use_folder();
                if (run_until_exit([name] { open_binary(name, 1); }).code != ERR_PATH_FILE_ACCESS ||
                    !report_holds("Path/File access error")) {
                    return 3;
                }
            }
            return 0;
        },
        true);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(bytes_of("ro.dat"), "r");
}

// A program that is running cannot be written (ETXTBSY, a sharing violation): it opens read
// only, and its first write fails with "Permission denied", as on a write-protected medium.
TEST_F(Channel, ARunningProgramOpensReadOnlyAndItsFirstWriteIsAPermissionFailure) {
    // A copy is run, so that the writes tried here are aimed at a file of the test's own.
    std::filesystem::copy_file("/bin/sleep", folder / "busy");
    std::string program = (folder / "busy").string();
    std::string seconds = "30";
    std::array<char*, 3> arguments = {program.data(), seconds.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ), 0);
    const std::string original = bytes_of("busy");
    // The file is busy once the new program's image is mapped.
    bool busy = false;
    // Waits at most about 5 seconds, 500 tries of 10 ms. A probe that succeeds is closed at once,
    // since a file held open for writing could itself keep the program from starting.
    for (int tries = 0; !busy && tries < 500; ++tries) {
        const int handle = open(program.c_str(), O_WRONLY);
        busy = handle < 0 && errno == ETXTBSY;
        if (handle >= 0) {
            close(handle);
        }
        usleep(10000);
    }
    // The child is ended before the assertion, which would leave the test at once and the child
    // still running.
    if (!busy) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(busy);
    open_binary("BUSY", 1);
    EXPECT_EQ(channel_table().channels[1]->access, ChannelAccess::READ_ONLY);
    std::string buffer = "????";
    read_at(1, 1, buffer);
    EXPECT_EQ(buffer, original.substr(0, 4));
    // The code differs from that of the write-protected file above, which gives
    // ERR_PATH_FILE_ACCESS. It is the same split that the transfer_failure table expects between
    // ETXTBSY and EACCES.
    expect_failure([] { write_at(1, 1, "w"); }, ERR_PERMISSION_DENIED, "Permission denied");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(bytes_of("busy"), original);
}

TEST_F(Channel, AFullMediumKeepsEveryEarlierByteAndReleasesTheChannel) {
    struct Case {
        std::string name;
        std::function<void()> writes_that_fit;
        std::function<void()> write_too_many;
        std::string kept;
    };
    // The first row fills all 10 bytes, so the next write gets nothing in. The second has 8 bytes
    // and writes 4 more at position 9: "AB" fits in 9 and 10, "CD" does not, and the part that
    // fitted stays in the file.
    const std::vector<Case> cases = {
        {"refused.dat",
         [] {
             for (int position = 1; position <= 10; ++position) {
                 write_at(1, position, std::string(1, static_cast<char>('0' + position - 1)));
             }
         },
         [] { write_at(1, 11, "X"); }, "0123456789"},
        {"short.dat", [] { write_at(1, 1, "01234567"); }, [] { write_at(1, 9, "ABCD"); },
         "01234567AB"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        // The file size limit of 10 bytes stands for a medium with 10 bytes of room.
        const int result = run_in_child(
            [&] {
                // Writing past the limit raises SIGXFSZ, which kills the process by default. Once
                // it is ignored, the write fails with EFBIG instead, an error that counts as a
                // full disk.
                signal(SIGXFSZ, SIG_IGN);
                // The hard limit is lowered too and an ordinary process cannot raise it again, so
                // this has to happen in a child.
                const rlimit limit{10, 10};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                    return 1;
                }
                use_folder();
                open_binary(example.name, 1);
                example.writes_that_fit();
                if (run_until_exit(example.write_too_many).code != ERR_DISK_FULL ||
                    !report_holds("Disk full")) {
                    return 2;
                }
                // The failure must also have released the channel; 3 reports one still open.
                return channel_table().channels[1] ? 3 : 0;
            },
            false);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(bytes_of(example.name), example.kept);
    }
}

TEST_F(Channel, CharacterDevicesAreDeviceChannels) {
    open_binary("/dev/null", 1);
    ASSERT_TRUE(channel_table().channels[1]->is_device);
    write_at(1, 100, "abc");
    write_at(1, 1, "de");
    // For a device the length is the count of bytes moved, 3 + 2 = 5. The positions play no part,
    // or the write at 100 would have made it 102.
    EXPECT_EQ(file_length(1), 5);
    std::string buffer = "??";
    read_at(1, 1, buffer);
    EXPECT_EQ(buffer, std::string(2, '\0'));

    // Writes to /dev/full fail with ENOSPC. On a device that is an I/O error, where on a file it
    // would be a full disk.
    open_binary("/dev/full", 2);
    expect_failure([] { write_at(2, 1, "x"); }, ERR_DEVICE_IO, "Device I/O error");
    EXPECT_FALSE(channel_table().channels[2].has_value());
}

// A block device is a file whose length is the device's (stat gives 0): paged through like a
// file, and never grown, since a write past its end finds no room.
TEST_F(Channel, ABlockDeviceHasTheDevicesLength) {
    // 1048576 is a whole number of 512-byte sectors, so the loop device can show the image at its
    // exact length.
    constexpr std::int32_t SIZE = 1 << 20;
    write_file(folder / "disk.img", std::string(SIZE, 'b'));
    const LoopDevice loop(folder / "disk.img");
    if (loop.name.empty()) {
        GTEST_SKIP() << "no loop device can be made here (it takes root and losetup)";
    }
    open_binary(loop.name, 1);
    EXPECT_FALSE(channel_table().channels[1]->is_device);
    EXPECT_EQ(file_length(1), SIZE);
    std::string last = "??";
    read_at(1, SIZE, last);
    EXPECT_EQ(last, std::string("b\0", 2));
    // The last byte may still be written, and the one after it is the first to be refused.
    write_at(1, SIZE, "e");
    expect_failure([] { write_at(1, SIZE + 1, "x"); }, ERR_DISK_FULL, "Disk full");
    EXPECT_EQ(std::filesystem::file_size(folder / "disk.img"), std::uintmax_t{SIZE});
}

// The same with a plain file that passes for a block device, so that it runs as any user: the
// length is the device's in bytes (not its status's 0, nor its count of 512-byte sectors), also
// past what positions reach, and the channel reads by position, as a file's does, not as a
// device channel's.
TEST_F(Channel, AFileTakenForABlockDeviceHasTheDevicesLengthInBytes) {
    const struct {
        const char* what;
        std::uint64_t device_bytes;
        std::int32_t length;
    } cases[] = {
        {"1 MiB", 1 << 20, 1 << 20},
        {"3 GiB", std::uint64_t{3} << 30, LARGEST_LENGTH},
    };
    std::string bytes(4096, 'b');
    bytes.replace(1000, 3, "pos");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        use_folder();
        write_file(folder / "disk.img", bytes);
        const BlockDeviceStandIn device(folder / "disk.img", c.device_bytes);
        open_binary("disk.img", 1);
        EXPECT_FALSE(channel_table().channels[1]->is_device);
        EXPECT_EQ(file_length(1), c.length);
        EXPECT_EQ(whole_length(1), static_cast<std::int64_t>(c.device_bytes));
        EXPECT_EQ(file_on_disk(1).length, static_cast<std::int64_t>(c.device_bytes));
        EXPECT_EQ(file_on_disk(1).standing, NameStanding::LEADS_TO_FILE);
        std::string read = "???";
        read_at(1, 1001, read);
        EXPECT_EQ(read, "pos");
        close_channel(1);
    }
}

// Below a working directory whose own name is longer than PATH_MAX a relative name still opens
// (matched ignoring case) and creates, as the length of the working directory does not count.
TEST_F(Channel, AWorkingDirectoryLongerThanPathMaxOpensRelativeNames) {
    const DeepWorkingDirectory deep(folder.path);
    ASSERT_GT(std::filesystem::current_path().string().size(), std::size_t{PATH_MAX});
    write_file("hello.txt", "hello");
    channel_names() = host_name_context();
    open_binary("HELLO.TXT", 1);
    std::string read = "?????";
    read_at(1, 1, read);
    EXPECT_EQ(read, "hello");
    EXPECT_EQ(file_on_disk(1).standing, NameStanding::LEADS_TO_FILE);
    open_binary("NEW.TXT", 2);
    write_at(2, 1, "new");
    close_all_channels();
    EXPECT_EQ(read_file("NEW.TXT"), "new");
}

// A file system may give fewer bytes than asked at any read (FUSE direct_io, network and
// device files): the read goes on until the buffer is full or a read gives none at the end of
// the file, and only the bytes past that end are zeros.
TEST_F(Channel, ReadsOnAfterAReadThatGaveFewerBytes) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes += static_cast<char>(1 + i % 253);
    }
    write_file(folder / "short.dat", bytes);
    open_binary("short.dat", 1);
    const struct {
        const char* what;
        std::int32_t position;
        std::size_t size;
        std::string expected;
    } cases[] = {
        {"a page", 1, 2000, bytes.substr(0, 2000)},
        {"the last page", 4001, 2000, bytes.substr(4000) + std::string(1000, '\0')},
        {"across the end", 4998, 5, bytes.substr(4997) + std::string(2, '\0')},
        {"past the end", 5001, 3, std::string(3, '\0')},
    };
    for (const std::size_t limit : {1u, 7u, 1999u}) {
        const ShortReads reads(limit);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(limit));
            std::string buffer(c.size, '?');
            read_at(1, c.position, buffer);
            EXPECT_TRUE(buffer == c.expected);
            std::vector<char> block(c.size, '?');
            read_block_at(1, c.position, block);
            EXPECT_TRUE(std::string(block.begin(), block.end()) == c.expected);
        }
    }
}

// Another program deleting the file, or renaming a new one over it, is seen by its name no
// longer leading to the open file, whose length is still the open file's.
TEST_F(Channel, TellsWhatBecameOfTheFilesName) {
    struct Case {
        const char* what;
        std::function<void()> change;
        NameStanding standing;
        std::int32_t length;
    };
    const std::filesystem::path file = folder / "edited.dat";
    const std::vector<Case> cases = {
        {"left alone", [] {}, NameStanding::LEADS_TO_FILE, 3},
        {"written by another", [&] { write_file(file, "more"); }, NameStanding::LEADS_TO_FILE, 4},
        {"deleted", [&] { std::filesystem::remove(file); }, NameStanding::DELETED, 3},
        {"renamed over",
         [&] {
             write_file(folder / "new.dat", "new");
             std::filesystem::rename(folder / "new.dat", file);
         },
         NameStanding::REPLACED, 3},
        {"moved away", [&] { std::filesystem::rename(file, folder / "moved.dat"); },
         NameStanding::DELETED, 3},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.what);
        use_folder();
        write_file(file, "old");
        open_binary("EDITED.DAT", 1);
        example.change();
        const FileOnDisk on_disk = file_on_disk(1);
        EXPECT_EQ(on_disk.standing, example.standing);
        EXPECT_EQ(on_disk.length, example.length);
        write_at(1, 1, "w"); // the open file is still written
        close_channel(1);
    }
}

// A named pipe or a socket has no bytes by position, and opening one could wait for ever:
// the open refuses it at once as an unavailable device.
TEST_F(Channel, ANamedPipeOrASocketIsRefusedAtTheOpen) {
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (folder / "sock").string();
    // Strictly less, so that one byte remains for the closing zero, which the zeroed address
    // already holds.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    // Binding is what creates the socket's file in the folder. Nothing needs to listen or connect,
    // as the open must refuse it first.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const char* name : {"FIFO", "sock"}) {
        SCOPED_TRACE(name);
        use_folder();
        expect_failure([&] { open_binary(name, 1); }, ERR_DEVICE_UNAVAILABLE, "Device unavailable");
    }
    close(listener);
}

// A named pipe that may only be read is opened read-only, and such an open waits for a writer
// unless it is made not to; the alarm turns a wait into a failed run.
TEST_F(Channel, ANamedPipeThatMayOnlyBeReadIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo((folder / "rofifo").c_str(), 0444), 0);
    const int result = run_in_child(
        [this] {
            // An open that waits is killed by SIGALRM (14), so run_in_child returns 114 and the
            // check below fails.
            alarm(10);
            use_folder();
            const ProgramExit exit = run_until_exit([] { open_binary("rofifo", 1); });
            return exit.code == ERR_DEVICE_UNAVAILABLE && report_holds("Device unavailable") ? 0
                                                                                             : 1;
        },
        true);
    EXPECT_EQ(result, 0);
}

// With the working directory removed, relative names fail with "Path not found" and
// absolute ones open.
TEST_F(Channel, ARemovedWorkingDirectoryStillOpensAbsoluteNames) {
    write_file(folder / "abs.dat", "abs");
    for (const std::string& name : {std::string("abs.dat"), std::string("C:abs.dat")}) {
        use_folder();
        channel_names().has_directory = false;
        expect_failure([&] { open_binary(name, 1); }, ERR_PATH_NOT_FOUND, "Path not found");
    }
    use_folder();
    channel_names().has_directory = false;
    open_binary((folder / "abs.dat").string(), 1);
    std::string buffer = "???";
    read_at(1, 1, buffer);
    EXPECT_EQ(buffer, "abs");
    EXPECT_FALSE(std::filesystem::exists(folder / "ABS.DAT"));
}

TEST_F(Channel, ATerminalIsSwitchedToRawTransferWhileOpen) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // The other side can be opened only after grantpt and unlockpt.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    // The modes belong to the terminal and not to a handle, so a handle opened just for this look
    // sees what the channel has changed.
    const auto is_canonical = [&] {
        const int handle = open(terminal.c_str(), O_RDWR | O_NOCTTY);
        termios modes{};
        tcgetattr(handle, &modes);
        close(handle);
        return (modes.c_lflag & ICANON) != 0;
    };
    ASSERT_TRUE(is_canonical());
    open_binary(terminal, 1);
    EXPECT_TRUE(channel_table().channels[1]->is_device);
    EXPECT_FALSE(is_canonical());
    close_channel(1);
    // Closing the channel must put back the modes found at the open.
    EXPECT_TRUE(is_canonical());
    close(master);
}

TEST(TransferFailure, MapsTheHostErrors) {
    struct Case {
        int error_number;
        bool is_device;
        FailureCode code;
    };
    // The same error may mean different things: EACCES and ENOSPC become a device I/O error on a
    // device, but an access error and a full disk on a file.
    const std::vector<Case> cases = {
        {EACCES, false, ERR_PATH_FILE_ACCESS},
        {EBADF, false, ERR_PATH_FILE_ACCESS},
        {EACCES, true, ERR_DEVICE_IO},
        {ENOSPC, false, ERR_DISK_FULL},
        {EDQUOT, false, ERR_DISK_FULL},
        {EFBIG, false, ERR_DISK_FULL},
        {ENOSPC, true, ERR_DEVICE_IO},
        {EROFS, false, ERR_PERMISSION_DENIED},
        {ETXTBSY, false, ERR_PERMISSION_DENIED},
        {EBUSY, true, ERR_PERMISSION_DENIED},
        {EIO, false, ERR_DEVICE_IO},
        {ENXIO, true, ERR_DEVICE_UNAVAILABLE},
        {ENODEV, false, ERR_DEVICE_UNAVAILABLE},
        {ESPIPE, false, ERR_BAD_RECORD_NUMBER},
        {EAGAIN, true, ERR_DEVICE_TIMEOUT},
        {ENOMEDIUM, false, ERR_DISK_NOT_READY},
        {EMEDIUMTYPE, false, ERR_DISK_MEDIA},
    };
    for (const Case& example : cases) {
        EXPECT_EQ(transfer_failure(example.error_number, example.is_device), example.code)
            << "errno " << example.error_number << (example.is_device ? " on a device" : "");
    }
}

TEST_F(Channel, SetupPutsTheClosingStepIntoTheTermination) {
    termination().close_all = nullptr;
    setup_channels();
    EXPECT_EQ(termination().close_all, &close_all_channels);
    EXPECT_EQ(channel_names().host_directory, std::filesystem::current_path().string());
    use_folder();
    open_binary("one.dat", 1);
    open_binary("two.dat", 255);
    close_all_channels();
    EXPECT_FALSE(channel_table().channels[1] || channel_table().channels[255]);
}

} // namespace
