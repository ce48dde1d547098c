// Start-up driven from the command line: the title screen and its key, the instructions
// screen and the prompt for an empty tail, the backup copy before the open, the first page,
// and how the run ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/view_window.h"
#include "editor/edit_state.h"
#include "editor/startup.h"
#include "system/command.h"
#include "system/failure.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/screen_texts.h"

namespace {

// The presented screen's row as text (markers and colours aside).
std::string presented_row(int row) {
    return presented_picture().substr(static_cast<std::size_t>(row - 1) * 81, 80);
}

class StartUp : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Start-up sets the screen up itself, from the console as it is found.
        console() = ConsoleState{};
        setenv("COMSPEC", QUORVEL_COMMAND_BINARY, 1);
    }
    void TearDown() override {
        unsetenv("COMSPEC");
        EditorTest::TearDown();
    }
    // Runs start_editor with these arguments after the program name, until the program ends.
    static ProgramExit run_with(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "quorvel");
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        set_program_arguments(static_cast<int>(arguments.size()), argv.data());
        return run_until_exit([] { start_editor(edit_state()); });
    }
};

TEST_F(StartUp, TitleScreenWaitsForAKeyBeforeAnythingElse) {
    ProgramExit exit = run_with({"DATA.TXT"});
    EXPECT_EQ(exit.status, EXIT_AFTER_END);
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(presented_row(row), row_of(TITLE_LINES[row - 1]));
    }
    EXPECT_EQ(presented_row(4), row_of(""));
    EXPECT_FALSE(std::filesystem::exists(dir / "DATA.TXT"));
    EXPECT_EQ(memory_host().keys_read, 0);
}

// A tail of blanks only is empty once its leading blanks are dropped.
// The title says which file any key opens, on the information line (which the terminal shows
// where it has room beside the page): the host path the name leads to. Without a name it says
// nothing, and after the key nothing of it is left.
TEST_F(StartUp, TheTitleSaysWhichFileAnyKeyOpens) {
    write_file(dir / "data.txt", "data");
    run_with({"data.txt"});
    EXPECT_EQ(fitted_information_line(memory_host().last_presented, SCREEN_COLS).text,
              "any key opens data.txt");
    EXPECT_EQ(presented_row(4), row_of(""));

    reset_program_state();
    console() = ConsoleState{};
    run_with({});
    EXPECT_EQ(fitted_information_line(memory_host().last_presented, SCREEN_COLS).text, "");

    reset_program_state();
    console() = ConsoleState{};
    type_keys("k");
    run_with({"data.txt"});
    EXPECT_EQ(fitted_information_line(console(), SCREEN_COLS).text.find("any key"),
              std::string::npos);
}

