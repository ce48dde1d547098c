// Redirected standard streams. With no terminal at all the editor is started in a session of
// its own (no controlling terminal, so /dev/tty cannot be opened), standard input read from a
// file of bytes and standard output written to a file.
//
// Every input byte is then a key of that code: there are no two-byte keys, so the bytes 0, 79
// are written as they are rather than taken for End, ESC b is no Alt-B, and the end of the
// input ends the program normally. Printed text goes to the output file with CR LF line
// ends, and so does the echo of the name typed at the prompt; there is no key wait after a
// report. Headless runs also show how the editor and its interpreter meet the host's files:
// odd working directories, pipes, file-size limits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/e2e/expectations.h"
#include "tests/support/child_process.h"

namespace {

constexpr std::chrono::milliseconds RUN_LIMIT{20000};

// The editor's working directory inside a test's directory; the streams lie beside it.
std::filesystem::path work_dir(const TempDir& dir) {
    std::filesystem::create_directories(dir / "work");
    return dir / "work";
}

// Runs the editor on these arguments and input in a working directory, with TERM set to a
// usable type or, when `term` is false, with no TERM at all (a run without a terminal needs
// none), and under a file-size limit when one is given.
DetachedResult run_headless(const std::filesystem::path& work,
                            const std::vector<std::string>& arguments, const std::string& input,
                            bool term = true, long long file_size_limit = -1) {
    DetachedRun run;
    run.directory = work;
    run.file_size_limit = file_size_limit;
    run.arguments = {QUORVEL_BINARY};
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.environment = {"PATH=/usr/bin:/bin", "HOME=" + work.string(), "LANG=C.UTF-8"};
    if (term) {
        run.environment.push_back("TERM=xterm-256color");
    }
    run.input = input;
    DetachedResult result = run_detached(run, RUN_LIMIT);
    EXPECT_FALSE(has_sanitizer_report(result.errors)) << result.errors;
    return result;
}

// A run's outcome for failure messages.
std::string describe(const DetachedResult& result) {
    return "exit status " + std::to_string(result.status) +
           (result.timed_out ? " (timed out)" : "") + "\nstandard output:\n" + result.output +
           "\nstandard error:\n" + result.errors;
}

const std::string TITLE_OUTPUT = TITLE_LINE_1 + "\r\n" + TITLE_LINE_2 + "\r\n";

} // namespace

TEST(Redirected, InputBytesAreKeysAndItsEndEndsTheProgram) {
    TempDir dir;
    std::filesystem::path work = work_dir(dir);
    std::string file = plain_pattern(3000);
    write_file(work / "DATA.BIN", file);
    std::string keys = std::string("x") + "AB" + '\0' + "O" + '\xff' + ALT_B;
    DetachedResult result = run_headless(work, {"DATA.BIN"}, keys);
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_NE(result.output.find(TITLE_OUTPUT), std::string::npos) << describe(result);
    EXPECT_EQ(result.output.find(HIT_ANY_KEY), std::string::npos) << describe(result);
    std::string typed = keys.substr(1);
    EXPECT_TRUE(file_holds(work / "DATA.BIN", typed + file.substr(typed.size())));
    EXPECT_TRUE(file_holds(work / "DATA.BAK", file));
}

TEST(Redirected, TheNameCanBeGivenAtThePrompt) {
    TempDir dir;
    std::filesystem::path work = work_dir(dir);
    DetachedResult result = run_headless(work, {}, "xynew.bin\rQ");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_NE(result.output.find(TITLE_OUTPUT), std::string::npos) << describe(result);
    EXPECT_NE(result.output.find("\r\n ** INSTRUCTIONS\r\n"), std::string::npos)
        << describe(result);
    // The echo of the name and the line end follow the prompt into the output.
    EXPECT_NE(result.output.find("FILE NAME (W/ EXTENTION)? new.bin\r\n"), std::string::npos)
        << describe(result);
    EXPECT_TRUE(file_holds(work / "new.bin", "Q"));
}

namespace {

// A headless run that ends with a report in the output file, after the interpreter's line
// when there is one.
struct HeadlessFailure {
    const char* what;
    std::vector<std::string> arguments;
    const char* input;
    const char* message;
    const char* named_pipe = nullptr; // made in the working directory first
    const char* copy_line = nullptr;
    const char* before_report = nullptr; // the output right before the report's line
};

const HeadlessFailure HEADLESS_FAILURES[] = {
    {"a bad name", {"A+B"}, "x", "Bad file name"},
    {"input ending at the prompt",
     {},
     "xyabc",
     "Input past end of file",
     nullptr,
     nullptr,
     "FILE NAME (W/ EXTENTION)? abc"},
    {"a missing directory", {"NODIR/X.BIN"}, "x", "Path not found"},
    {"a named pipe",
     {"p"},
     "kZ",
     "Device unavailable",
     "p",
     "Cannot copy from a pipe or socket - P"},
};

class HeadlessFailures : public ::testing::TestWithParam<HeadlessFailure> {};

// Shows a case by its description in test names and failure messages.
void PrintTo(const HeadlessFailure& c, std::ostream* out) {
    *out << c.what;
}

} // namespace

