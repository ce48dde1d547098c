// The bundled command interpreter, quorvel-command, run as a program in a temporary folder.
//
// Each case gives the command text, the exit status and the one line the interpreter prints.
// A name in double quotes may hold blanks; a pipe or socket is never opened for the copy.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/system/folder_fixture.h"

namespace {

ProgramRun interpret(const std::string& text) {
    return run_program({QUORVEL_COMMAND_BINARY, "/C", text});
}

class Interpreter : public FolderTest {};

TEST_F(Interpreter, CopiesAndOverwrites) {
    std::filesystem::create_directory("Docs");
    write_file("Docs/Report.Txt", "first version, long");
    const ProgramRun made = interpret("COPY DOCS\\REPORT.TXT report.bak");
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(made.output, "        1 file(s) copied\r\n");
    EXPECT_EQ(read_file("report.bak"), "first version, long");

    write_file("Docs/Report.Txt", "second");
    const ProgramRun again = interpret("  copy   docs/report.txt    REPORT.BAK  ");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(read_file("report.bak"), "second");
    EXPECT_FALSE(std::filesystem::exists("REPORT.BAK")); // the existing file was matched

    // A name in double quotes may hold blanks.
    write_file("My File.Txt", "blank");
    const ProgramRun quoted = interpret("COPY \"MY FILE.TXT\"  \"MY FILE.BAK\"");
    EXPECT_EQ(quoted.status, 0) << quoted.output;
    EXPECT_EQ(read_file("MY FILE.BAK"), "blank");
}

// A new target gets the source's permission bits as cp gives them (not the set-user-ID bit,
// and through the umask); an existing target keeps its own.
TEST_F(Interpreter, ANewTargetGetsTheSourcesPermissionBits) {
    write_file("ls.bin", "program");
    std::filesystem::permissions("ls.bin", std::filesystem::perms(04755));
    write_file("KEPT.BAK", "old");
    std::filesystem::permissions("KEPT.BAK", std::filesystem::perms(0600));
    const mode_t previous_mask = umask(027);
    const ProgramRun made = interpret("COPY ls.bin LS.BAK");
    const ProgramRun kept = interpret("COPY ls.bin KEPT.BAK");
    umask(previous_mask);
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(kept.status, 0);
    struct stat status {};
    ASSERT_EQ(stat("LS.BAK", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0750U);
    ASSERT_EQ(stat("KEPT.BAK", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600U);
    EXPECT_EQ(read_file("KEPT.BAK"), "program");
}

// With the working directory removed, relative names have no path; absolute ones still work.
// (A relative name was once taken from the root, here the folder's own path without its
// leading "/".)
TEST_F(Interpreter, ARemovedWorkingDirectoryLeavesOnlyAbsoluteNames) {
    write_file("abs.txt", "abs");
    const std::string absolute = (folder.path / "abs.txt").string();
    const std::string relative = absolute.substr(1);
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    std::filesystem::remove(folder.path / "gone");
    const ProgramRun from_relative = interpret("COPY " + relative + " " + relative + ".BAK");
    const ProgramRun onto_relative = interpret("COPY " + absolute + " ABS.BAK");
    const std::string absolute_backup = (folder.path / "ABS.BAK").string();
    const ProgramRun from_absolute = interpret("COPY " + absolute + " " + absolute_backup);
    std::filesystem::current_path(folder.path);
    EXPECT_EQ(from_relative.status, 1);
    EXPECT_EQ(from_relative.output, "Path not found - " + relative + "\r\n");
    EXPECT_EQ(onto_relative.status, 1);
    EXPECT_EQ(onto_relative.output, "Path not found - ABS.BAK\r\n");
    EXPECT_EQ(from_absolute.status, 0) << from_absolute.output;
    EXPECT_EQ(read_file(absolute_backup), "abs");
    std::filesystem::remove(absolute_backup);
    EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator("."), {}),
              std::vector<std::filesystem::path>{"./abs.txt"});
}

// Below a working directory whose own name is longer than PATH_MAX the copy still finds its
// source (matched ignoring case) and makes its target, as the length of the working directory
// does not count.
TEST_F(Interpreter, CopiesBelowAWorkingDirectoryLongerThanPathMax) {
    const DeepWorkingDirectory deep(folder.path);
    write_file("hello.txt", "hello");
    const ProgramRun run = interpret("COPY HELLO.TXT HELLO.BAK");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "        1 file(s) copied\r\n");
    EXPECT_EQ(read_file("HELLO.BAK"), "hello");
}

