// File name checks and host paths.
//
// The checks run with drive C: and the current directory \A\B. Host paths run on a real
// temporary folder whose entries differ from the typed names in letter case.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "system/names.h"
#include "tests/system/system_fixture.h"

namespace {

const NameContext CONTEXT_A_B{'C', "\\A\\B", "/"};

struct CanonicalCase {
    std::string name;
    std::string canonical;
};

const std::vector<CanonicalCase> CANONICAL_CASES = {
    {"data.txt", "C:\\A\\B\\DATA.TXT"},
    {"c:data.txt", "C:\\A\\B\\DATA.TXT"},
    {"ABCDEFGHIJ", "C:\\A\\B\\ABCDEFGH.IJ"},
    {"ABCDEFGHIJKLMNOP", "C:\\A\\B\\ABCDEFGH.IJK"},
    {"A.TEXT", "C:\\A\\B\\A.TEX"},
    {"DATA.TXT  ", "C:\\A\\B\\DATA.TXT"},
    {"..\\X", "C:\\A\\X"},
    {"../x/./Y", "C:\\A\\X/Y"},
    {"\\A\\..", "C:\\"},
    {"X\\..", "C:\\A\\B"},
    {".", "C:\\A\\B"},
    {"..", "C:\\A"},
    {"C:\\DOS\\EDIT.COM", "C:\\DOS\\EDIT.COM"},
    {"D:\\X", "D:\\X"},
    {"C:/dir/file", "C:/DIR/FILE"},
    {"\\A\\*\\B", "C:\\A\\*\\B"},
    {"MY FILE", "C:\\A\\B\\MY FILE"},
    {"\x82t\xe9", "C:\\A\\B\\\x82T\xe9"},
};

struct FailingCase {
    std::string name;
    FailureCode code;
    std::string message;
};

const std::vector<FailingCase> FAILING_CASES = {
    {"ABCDEFGHI.TXT", ERR_BAD_FILE_NAME, "Bad file name"},
    {"A.B.C", ERR_BAD_FILE_NAME, "Bad file name"},
    {"A..\\B", ERR_BAD_FILE_NAME, "Bad file name"},
    {"\\..\\X", ERR_BAD_FILE_NAME, "Bad file name"},
    {"..\\..\\..\\X", ERR_BAD_FILE_NAME, "Bad file name"},
    {"\\..", ERR_BAD_FILE_NAME, "Bad file name"},
    {"A+B", ERR_BAD_FILE_NAME, "Bad file name"},
    {"A;B", ERR_BAD_FILE_NAME, "Bad file name"},
    {"A<B", ERR_BAD_FILE_NAME, "Bad file name"},
    {"A[1]", ERR_BAD_FILE_NAME, "Bad file name"},
    {"A|B", ERR_BAD_FILE_NAME, "Bad file name"},
    {"A\"B", ERR_BAD_FILE_NAME, "Bad file name"},
    {"A\tB", ERR_BAD_FILE_NAME, "Bad file name"},
    {"*.TXT", ERR_BAD_FILE_NAME, "Bad file name"},
    {"DIR\\A?", ERR_BAD_FILE_NAME, "Bad file name"},
    {".BAK", ERR_BAD_FILE_NAME, "Bad file name"},
    {"...", ERR_BAD_FILE_NAME, "Bad file name"},
    {". X", ERR_BAD_FILE_NAME, "Bad file name"},
    {"FOO:", ERR_BAD_FILE_NAME, "Bad file name"},
    {"D:X", ERR_DEVICE_UNAVAILABLE, "Device unavailable"},
    {"1:X", ERR_DEVICE_UNAVAILABLE, "Device unavailable"},
};

class NameChecks : public SystemTest {};

TEST_F(NameChecks, CompletesNamesToTheirCanonicalForm) {
    for (const CanonicalCase& example : CANONICAL_CASES) {
        EXPECT_EQ(normalize_file_name(example.name, CONTEXT_A_B), example.canonical)
            << "name: " << example.name;
    }
}

TEST_F(NameChecks, RefusesNamesThatBreakARule) {
    for (const FailingCase& example : FAILING_CASES) {
        SCOPED_TRACE("name: " + example.name);
        fresh_system_state();
        expect_failure([&] { normalize_file_name(example.name, CONTEXT_A_B); }, example.code,
                       example.message);
    }
}

TEST_F(NameChecks, TakesTheRootAsTheCurrentDirectory) {
    const NameContext root{'C', "\\", "/"};
    EXPECT_EQ(normalize_file_name("x", root), "C:\\X");
    EXPECT_EQ(normalize_file_name("C:", root), "C:\\");
}

// Parts of n times "X\\".
std::string parts(int n) {
    std::string name;
    for (int i = 0; i < n; ++i) {
        name += "X\\";
    }
    return name;
}

// The drive, the root's "\\" and what the typed name adds count towards the 129 characters;
// the current directory does not, however long it is, unless a ".." leaves it.
TEST_F(NameChecks, KeepsTheCountedNameWithin129Characters) {
    const NameContext long_directory{'C', "\\" + std::string(150, 'D'), "/"};
    struct LimitCase {
        const NameContext& context;
        std::string longest; // counts 129
        std::size_t canonical_size;
    };
    const std::vector<LimitCase> cases = {
        // "C:\\", sixty-two times "X\\" and two more make 129; "\\A\\B" is not counted.
        {CONTEXT_A_B, parts(62) + "XY", CANONICAL_NAME_LIMIT + 4},
        {long_directory, parts(62) + "XY", CANONICAL_NAME_LIMIT + 151},
        // Above the current directory everything counts again.
        {CONTEXT_A_B, "..\\..\\" + parts(62) + "XY", CANONICAL_NAME_LIMIT},
        {CONTEXT_A_B, "C:\\" + parts(62) + "XY", CANONICAL_NAME_LIMIT},
    };
    for (const LimitCase& example : cases) {
        SCOPED_TRACE("name: " + example.longest);
        fresh_system_state();
        EXPECT_EQ(normalize_file_name(example.longest, example.context).size(),
                  example.canonical_size);
        expect_failure([&] { normalize_file_name(example.longest + "Z", example.context); },
                       ERR_BAD_FILE_NAME, "Bad file name");
    }
    EXPECT_EQ(normalize_file_name("data.txt", long_directory),
              "C:\\" + std::string(150, 'D') + "\\DATA.TXT");
}

TEST_F(NameChecks, CountsADotAtTheEndTowardsTheLimit) {
    // "C:\\", fifty-nine times "X\\" and eight name characters make 129.
    const std::string name = parts(59) + "ABCDEFGH";
    EXPECT_EQ(normalize_file_name(name, CONTEXT_A_B).size(), CANONICAL_NAME_LIMIT + 4);
    expect_failure([&] { normalize_file_name(name + ".", CONTEXT_A_B); }, ERR_BAD_FILE_NAME,
                   "Bad file name");
}

// The interpreter's COPY takes the same rules without ending the program.
TEST(CheckFileName, GivesTheFailureInsteadOfEndingTheProgram) {
    for (const FailingCase& example : FAILING_CASES) {
        EXPECT_EQ(check_file_name(example.name, CONTEXT_A_B).failure, example.code)
            << "name: " << example.name;
    }
    for (const CanonicalCase& example : CANONICAL_CASES) {
        const NameCheck check = check_file_name(example.name, CONTEXT_A_B);
        EXPECT_EQ(check.failure, 0) << "name: " << example.name;
        EXPECT_EQ(check.canonical, example.canonical);
    }
}

TEST(DriveDirectory, KnowsOnlyTheCurrentDrive) {
    EXPECT_EQ(drive_directory(CONTEXT_A_B, 'C'), "\\A\\B");
    EXPECT_EQ(drive_directory(CONTEXT_A_B, 'c'), "\\A\\B");
    EXPECT_EQ(drive_directory(CONTEXT_A_B, 'D'), std::nullopt);
}

// A working directory that was removed: relative names have no path ("Path not found"),
// absolute names are untouched, and drive C: still exists.
TEST(HostNameContext, ARemovedWorkingDirectoryLeavesRelativeNamesWithoutAPath) {
    const std::filesystem::path previous = std::filesystem::current_path();
    NameContext context;
    {
        TempDir folder;
        std::filesystem::create_directory(folder / "gone");
        std::filesystem::current_path(folder / "gone");
        std::filesystem::remove(folder / "gone");
        context = host_name_context();
        std::filesystem::current_path(previous);
    }
    EXPECT_FALSE(context.has_directory);
    EXPECT_EQ(drive_directory(context, 'C').has_value(), true);
    EXPECT_EQ(host_path("tmp/t/abs.txt", context), "");
    EXPECT_EQ(host_path("C:x", context), "");
    EXPECT_EQ(host_path("/tmp/t/abs.txt", context), "/tmp/t/abs.txt");
    EXPECT_EQ(host_path("C:\\tmp", context), "/tmp");
    fresh_system_state();
    EXPECT_EQ(normalize_file_name("/tmp/t/abs.txt", context), "C:/TMP/T/ABS.TXT");
    expect_failure([&] { normalize_file_name("tmp/t/abs.txt", context); }, ERR_PATH_NOT_FOUND,
                   "Path not found");
    fresh_system_state();
    expect_failure([&] { normalize_file_name("D:x", context); }, ERR_DEVICE_UNAVAILABLE,
                   "Device unavailable");
    reset_system_state();
}

TEST(HostNameContext, GivesTheWorkingDirectoryInPcForm) {
    const NameContext context = host_name_context();
    std::string expected = std::filesystem::current_path().string();
    for (char& c : expected) {
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(context.current_drive, 'C');
    EXPECT_EQ(context.current_directory, expected);
    EXPECT_EQ(context.host_directory, std::filesystem::current_path().string());
}

// A folder with entries that differ from the typed names only in letter case.
class HostPaths : public ::testing::Test {
  protected:
    TempDir folder;
    NameContext context{'C', "\\WORK", ""};
    void SetUp() override {
        context.host_directory = folder.path.string();
        std::filesystem::create_directories(folder / "Docs" / "Inner");
        write_file(folder / "Docs" / "Inner" / "Notes.Txt", "n");
        for (const char* name : {"mixed", "MIXED", "Mixed"}) {
            write_file(folder / name, name);
        }
    }
    std::string in_folder(const std::string& rest) const { return folder.path.string() + rest; }
};

TEST_F(HostPaths, MatchesComponentsIgnoringLetterCase) {
    const std::vector<CanonicalCase> cases = {
        {"DOCS\\INNER\\NOTES.TXT", in_folder("/Docs/Inner/Notes.Txt")},
        {"docs/inner/notes.txt", in_folder("/Docs/Inner/Notes.Txt")},
        {"mixed", in_folder("/mixed")},
        {"MiXeD", in_folder("/MIXED")},
        {"Mixed", in_folder("/Mixed")},
        {"DOCS\\New File.Txt", in_folder("/Docs/New File.Txt")},
        {"Missing\\Sub\\File", in_folder("/Missing/Sub/File")},
        {"C:docs\\.\\inner\\..\\INNER\\notes.txt", in_folder("/Docs/Inner/Notes.Txt")},
        {"DOCS  \\NOTES.TXT  ", in_folder("/Docs/NOTES.TXT")},
        {"docs.\\inner .\\notes.txt.", in_folder("/Docs/Inner/Notes.Txt")},
        {"MIXED.", in_folder("/MIXED")},
        {"Docs\\New. ", in_folder("/Docs/New")},
        {"docs\\inner\\.\\..\\.", in_folder("/Docs")},
        {"docs\\...", in_folder("/Docs/...")},
        {"..", folder.path.parent_path().string()},
    };
    for (const CanonicalCase& example : cases) {
        EXPECT_EQ(host_path(example.name, context), example.canonical) << "name: " << example.name;
    }
}

// The working directory's host path is used as it is: a "\\" in a directory's name there is
// part of that name, while in the typed name it separates.
TEST_F(HostPaths, TakesTheWorkingDirectoryAsItIs) {
    std::filesystem::create_directories(folder / "bs" / "w\\x");
    std::filesystem::create_directories(folder / "bs" / "w" / "x");
    for (const char* directory : {"w\\x", "w/x"}) {
        write_file(folder / "bs" / directory / "F", directory);
    }
    context.host_directory = in_folder("/bs/w\\x");
    EXPECT_EQ(host_path("F", context), in_folder("/bs/w\\x/F"));
    EXPECT_EQ(host_path("..\\W\\X\\F", context), in_folder("/bs/w/x/F"));
    EXPECT_EQ(host_path("..\\..", context), folder.path.string());
}

// Below a working directory whose own name is longer than PATH_MAX, the host path is given
// relative to it, which the kernel follows; an absolute name stays absolute.
TEST(HostPath, IsRelativeToALongWorkingDirectory) {
    std::string directory;
    for (int level = 0; level < 24; ++level) {
        directory += "/" + std::string(200, 'd');
    }
    const NameContext context{'C', "\\WORK", directory};
    const std::vector<CanonicalCase> cases = {
        {"NOTES.TXT", "NOTES.TXT"},
        {"SUB\\NOTES.TXT", "SUB/NOTES.TXT"},
        {"..\\NOTES.TXT", "../NOTES.TXT"},
        {"..\\..\\X\\..\\Y", "../../Y"},
        {".", "."},
        {"/tmp/x", "/tmp/x"},
    };
    for (const CanonicalCase& example : cases) {
        EXPECT_EQ(host_path(example.name, context), example.canonical) << "name: " << example.name;
    }
    EXPECT_EQ(host_path("A", NameContext{'C', "\\WORK", "/short"}), "/short/A");
}

TEST_F(HostPaths, StartsAbsoluteNamesAtTheRoot) {
    std::string pc_form = "C:" + folder.path.string() + "\\DOCS";
    std::replace(pc_form.begin(), pc_form.end(), '/', '\\');
    EXPECT_EQ(host_path(pc_form, context), in_folder("/Docs"));
    EXPECT_EQ(host_path("\\", context), "/");
    EXPECT_EQ(host_path("/..", context), "/");
}

// A folder that may be entered but not listed (mode 311), as a user who does not own it: a
// part missing as written is asked for in lower case, as a name from the command line was
// most likely typed, before a new file is made under the raised name. (Root lists any folder.)
TEST_F(HostPaths, AFolderThatCannotBeListedIsAskedForTheNameInLowerCase) {
    std::filesystem::create_directory(folder / "locked");
    write_file(folder / "locked" / "f.txt", "f");
    write_file(folder / "locked" / "Mixed.Txt", "m");
    std::filesystem::permissions(folder.path, std::filesystem::perms(0711));
    std::filesystem::permissions(folder / "locked", std::filesystem::perms(0311));
    struct Case {
        std::string name;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"LOCKED\\F.TXT", in_folder("/locked/f.txt")},
        {"locked\\f.txt", in_folder("/locked/f.txt")},
        {"LOCKED\\MIXED.TXT", in_folder("/locked/MIXED.TXT")}, // cannot be found: new
        {"locked\\Mixed.Txt", in_folder("/locked/Mixed.Txt")},
    };
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(99);
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (host_path(cases[i].name, context) != cases[i].path) {
                _exit(static_cast<int>(i + 1)); // the row that failed
            }
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::filesystem::permissions(folder / "locked", std::filesystem::perms(0755));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 99) {
        GTEST_SKIP() << "the test cannot become the user nobody (it takes root)";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "row " << WEXITSTATUS(status) << " failed";
}

TEST_F(HostPaths, MatchEntryPrefersTheExactNameThenTheSmallest) {
    EXPECT_EQ(match_entry(folder.path.string(), "Mixed"), "Mixed");
    EXPECT_EQ(match_entry(folder.path.string(), "mIXED"), "MIXED");
    EXPECT_EQ(match_entry(folder.path.string(), "docs"), "Docs");
    EXPECT_EQ(match_entry(folder.path.string(), "nothing"), std::nullopt);
    EXPECT_EQ(match_entry(in_folder("/absent"), "x"), std::nullopt);
}

} // namespace