TEST_P(HeadlessFailures, WriteTheReportIntoTheOutputFile) {
    const HeadlessFailure& c = GetParam();
    TempDir dir;
    std::filesystem::path work = work_dir(dir);
    if (c.named_pipe != nullptr) {
        ASSERT_EQ(mkfifo((work / c.named_pipe).c_str(), 0600), 0);
    }
    DetachedResult result = run_headless(work, c.arguments, c.input, false);
    EXPECT_EQ(result.status, 1) << describe(result);
    if (c.before_report != nullptr) {
        EXPECT_NE(result.output.find(std::string(c.before_report) + "\r\n" + c.message),
                  std::string::npos)
            << describe(result);
    }
    std::regex line("\r\n" + std::string(c.message) +
                    " in module QUORVEL  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
    EXPECT_TRUE(std::regex_search(result.output, line)) << describe(result);
    EXPECT_EQ(result.output.find(HIT_ANY_KEY), std::string::npos) << describe(result);
    if (c.copy_line != nullptr) {
        EXPECT_NE(result.output.find(std::string(c.copy_line) + "\r\n"), std::string::npos)
            << describe(result);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessFailures, ::testing::ValuesIn(HEADLESS_FAILURES),
                         CaseName());

// The working directory's own name is used as it is: in "w\x" the editor edits and backs up
// the F there, not the one in "w/x".
TEST(Redirected, AWorkingDirectoryWithABackslashIsItself) {
    TempDir dir;
    std::filesystem::path work = work_dir(dir);
    std::filesystem::path odd = work / "bs" / "w\\x";
    std::filesystem::path other = work / "bs" / "w" / "x";
    std::string file = plain_pattern(100);
    for (const std::filesystem::path& folder : {odd, other}) {
        std::filesystem::create_directories(folder);
        write_file(folder / "F", file);
    }
    DetachedResult result = run_headless(odd, {"F"}, "kZZ");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_TRUE(file_holds(odd / "F", "ZZ" + file.substr(2)));
    EXPECT_TRUE(file_holds(odd / "F.BAK", file));
    EXPECT_TRUE(file_holds(other / "F", file));
    EXPECT_FALSE(std::filesystem::exists(other / "F.BAK"));
}

// A backup that a file-size limit cuts short is removed and the interpreter says why; the
// editor goes on with the file.
TEST(Redirected, ABackupCutShortByAFileSizeLimitIsRemoved) {
    TempDir dir;
    std::filesystem::path work = work_dir(dir);
    std::string file = plain_pattern(100000);
    write_file(work / "BIG.BIN", file);
    DetachedResult result = run_headless(work, {"big.bin"}, "kZ", true, 50000);
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_NE(result.output.find("\r\nInsufficient disk space\r\n"), std::string::npos)
        << describe(result);
    EXPECT_FALSE(std::filesystem::exists(work / "BIG.BAK"));
    EXPECT_TRUE(file_holds(work / "BIG.BIN", "Z" + file.substr(1)));
}

// A named pipe as the backup's target is refused by the copy, which never waits on it.
TEST(Redirected, ANamedPipeAsTheBackupIsRefused) {
    TempDir dir;
    std::filesystem::path work = work_dir(dir);
    write_file(work / "DATA.TXT", "data");
    ASSERT_EQ(mkfifo((work / "DATA.BAK").c_str(), 0600), 0);
    DetachedResult result = run_headless(work, {"data.txt"}, "kZ");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_NE(result.output.find("\r\nCannot copy onto a pipe or socket - DATA.BAK\r\n"),
              std::string::npos)
        << describe(result);
    EXPECT_TRUE(file_holds(work / "DATA.TXT", "Zata"));
    EXPECT_TRUE(std::filesystem::is_fifo(work / "DATA.BAK"));
}

// With the terminal present and only standard output redirected, printed text goes into the
// file while the page is drawn on the terminal, and a report is not followed by a key wait.
TEST(RedirectedOutput, PrintsIntoTheFileAndDrawsThePageOnTheTerminal) {
    std::string file = plain_pattern(3000);
    TmuxSession session;
    write_file(session.work / "DATA.BIN", file);
    SessionOptions options = with_arguments({"DATA.BIN"});
    options.redirect_output = true;
    ASSERT_NO_FATAL_FAILURE(start_session(session, options));
    ASSERT_TRUE(wait_until([&] { return editor_output(session).find(TITLE_OUTPUT) == 0; }))
        << editor_output(session);
    EXPECT_EQ(row_of(capture_pane(session), TITLE_LINE_1), 0) << session_report(session);
    send_keys(session, {"x"});
    EXPECT_TRUE(screen_shows(session, expected_page(file, 1, 3000)));
    send_keys(session, {"End"});
    EXPECT_TRUE(ends_with_status(session, 0));
}

TEST(RedirectedOutput, PutsTheReportIntoTheFileWithoutAKeyWait) {
    TmuxSession session;
    SessionOptions options = with_arguments({"A+B"});
    options.redirect_output = true;
    ASSERT_NO_FATAL_FAILURE(start_session(session, options));
    ASSERT_TRUE(wait_until([&] { return editor_output(session).find(TITLE_OUTPUT) == 0; }))
        << editor_output(session);
    send_keys(session, {"x"});
    EXPECT_TRUE(ends_with_status(session, 1));
    std::regex line("\r\nBad file name in module QUORVEL  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
    EXPECT_TRUE(std::regex_search(editor_output(session), line)) << editor_output(session);
    EXPECT_EQ(editor_output(session).find(HIT_ANY_KEY), std::string::npos);
}
