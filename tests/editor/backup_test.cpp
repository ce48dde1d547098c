// The backup copy: the backup name of a file name, and the copy command that the command
// interpreter runs with it before the file is opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/backup.h"
#include "editor/edit_state.h"
#include "system/failure.h"
#include "tests/editor/editor_fixture.h"

namespace {

struct BackupCase {
    const char* file_name;
    const char* backup;
};

const BackupCase BACKUP_CASES[] = {
    {"DATA.TXT", "DATA.BAK"},
    {"README", "README.BAK"},
    {"ARCHIVE.TAR.GZ", "ARCHIVE.BAK"},
    {"C:\\OLD.DIR\\LIST.TXT", "C:\\OLD.BAK"},
    {"..\\LIST.TXT", ".BAK"},
    {"data.txt", "data.BAK"},
    {"", ".BAK"},
    {".PROFILE", ".BAK"},
    {"MY FILE.TXT", "MY FILE.BAK"},
    {"NOTES  ", "NOTES  .BAK"},
    {"  LEAD.TXT", "  LEAD.BAK"},
    {"END.", "END.BAK"},
};

TEST(BackupName, CutsAtTheFirstDotAnywhere) {
    for (const BackupCase& entry : BACKUP_CASES) {
        EXPECT_EQ(backup_name(entry.file_name), entry.backup) << "file name: " << entry.file_name;
    }
}

// A name that holds a blank goes into double quotes, each name on its own.
const BackupCase COMMAND_CASES[] = {
    {"DATA.TXT", "COPY DATA.TXT DATA.BAK"},
    {"MY FILE.TXT", "COPY \"MY FILE.TXT\" \"MY FILE.BAK\""},
    {"MY.FILE X", "COPY \"MY.FILE X\" MY.BAK"},
    {"NOTES  ", "COPY \"NOTES  \" \"NOTES  .BAK\""},
    {"", "COPY  .BAK"},
};

TEST(BackupCommand, QuotesANameThatHoldsABlank) {
    for (const BackupCase& entry : COMMAND_CASES) {
        EXPECT_EQ(backup_command(entry.file_name), entry.backup)
            << "file name: " << entry.file_name;
    }
}

// The copy command runs through the bundled interpreter in the test's directory.
class BackupCopy : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        use_interpreter(QUORVEL_COMMAND_BINARY);
    }
    void TearDown() override {
        unsetenv("COMSPEC");
        EditorTest::TearDown();
    }
    static void use_interpreter(const char* path) { setenv("COMSPEC", path, 1); }
};

TEST_F(BackupCopy, CopiesTheFileToItsBackupName) {
    write_file(dir / "DATA.TXT", "old bytes");
    make_backup_copy(edit_state(), "DATA.TXT");
    EXPECT_EQ(read_file(dir / "DATA.BAK"), "old bytes");
    EXPECT_EQ(read_file(dir / "DATA.TXT"), "old bytes");
}

TEST_F(BackupCopy, FirstDotInADirectoryPutsTheBackupBesideThatDirectory) {
    std::filesystem::create_directory(dir / "OLD.DIR");
    write_file(dir / "OLD.DIR" / "LIST.TXT", "list");
    make_backup_copy(edit_state(), "OLD.DIR/LIST.TXT");
    EXPECT_EQ(read_file(dir / "OLD.BAK"), "list");
}

TEST_F(BackupCopy, ANameWithABlankIsCopiedToo) {
    write_file(dir / "MY FILE.TXT", "blank");
    make_backup_copy(edit_state(), "MY FILE.TXT");
    EXPECT_EQ(read_file(dir / "MY FILE.BAK"), "blank");
    EXPECT_EQ(edit_state().backup_failure, "");
}

