// The interpreter's COPY where the host says no in ways that look alike: a write past a
// file-size limit (EFBIG) is a full medium, whether the kernel copies the bytes or, across file
// systems, the interpreter does with plain reads and writes, and so is a small file system
// filled across file systems; a read that fails is no end of the source; a name below a plain
// file (ENOTDIR) is a file that is not there. And the permission bits the target takes.
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/system/folder_fixture.h"

namespace {

class CopyOutcome : public FolderTest {};

// Runs the interpreter on a command text under a file-size limit of `bytes` (it inherits the
// limit; this process keeps its own).
ProgramRun interpret_with_file_limit(const std::string& text, rlim_t bytes) {
    rlimit own{};
    getrlimit(RLIMIT_FSIZE, &own);
    const rlimit limited = {std::min(bytes, own.rlim_max), own.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
    const StartedProgram started = start_program({QUORVEL_COMMAND_BINARY, "/C", text});
    setrlimit(RLIMIT_FSIZE, &own);
    return finish_program(started);
}

// The device number of the file system that holds a path.
dev_t file_system_of(const std::filesystem::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_dev : 0;
}

} // namespace

TEST_F(CopyOutcome, AFileSizeLimitIsAFullMediumOnOneFileSystemAndAcrossTwo) {
    const std::string bytes(1 << 20, 'd');
    write_file("same.dat", bytes);
    // A source on another file system (a folder of 8.3 names in /dev/shm, a tmpfs): the
    // kernel's copy refuses it (EXDEV) and the bytes go by plain reads and writes.
    char other_place[] = "/dev/shm/QCXXXXXX";
    ASSERT_NE(mkdtemp(other_place), nullptr);
    const std::filesystem::path other = std::filesystem::path(other_place) / "OTHER.DAT";
    write_file(other, bytes);
    const bool two_file_systems = file_system_of(other) != file_system_of(folder.path);
    for (const std::string& source : {std::string("same.dat"), other.string()}) {
        SCOPED_TRACE(source);
        if (source == other.string() && !two_file_systems) {
            continue;
        }
        const ProgramRun run = interpret_with_file_limit("COPY " + source + " LIMIT.BAK", 65536);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "Insufficient disk space\r\n");
        EXPECT_FALSE(std::filesystem::exists("LIMIT.BAK")) << "a part copy was left";
        EXPECT_EQ(read_file(source), bytes);
    }
    std::filesystem::remove_all(other_place);
    if (!two_file_systems) {
        GTEST_SKIP() << "/dev/shm is on the same file system as the test's folder";
    }
}

TEST_F(CopyOutcome, ANameBelowAPlainFileIsNoFile) {
    write_file("a.dat", "kept");
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"COPY a.dat/x.dat x.dat", "File not found - a.dat/x.dat"},
        {"COPY a.dat a.dat/x.bak", "Unable to create destination"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = run_program({QUORVEL_COMMAND_BINARY, "/C", c.text});
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_EQ(run.output, std::string(c.line) + "\r\n") << c.text;
    }
    EXPECT_EQ(read_file("a.dat"), "kept");
    EXPECT_FALSE(std::filesystem::exists("x.dat"));
}

// A small tmpfs as the target's file system, the source on the test's own: the kernel refuses
// the copy across them and the plain writes fill the medium.
TEST_F(CopyOutcome, ASmallFileSystemFilledAcrossFileSystemsIsAFullMedium) {
    write_file("big.dat", std::string(1 << 20, 'b'));
    std::filesystem::create_directory("SMALL");
    if (mount("quorvel-test", "SMALL", "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    }
    const ProgramRun run =
        run_program({QUORVEL_COMMAND_BINARY, "/C", "COPY big.dat SMALL/FULL.BAK"});
    const bool left = std::filesystem::exists("SMALL/FULL.BAK");
    umount2("SMALL", MNT_DETACH);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Insufficient disk space\r\n");
    EXPECT_FALSE(left) << "a part copy was left";
}

// A source whose reads fail (the interpreter's own memory from address 0, a file of /proc
// read to its end) is not copied as far as it could be read.
TEST_F(CopyOutcome, AFailedReadIsNoEndOfTheSource) {
    const ProgramRun run =
        run_program({QUORVEL_COMMAND_BINARY, "/C", "COPY /proc/self/mem MEM.BAK"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Unable to read source - /proc/self/mem\r\n");
    EXPECT_FALSE(std::filesystem::exists("MEM.BAK"));
}

// A new target takes the source's permission bits for the owner, the group and the others,
// less the umask.
TEST_F(CopyOutcome, ANewTargetTakesEveryonesPermissionBits) {
    write_file("open.dat", "for all");
    std::filesystem::permissions("open.dat", std::filesystem::perms(0757));
    const mode_t previous_mask = umask(022);
    const ProgramRun run = run_program({QUORVEL_COMMAND_BINARY, "/C", "COPY open.dat OPEN.BAK"});
    umask(previous_mask);
    EXPECT_EQ(run.status, 0) << run.output;
    struct stat status {};
    ASSERT_EQ(stat("OPEN.BAK", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755U);
}