// The line names the file by the host path that was opened, with the letter case found on
// disk, not the command line's upper case; a new file by the name it was made under.
TEST_F(StartUp, TheLineShowsTheHostPathThatWasOpened) {
    std::filesystem::create_directories(dir / "Docs");
    write_file(dir / "data.txt", "data");
    write_file(dir / "Docs" / "Notes.Txt", "notes");
    const std::string absolute = (dir / "Docs" / "Notes.Txt").string();
    const struct {
        std::string argument;
        std::string shown;
    } cases[] = {
        {"data.txt", "data.txt"},
        {"docs\\notes.txt", "Docs/Notes.Txt"},
        {"./Docs/../data.txt", "data.txt"},
        {"new.bin", "NEW.BIN"},
        {absolute, absolute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        reset_program_state();
        console() = ConsoleState{};
        type_keys("k");
        run_with({c.argument});
        const std::string line = shown_information_text(edit_state(), 200);
        EXPECT_NE((line + "  ").find("  " + c.shown + "  "), std::string::npos) << line;
    }
}

// A name the rules refuse (two dots in a part) still gets the title and its key first, then
// "Bad file name"; a link with a name the rules take, beside it, opens the file.
TEST_F(StartUp, ANameTheRulesRefuseIsReachedThroughALinkBesideIt) {
    write_file(dir / "libc.so.6", "\x7f"
                                  "ELF");
    type_keys("k");
    const ProgramExit refused = run_with({"libc.so.6"});
    EXPECT_EQ(refused.code, ERR_BAD_FILE_NAME);
    EXPECT_EQ(memory_host().keys_read, 1);

    reset_program_state();
    console() = ConsoleState{};
    std::filesystem::create_symlink("libc.so.6", dir / "LIBC6.SO");
    type_keys("k");
    const ProgramExit opened = run_with({"libc6.so"});
    EXPECT_EQ(opened.status, EXIT_AFTER_END);
    EXPECT_EQ(presented_row(1), row_of("\x7f"
                                       "ELF"));
    EXPECT_EQ(read_file(dir / "LIBC6.BAK"), "\x7f"
                                            "ELF");
}

TEST_F(StartUp, EmptyTailShowsTheInstructionsThenThePrompt) {
    const std::vector<std::vector<std::string>> empty_tails = {{}, {"   "}, {" ", "  "}};
    for (const std::vector<std::string>& tail : empty_tails) {
        SCOPED_TRACE(tail.size());
        reset_program_state();
        type_keys("<F1>");
        run_with(tail);
        for (int row = 1; row <= 13; ++row) {
            EXPECT_EQ(presented_row(row), row_of(INSTRUCTION_LINES[row - 1]));
        }
        EXPECT_EQ(presented_row(14), row_of(""));

        reset_program_state();
        type_keys("kk");
        run_with(tail);
        EXPECT_EQ(presented_row(1), row_of(FILE_NAME_PROMPT_TEXT));
    }
}

// The name typed at the prompt is taken as typed; it passes through key_buffer, which is
// therefore eight bytes long at the first page view, and only each read's first byte shows.
TEST_F(StartUp, TypedNameOpensTheFileAndItsFirstPageShows) {
    write_file(dir / "data.bin", letters(100));
    type_keys("kkdata.bin<ret>");
    ProgramExit exit = run_with({});
    EXPECT_EQ(exit.status, EXIT_AFTER_END);
    EXPECT_EQ(edit_state().file_name, "data.bin");
    EXPECT_EQ(edit_state().known_length, 100);
    EXPECT_EQ(edit_state().key_buffer.size(), 8u);
    EXPECT_EQ(presented_row(1), letters(80));
    EXPECT_EQ(presented_row(2), row_of(letters(100).substr(80)));
    EXPECT_EQ(read_file(dir / "data.BAK"), letters(100));
}

TEST_F(StartUp, NameFromTheTailIsEditedAndTheBackupHoldsTheOldBytes) {
    write_file(dir / "data.txt", "old content");
    type_keys("kNEW<End>");
    ProgramExit exit = run_with({"data.txt"});
    EXPECT_EQ(exit.status, EXIT_AFTER_END);
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(edit_state().file_name, "DATA.TXT");
    EXPECT_EQ(read_file(dir / "data.txt"), "NEW content");
    EXPECT_EQ(read_file(dir / "DATA.BAK"), "old content");
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        EXPECT_EQ(picture_row(row), row_of(""));
    }
}

TEST_F(StartUp, MissingFileIsCreatedEmptyAndShownAsBlueMarkers) {
    type_keys("k");
    ProgramExit exit = run_with({"new.bin"});
    EXPECT_EQ(exit.status, EXIT_AFTER_END);
    ASSERT_TRUE(std::filesystem::exists(dir / "NEW.BIN"));
    EXPECT_EQ(std::filesystem::file_size(dir / "NEW.BIN"), 0u);
    EXPECT_EQ(edit_state().known_length, 0);
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        EXPECT_EQ(presented_row(row), std::string(80, '~'));
    }
    EXPECT_EQ(visible_cursor(), "25,80");
}

// The copy comes first: an interpreter that cannot be started ends the run before the open.
TEST_F(StartUp, EmptyAnswerEndsWithBadFileNameOrNumberAfterTheCopy) {
    setenv("COMSPEC", "/bin/true", 1);
    type_keys("kk<ret>");
    ProgramExit exit = run_with({});
    EXPECT_EQ(exit.code, ERR_BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);

    reset_program_state();
    console() = ConsoleState{};
    setenv("COMSPEC", "/nonexistent/interpreter", 1);
    type_keys("kk<ret>");
    exit = run_with({});
    EXPECT_EQ(exit.code, ERR_ILLEGAL_FUNCTION_CALL);
}

struct EndCase {
    const char* name;
    std::string tail;
    const char* interpreter;
    FailureCode failure;
    const char* never_created;
};

const EndCase END_CASES[] = {
    {"58 characters without a dot", std::string(58, 'N'), QUORVEL_COMMAND_BINARY,
     ERR_ILLEGAL_FUNCTION_CALL, "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
    {"forbidden character", "A+B", QUORVEL_COMMAND_BINARY, ERR_BAD_FILE_NAME, "A+B"},
    {"operator character runs no command", "A|B", "/nonexistent/interpreter", ERR_BAD_FILE_NAME,
     "A|B"},
};

TEST_F(StartUp, FailuresEndTheRunWithStatusOne) {
    for (const EndCase& entry : END_CASES) {
        SCOPED_TRACE(entry.name);
        reset_program_state();
        console() = ConsoleState{};
        setenv("COMSPEC", entry.interpreter, 1);
        type_keys("k");
        ProgramExit exit = run_with({entry.tail});
        EXPECT_EQ(exit.code, entry.failure);
        EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
        EXPECT_FALSE(std::filesystem::exists(dir / entry.never_created));
    }
}

} // namespace
