// The bundled command interpreter, quorvel-command, run as a program in a temporary folder.
//
// Each case gives the command text, the exit status and the one line the interpreter prints.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder_fixture.h"

namespace {

// Each test hands a command text to the built interpreter and checks its exit status, the output
// caught from it and the files it leaves. FolderTest makes the temporary folder the working
// directory, so relative names in a command and in the test's own file calls mean the same files.
// A program that cannot start or is killed at the time limit gives status -1, which matches no
// expected status here.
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

    // Shorter than the first contents on purpose: a copy that did not cut the old target off would
    // leave "secondversion, long".
    write_file("Docs/Report.Txt", "second");
    const ProgramRun again = interpret("  copy   docs/report.txt    REPORT.BAK  ");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(read_file("report.bak"), "second");
    EXPECT_FALSE(std::filesystem::exists("REPORT.BAK")); // the existing file was matched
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
        {"DIR", "Bad command or file name"},
        {"COPYX a.dat x.dat", "Bad command or file name"},
        {"DEL a.dat", "Bad command or file name"},
    };
    // With Docs and a.dat present, their rows fail for the reason listed and not for a missing
    // source.
    std::filesystem::create_directory("Docs");
    write_file("a.dat", "kept");
    for (const Case& example : cases) {
        const ProgramRun run = interpret(example.text);
        EXPECT_EQ(run.status, 1) << example.text;
        EXPECT_EQ(run.output, example.line + "\r\n") << example.text;
    }
    EXPECT_EQ(read_file("a.dat"), "kept");
    EXPECT_FALSE(std::filesystem::exists("x.dat") || std::filesystem::exists("b.dat"));
}

TEST_F(Interpreter, RunsOnlyWithTheCommandSwitch) {
    // These runs bypass interpret(), which would add the switch.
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
        // Opening with in as well as out keeps the existing contents, and ate puts the tail after
        // the hole. The block closes the stream, so the tail is written before stat looks.
        std::ofstream out("sparse.dat", std::ios::binary | std::ios::in | std::ios::ate);
        out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    struct stat source {};
    ASSERT_EQ(stat("sparse.dat", &source), 0);
    // st_blocks counts units of 512 bytes. Head and tail hold 128 KiB, so more than 4 MiB means
    // the hole itself took up space.
    if (source.st_blocks * 512 > 4 << 20) {
        GTEST_SKIP() << "this file system does not keep holes";
    }
    // The old 100 KiB reach 36 KiB past the head, so a copy that skipped the hole without emptying
    // the target would leave "o" bytes there.
    write_file("sparse.bak", std::string(100 << 10, 'o')); // overwritten, not merged
    EXPECT_EQ(interpret("COPY sparse.dat sparse.bak").status, 0);
    struct stat copy {};
    ASSERT_EQ(stat("sparse.bak", &copy), 0);
    EXPECT_EQ(copy.st_size, source.st_size);
    EXPECT_LE(copy.st_blocks * 512, 4 << 20);
    // Comparing inside EXPECT_TRUE keeps a failure from printing over 32 MiB.
    EXPECT_TRUE(read_file("sparse.bak") == head + std::string(HOLE, '\0') + tail);
}

} // namespace