TEST_F(Interpreter, SaysWhyNothingWasCopied) {
    struct Case {
        std::string text;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"COPY missing.dat x.dat", "File not found - missing.dat"},
        {"COPY Docs x.dat", "File not found - Docs"},
        {"COPY", "Required parameter missing"},
        {"COPY a.dat", "Required parameter missing"},
        {"COPY a.dat b.dat x.dat", "Too many parameters - x.dat"},
        {"COPY a.dat D:x.dat", "Invalid drive"},
        {"COPY a.dat x.dat>b.dat", "Redirection and pipes are not supported"},
        {"copy A.DAT a.dat", "File cannot be copied onto itself"},
        {"COPY \"no such.dat\" x.dat", "File not found - no such.dat"},
        {"COPY \"a.dat\" \"x.dat\" \"b c.dat\"", "Too many parameters - b c.dat"},
        {"COPY fifo x.dat", "Cannot copy from a pipe or socket - fifo"},
        {"COPY a.dat FIFO", "Cannot copy onto a pipe or socket - FIFO"},
        {"COPY sock x.dat", "Cannot copy from a pipe or socket - sock"},
        {"COPY a.dat sock", "Cannot copy onto a pipe or socket - sock"},
        // The editor's name rules, for either name: nothing is copied.
        {"COPY a.tar.gz x.dat", "Invalid file name - a.tar.gz"},
        {"COPY abcdefghi.txt x.dat", "Invalid file name - abcdefghi.txt"},
        {"COPY .profile x.dat", "Invalid file name - .profile"},
        {"COPY x;y x.dat", "Invalid file name - x;y"},
        {"COPY a+b x.dat", "Invalid file name - a+b"},
        {"COPY a\nb x.dat", "Invalid file name - a\nb"},
        {"COPY a.dat x.tar.gz", "Invalid file name - x.tar.gz"},
        // What is in the target's way, and a device as the source.
        {"COPY a.dat Docs", "Cannot copy onto a directory - Docs"},
        {"COPY a.dat /dev/null", "Cannot copy onto a device - /dev/null"},
        {"COPY a.dat dangling", "Cannot copy through a dangling link - dangling"},
        {"COPY /dev/zero x.dat", "Cannot copy from a device - /dev/zero"},
        {"DIR", "Bad command or file name"},
        {"COPYX a.dat x.dat", "Bad command or file name"},
        {"DEL a.dat", "Bad command or file name"},
    };
    std::filesystem::create_directory("Docs");
    write_file("a.dat", "kept");
    for (const char* name : {"a.tar.gz", "abcdefghi.txt", ".profile", "x;y", "a+b", "a\nb"}) {
        write_file(name, name);
    }
    std::filesystem::create_symlink("nowhere", "dangling");
    // A named pipe without a partner and a socket: opening either could wait for ever.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string("sock").copy(address.sun_path, 4);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const Case& example : cases) {
        const ProgramRun run = interpret(example.text);
        EXPECT_EQ(run.status, 1) << example.text;
        EXPECT_EQ(run.output, example.line + "\r\n") << example.text;
    }
    close(listener);
    EXPECT_EQ(read_file("a.dat"), "kept");
    EXPECT_FALSE(std::filesystem::exists("x.dat") || std::filesystem::exists("b.dat"));
    EXPECT_FALSE(std::filesystem::exists("x.tar.gz") || std::filesystem::exists("nowhere"));
    EXPECT_TRUE(std::filesystem::is_fifo("fifo"));
    EXPECT_TRUE(std::filesystem::is_empty("Docs"));
}

