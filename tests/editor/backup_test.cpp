// The backup copy: the backup name of a file name, and the copy command that the command
// interpreter runs with it before the file is opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/editor.h"
#include "editor_fixture.h"
#include "system/failure.h"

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
    make_backup_copy("DATA.TXT");
    EXPECT_EQ(read_file(dir / "DATA.BAK"), "old bytes");
    EXPECT_EQ(read_file(dir / "DATA.TXT"), "old bytes");
}

TEST_F(BackupCopy, FirstDotInADirectoryPutsTheBackupBesideThatDirectory) {
    std::filesystem::create_directory(dir / "OLD.DIR");
    write_file(dir / "OLD.DIR" / "LIST.TXT", "list");
    make_backup_copy("OLD.DIR/LIST.TXT");
    EXPECT_EQ(read_file(dir / "OLD.BAK"), "list");
}

TEST_F(BackupCopy, MissingFileIsNoFailure) {
    make_backup_copy("NOFILE.TXT");
    EXPECT_FALSE(std::filesystem::exists(dir / "NOFILE.TXT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "NOFILE.BAK"));
}

// "COPY " + 57 + " " + 57 + ".BAK" is 124 characters, the most the interpreter takes.
TEST_F(BackupCopy, CommandLengthLimitsANameWithoutDotTo57Characters) {
    use_interpreter("/bin/true");
    make_backup_copy(std::string(57, 'N'));
    std::string name(58, 'N');
    ProgramExit exit = run_until_exit([&] { make_backup_copy(name); });
    EXPECT_EQ(exit.code, ERR_ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
}

// With an interpreter that cannot be started, running any command would end the program.
TEST_F(BackupCopy, OperatorCharactersRunNoCommand) {
    use_interpreter("/nonexistent/interpreter");
    make_backup_copy("A|B");
    make_backup_copy("A>B.TXT");
    make_backup_copy("A<B");
    ProgramExit exit = run_until_exit([] { make_backup_copy("AB"); });
    EXPECT_EQ(exit.code, ERR_ILLEGAL_FUNCTION_CALL);
}

} // namespace