// The copy goes on without the file; the editor keeps the interpreter's outcome line.
TEST_F(BackupCopy, MissingFileIsNoFailure) {
    make_backup_copy(edit_state(), "NOFILE.TXT");
    EXPECT_FALSE(std::filesystem::exists(dir / "NOFILE.TXT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "NOFILE.BAK"));
    EXPECT_EQ(edit_state().backup_failure, "File not found - NOFILE.TXT");
}

// Whatever interpreter COMSPEC names: its last line that is not blank when it fails, a fixed
// text with the exit status when it printed nothing, nothing when it succeeds.
TEST_F(BackupCopy, AFailedCopyLeavesItsOutcomeLine) {
    write_file(dir / "noisy", "#!/bin/sh\necho first; echo 'Access denied'; echo ' '; exit 4\n");
    std::filesystem::permissions(dir / "noisy", std::filesystem::perms(0755));
    const BackupCase cases[] = {
        {"./noisy", "Access denied"},
        {"/bin/false", "Backup copy failed, exit status 1"},
        {"/bin/true", ""},
    };
    for (const BackupCase& entry : cases) {
        use_interpreter(entry.file_name);
        edit_state().backup_failure = "left from before";
        make_backup_copy(edit_state(), "DATA.TXT");
        EXPECT_EQ(edit_state().backup_failure, entry.backup) << "interpreter: " << entry.file_name;
    }
}

// A failed copy of a file that exists leaves the file without a backup, which is told at every
// size; one of a file that does not exist yet lost nothing (the name is matched as the open
// matches it, ignoring case).
TEST_F(BackupCopy, AFailedCopyOfAFileThatExistsIsAMissedBackup) {
    std::filesystem::create_directory(dir / "DATA.BAK"); // in the backup's way
    write_file(dir / "data.txt", "data");
    const struct {
        const char* file_name;
        bool missed;
    } cases[] = {{"DATA.TXT", true}, {"NEW.TXT", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name);
        make_backup_copy(edit_state(), c.file_name);
        EXPECT_NE(edit_state().backup_failure, "");
        EXPECT_EQ(edit_state().backup_missed, c.missed);
    }
}

// A copy that the file-size limit cuts short leaves no half backup, and says why; the
// interpreter runs with SIGXFSZ at its default, so it must refuse that signal itself. The copy
// went into a file of its own beside the backup, so the older backup is left as it was, also
// where the backup name is a link to another file, which keeps its bytes and its link.
TEST_F(BackupCopy, ACopyCutShortLeavesTheOlderBackupAsItWas) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link to another file" : "an older backup");
        write_file(dir / "BIG.BIN", std::string(100000, 'b'));
        write_file(dir / "REAL.BAK", "an older backup");
        if (linked) {
            std::filesystem::create_symlink("REAL.BAK", dir / "BIG.BAK");
        } else {
            std::filesystem::rename(dir / "REAL.BAK", dir / "BIG.BAK");
        }
        with_file_size_limit(50000, [] { make_backup_copy(edit_state(), "BIG.BIN"); });
        EXPECT_EQ(edit_state().backup_failure, "Insufficient disk space");
        EXPECT_EQ(read_file(dir / "BIG.BAK"), "an older backup");
        EXPECT_EQ(std::filesystem::is_symlink(dir / "BIG.BAK"), linked);
        EXPECT_EQ(read_file(dir / "BIG.BIN"), std::string(100000, 'b'));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected =
            linked ? std::vector<std::string>{"BIG.BAK", "BIG.BIN", "REAL.BAK"}
                   : std::vector<std::string>{"BIG.BAK", "BIG.BIN"};
        EXPECT_EQ(names, expected);
        std::filesystem::remove(dir / "BIG.BAK");
        std::filesystem::remove(dir / "REAL.BAK");
    }
}

// "COPY " + 57 + " " + 57 + ".BAK" is 124 characters, the most the interpreter takes; the
// quotes around a name with a blank count, so such a name may have 55 characters.
TEST_F(BackupCopy, CommandLengthLimitsANameWithoutDotTo57Characters) {
    use_interpreter("/bin/true");
    make_backup_copy(edit_state(), std::string(57, 'N'));
    make_backup_copy(edit_state(), "N N" + std::string(52, 'N'));
    for (const std::string& name : {std::string(58, 'N'), "N N" + std::string(53, 'N')}) {
        SCOPED_TRACE(name);
        ProgramExit exit = run_until_exit([&] { make_backup_copy(edit_state(), name); });
        EXPECT_EQ(exit.code, ERR_ILLEGAL_FUNCTION_CALL);
        EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
        reset_program_state();
    }
}

// With an interpreter that cannot be started, running any command would end the program.
TEST_F(BackupCopy, OperatorCharactersRunNoCommand) {
    use_interpreter("/nonexistent/interpreter");
    make_backup_copy(edit_state(), "A|B");
    make_backup_copy(edit_state(), "A>B.TXT");
    make_backup_copy(edit_state(), "A<B");
    make_backup_copy(edit_state(), "A\"B C\"");
    ProgramExit exit = run_until_exit([] { make_backup_copy(edit_state(), "AB"); });
    EXPECT_EQ(exit.code, ERR_ILLEGAL_FUNCTION_CALL);
}

} // namespace