// A whole disk is no backup anyone asked for: COPY refuses a block device, either way round.
TEST_F(Interpreter, RefusesABlockDevice) {
    write_file("disk.img", std::string(1 << 20, 'b'));
    const LoopDevice loop(folder.path / "disk.img");
    if (loop.name.empty()) {
        GTEST_SKIP() << "no loop device can be made here (it takes root and losetup)";
    }
    const ProgramRun from = interpret("COPY " + loop.name + " DISK.BAK");
    const ProgramRun onto = interpret("COPY disk.img " + loop.name);
    EXPECT_EQ(from.status, 1);
    EXPECT_EQ(from.output, "Cannot copy from a device - " + loop.name + "\r\n");
    EXPECT_EQ(onto.status, 1);
    EXPECT_EQ(onto.output, "Cannot copy onto a device - " + loop.name + "\r\n");
    EXPECT_FALSE(std::filesystem::exists("DISK.BAK"));
}

// Files of /proc and /sys have no size that stat knows (0, or a page of 4096): they are
// copied by reading them to their end.
TEST_F(Interpreter, CopiesKernelFilesToTheirEnd) {
    for (const std::string source : {"/proc/version", "/sys/devices/system/cpu/online"}) {
        SCOPED_TRACE(source);
        if (!std::filesystem::exists(source)) {
            continue;
        }
        const ProgramRun run = interpret("COPY " + source + " KERNEL.BAK");
        EXPECT_EQ(run.status, 0) << run.output;
        const std::string copy = read_file("KERNEL.BAK");
        EXPECT_FALSE(copy.empty());
        EXPECT_EQ(copy, read_file(source));
    }
}

