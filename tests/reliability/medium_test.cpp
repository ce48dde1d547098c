// A full medium and a file that may only be read, with the real binary in a real terminal.
//
// A full medium comes from a file-size limit (RLIMIT_FSIZE, which needs no privileges) and
// from a small tmpfs the test mounts (where the test may mount). A file that may only be read
// is one the editor, run as the user nobody, may not write; as root every file is writable.
// Each run is checked cell by cell against the model with the same fault: the report line on
// the row below the visible cursor, "Hit any key to return to system" two rows further, every
// earlier byte in the file, exit status 1 after a key.
#include <sys/mount.h>

#include <gtest/gtest.h>

#include "tests/reliability/edit_model.h"
#include "tests/reliability/key_script.h"
#include "tests/reliability/terminal_steps.h"

namespace {

constexpr const char* FILE_NAME = "MEDIUM.BIN";

std::vector<KeyString> joined(std::vector<KeyString> first, const std::vector<KeyString>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct FullCase {
    const char* name;
    std::size_t file_length;
    std::int64_t limit; // the largest length the file may reach
    std::vector<KeyString> keys;
};

// Runs keys on a file until the failure report, then ends the run and checks the file.
void expect_report_and_kept_bytes(TmuxSession& session, const SessionOptions& options,
                                  const std::string& bytes, EditModel& model,
                                  const std::vector<KeyString>& keys) {
    std::filesystem::path file = session.work / FILE_NAME;
    write_file(file, bytes);
    ASSERT_EQ(open_in_terminal(session, options, FILE_NAME), "");
    ASSERT_EQ(wait_for_screen(session, model), "");
    apply_keys(model, keys);
    ASSERT_EQ(model.end, ModelEnd::FAILED) << "the case does not reach the fault";
    send_keys(session, keys);
    EXPECT_EQ(wait_for_model(session, model, file), "");
    EXPECT_EQ(end_after_report(session), "exit 1");
    EXPECT_EQ(file_difference(file, model.file), "");
    EXPECT_EQ(sanitizer_reports(session), "");
}

TEST(FullMedium, FileSizeLimitWhileTypingAndWhileFilling) {
    const FullCase cases[] = {
        {"typing", 2500, 2600,
         joined(joined({scan_key(SCAN_PGDN)}, keys_to_cell(2590)), typed_keys(20, 1))},
        {"filling a page", 2500, 3000, {scan_key(SCAN_PGDN), scan_key(SCAN_ALT_C)}},
        {"typing past the end", 100, 2000, joined({scan_key(SCAN_CTRL_PGDN)}, typed_keys(3, 2))},
    };
    for (const FullCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::string bytes = random_file_bytes(test.file_length, test.file_length);
        EditModel model = open_model(bytes);
        model.capacity = test.limit;
        SessionOptions options;
        options.file_size_limit = test.limit;
        TmuxSession session;
        expect_report_and_kept_bytes(session, options, bytes, model, test.keys);
        EXPECT_EQ(model.message, "Disk full");
    }
}

// A tmpfs of one 4 KiB page, mounted for the test and taken away afterwards.
struct SmallMedium {
    std::filesystem::path path;
    bool mounted = false;
    explicit SmallMedium(std::filesystem::path where) : path(std::move(where)) {
        std::filesystem::create_directories(path);
        mounted = mount("quorvel-test", path.c_str(), "tmpfs", 0, "size=4k") == 0;
    }
    ~SmallMedium() {
        if (mounted) {
            umount2(path.c_str(), MNT_DETACH);
        }
    }
};

TEST(FullMedium, SmallFileSystemWhileTypingAndWhileFilling) {
    const std::vector<std::vector<KeyString>> cases = {
        joined(joined({scan_key(SCAN_CTRL_PGDN), scan_key(SCAN_CTRL_PGDN)}, keys_to_cell(4090)),
               typed_keys(10, 3)),
        {scan_key(SCAN_PGDN), scan_key(SCAN_ALT_C), scan_key(SCAN_CTRL_PGDN), scan_key(SCAN_ALT_B)},
    };
    for (const std::vector<KeyString>& keys : cases) {
        TmuxSession session;
        SmallMedium medium(session.work / "SMALL");
        if (!medium.mounted) {
            GTEST_SKIP() << "this machine does not let the test mount a tmpfs; the file-size "
                            "limit test covers a full medium";
        }
        // "./SMALL/..." makes no backup copy (its backup name, ".BAK", is refused), so nothing
        // but the edited file takes room on the tmpfs; an interpreter that does nothing leaves
        // out even the refusal, which would be told over the last row until the first key.
        std::string name = std::string("./SMALL/") + FILE_NAME;
        std::string bytes = random_file_bytes(6, 3000);
        write_file(medium.path / FILE_NAME, bytes);
        SessionOptions options;
        options.environment = {"COMSPEC=/bin/true"};
        ASSERT_EQ(open_in_terminal(session, options, name), "");
        EditModel model = open_model(bytes);
        ASSERT_EQ(wait_for_screen(session, model), "");
        send_keys(session, keys);
        ASSERT_TRUE(wait_until([&] {
            return screen_shows(capture_screen(session), "Hit any key to return to system");
        })) << screen_text(capture_screen(session));
        // The medium's exact room is the file system's; the file shows where it ran out.
        model.capacity = static_cast<std::int64_t>(read_file(medium.path / FILE_NAME).size());
        apply_keys(model, keys);
        EXPECT_EQ(model.message, "Disk full");
        EXPECT_EQ(wait_for_model(session, model, medium.path / FILE_NAME), "");
        EXPECT_EQ(end_after_report(session), "exit 1");
        EXPECT_EQ(file_difference(medium.path / FILE_NAME, model.file), "");
    }
}

TEST(ReadOnlyFile, OpensShowsPagesAndTheFirstWriteFailsWithTheFileUnchanged) {
    const std::vector<std::vector<KeyString>> cases = {
        {scan_key(SCAN_PGDN), scan_key(SCAN_PGUP), scan_key(SCAN_RIGHT), character_key('A')},
        {scan_key(SCAN_DOWN), scan_key(SCAN_ALT_B)},
    };
    for (const std::vector<KeyString>& keys : cases) {
        TmuxSession session;
        SessionOptions options;
        options.as_nobody = true;
        // The backup copy, which nobody may not make in this folder (and which would be told
        // over the last row until the first key), is no part of this test: an interpreter that
        // does nothing leaves it out.
        options.environment = {"COMSPEC=/bin/true"};
        std::string bytes = random_file_bytes(8, 4500);
        EditModel model = open_model(bytes);
        model.read_only = true;
        std::filesystem::path file = session.work / FILE_NAME;
        write_file(file, bytes);
        // The user nobody may not reach the build tree (a clone under /root, say): the editor
        // and its interpreter run from copies beside the session.
        std::filesystem::path bin = session.dir.path / "bin";
        std::filesystem::create_directories(bin);
        for (const char* binary : {QUORVEL_BINARY, QUORVEL_COMMAND_BINARY}) {
            std::filesystem::copy_file(binary, bin / std::filesystem::path(binary).filename());
        }
        options.program = (bin / std::filesystem::path(QUORVEL_BINARY).filename()).string();
        for (const std::filesystem::path& folder : {session.dir.path, session.work, bin}) {
            std::filesystem::permissions(folder, std::filesystem::perms(0755));
        }
        std::string opened = open_in_terminal(session, options, FILE_NAME);
        if (editor_end(session).value_or("").rfind("exec-failed", 0) == 0) {
            GTEST_SKIP() << "the user nobody may not run " << options.program << " here";
        }
        ASSERT_EQ(opened, "");
        ASSERT_EQ(wait_for_screen(session, model), "");
        apply_keys(model, keys);
        send_keys(session, keys);
        EXPECT_EQ(model.message, "Path/File access error");
        EXPECT_EQ(wait_for_model(session, model, file), "");
        EXPECT_EQ(end_after_report(session), "exit 1");
        EXPECT_EQ(file_difference(file, bytes), "");
    }
}

} // namespace