// Whether the file system of a file clones it (FICLONE) instead of copying its bytes.
bool clones_files(const std::string& file) {
    const int source = open(file.c_str(), O_RDONLY);
    const int target = open("clone.try", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool cloned = source >= 0 && target >= 0 && ioctl(target, FICLONE, source) == 0;
    close(source);
    close(target);
    std::filesystem::remove("clone.try");
    return cloned;
}

// The temporary files of copies left in the working folder.
std::vector<std::string> temporary_copies() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        if (entry.path().filename().string().find(".quorvel-") != std::string::npos) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// A signal that ends the interpreter during a copy, whether the copy can act on it, and the
// older backup that is there or not.
struct EndingCase {
    const char* what;
    int signal_number;
    bool caught;
    bool older_backup;
};

// A signal that ends the interpreter during a copy (termination, a CPU-time limit's SIGXCPU, a
// closed pipe, the real-time signals, and SIGKILL, which nothing can catch) never leaves part of
// the copy under the backup's name: the older backup stays as it was, or there is none. Every
// signal that can be caught removes the copy's temporary file too, and says so.
TEST_F(Interpreter, ASignalDuringTheCopyLeavesTheTargetAsItWas) {
    {
        // Dense data (no holes to skip), enough that the copy takes a while.
        std::ofstream out("big.dat", std::ios::binary);
        const std::string block(1 << 20, 'b');
        for (int i = 0; i < 1024; ++i) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    if (clones_files("big.dat")) {
        GTEST_SKIP() << "this file system clones a file at once: no copy is under way to end";
    }
    const EndingCase cases[] = {
        {"SIGTERM", SIGTERM, true, false},
        {"SIGHUP", SIGHUP, true, true},
        {"SIGINT", SIGINT, true, false},
        {"SIGQUIT", SIGQUIT, true, true},
        {"SIGUSR1", SIGUSR1, true, false},
        {"SIGALRM", SIGALRM, true, true},
        {"SIGXCPU", SIGXCPU, true, true},
        {"SIGPIPE", SIGPIPE, true, false},
        {"SIGRTMIN", SIGRTMIN, true, true},
        {"SIGKILL", SIGKILL, false, true},
        {"SIGKILL, none before", SIGKILL, false, false},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("BIG.BAK");
        if (c.older_backup) {
            write_file("BIG.BAK", "an older backup");
        }
        const StartedProgram started =
            start_program({QUORVEL_COMMAND_BINARY, "/C", "COPY big.dat BIG.BAK"});
        for (int waited = 0; waited < PROGRAM_LIMIT_MS * 10 && temporary_copies().empty();
             ++waited) {
            usleep(100);
        }
        ASSERT_EQ(kill(started.child, c.signal_number), 0);
        const ProgramRun run = finish_program(started);
        EXPECT_EQ(run.status, 128 + c.signal_number) << run.output;
        if (c.older_backup) {
            EXPECT_EQ(read_file("BIG.BAK"), "an older backup");
        } else {
            EXPECT_FALSE(std::filesystem::exists("BIG.BAK"));
        }
        if (c.caught) {
            EXPECT_EQ(run.output, "Copy interrupted, target unchanged\r\n");
            EXPECT_EQ(temporary_copies(), std::vector<std::string>{});
        }
        for (const std::string& name : temporary_copies()) {
            std::filesystem::remove(name);
        }
    }
}

// A whole copy replaces the target as one: an existing target keeps its permission bits, and
// a symbolic link as the target stays, the file it leads to replaced.
TEST_F(Interpreter, AWholeCopyTakesTheTargetsPlace) {
    write_file("data.txt", "new bytes");
    write_file("KEPT.BAK", "old");
    std::filesystem::permissions("KEPT.BAK", std::filesystem::perms(0640));
    std::filesystem::create_directory("elsewhere");
    write_file("elsewhere/real.bak", "old");
    std::filesystem::create_symlink("elsewhere/real.bak", "LINK.BAK");
    for (const char* target : {"KEPT.BAK", "LINK.BAK"}) {
        SCOPED_TRACE(target);
        const ProgramRun run = interpret(std::string("COPY data.txt ") + target);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(read_file(target), "new bytes");
    }
    struct stat status {};
    ASSERT_EQ(stat("KEPT.BAK", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640U);
    EXPECT_TRUE(std::filesystem::is_symlink("LINK.BAK"));
    EXPECT_EQ(read_file("elsewhere/real.bak"), "new bytes");
    EXPECT_EQ(temporary_copies(), std::vector<std::string>{});
}

TEST_F(Interpreter, RunsOnlyWithTheCommandSwitch) {
    for (const ProgramRun& run : {run_program({QUORVEL_COMMAND_BINARY}),
                                  run_program({QUORVEL_COMMAND_BINARY, "COPY", "a", "b"})}) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "Usage: quorvel-command /C COMMAND\r\n");
    }
    EXPECT_EQ(run_program({QUORVEL_COMMAND_BINARY, "/C", ""}).status, 0);
}

TEST_F(Interpreter, ASparseSourceStaysSparse) {
    const std::string head(65536, 'h');
    const std::string tail(65536, 't');
    constexpr off_t HOLE = 32 << 20;
    write_file("sparse.dat", head);
    std::filesystem::resize_file("sparse.dat", head.size() + HOLE);
    {
        std::ofstream out("sparse.dat", std::ios::binary | std::ios::in | std::ios::ate);
        out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    struct stat source {};
    ASSERT_EQ(stat("sparse.dat", &source), 0);
    if (source.st_blocks * 512 > 4 << 20) {
        GTEST_SKIP() << "this file system does not keep holes";
    }
    write_file("sparse.bak", std::string(100 << 10, 'o')); // overwritten, not merged
    EXPECT_EQ(interpret("COPY sparse.dat sparse.bak").status, 0);
    struct stat copy {};
    ASSERT_EQ(stat("sparse.bak", &copy), 0);
    EXPECT_EQ(copy.st_size, source.st_size);
    EXPECT_LE(copy.st_blocks * 512, 4 << 20);
    EXPECT_TRUE(read_file("sparse.bak") == head + std::string(HOLE, '\0') + tail);
}

} // namespace
