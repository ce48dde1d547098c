// The file changed by another process while the real binary has it open, and a sparse file
// over 2 GiB, in a real terminal.
//
// Truncated or deleted: no crash, and the next page view shows what the file holds now (a
// deleted file still holds its bytes for the editor that has it open). Over 2 GiB: the file
// opens at once, its pages show, and the file keeps its length.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/reliability/edit_model.h"
#include "tests/reliability/key_script.h"
#include "tests/reliability/terminal_steps.h"

namespace {

constexpr const char* FILE_NAME = "CHANGED.BIN";

struct ChangeCase {
    const char* name;
    std::int64_t new_length; // -1: the file is deleted
};

TEST(TerminalFileChanged, NextPageViewShowsWhatTheFileHoldsNow) {
    const ChangeCase cases[] = {{"truncated", 2500}, {"deleted", -1}};
    for (const ChangeCase& test : cases) {
        SCOPED_TRACE(test.name);
        TmuxSession session;
        std::string bytes = random_file_bytes(31, 10000);
        std::filesystem::path file = session.work / FILE_NAME;
        write_file(file, bytes);
        ASSERT_EQ(open_in_terminal(session, {}, FILE_NAME), "");
        EditModel model = open_model(bytes);
        std::vector<KeyString> keys = {scan_key(SCAN_PGDN), character_key('a')};
        apply_keys(model, keys);
        send_keys(session, keys);
        ASSERT_EQ(wait_for_model(session, model, file), "");
        if (test.new_length < 0) {
            std::filesystem::remove(file);
        } else {
            std::filesystem::resize_file(file, static_cast<std::uintmax_t>(test.new_length));
            model.file.resize(static_cast<std::size_t>(test.new_length));
        }
        keys = {scan_key(SCAN_PGUP), scan_key(SCAN_PGDN), character_key('b'), scan_key(SCAN_RIGHT)};
        apply_keys(model, keys);
        send_keys(session, keys);
        EXPECT_EQ(wait_for_screen(session, model), "");
        if (test.new_length >= 0) {
            EXPECT_EQ(file_difference(file, model.file), "");
        }
        send_keys(session, {scan_key(SCAN_END)});
        EXPECT_EQ(wait_for_end(session), "exit 0");
        EXPECT_EQ(sanitizer_reports(session), "");
    }
}

constexpr off_t SPARSE_LENGTH = off_t{3} << 30;

TEST(TerminalLargeFile, SparseFileOver2GiBOpensShowsPagesAndKeepsItsLength) {
    TmuxSession session;
    std::filesystem::path file = session.work / FILE_NAME;
    std::string start = random_file_bytes(32, 4000);
    write_file(file, start);
    std::filesystem::resize_file(file, static_cast<std::uintmax_t>(SPARSE_LENGTH));
    // The backup copy would write 3 GiB; an interpreter that does nothing leaves it out.
    SessionOptions options;
    options.environment = {"COMSPEC=/bin/true"};
    ASSERT_EQ(open_in_terminal(session, options, FILE_NAME), "");
    // The model holds the bytes written; the rest of the file is a hole of zero bytes.
    EditModel model = open_model(start);
    model.known_length = 2147483647;
    ASSERT_EQ(wait_for_screen(session, model), "");
    std::vector<KeyString> keys = {scan_key(SCAN_PGDN), character_key('x'),  scan_key(SCAN_PGDN),
                                   character_key('y'),  scan_key(SCAN_PGDN), scan_key(SCAN_PGUP)};
    apply_keys(model, keys);
    send_keys(session, keys);
    EXPECT_EQ(wait_for_screen(session, model), "");
    send_keys(session, {scan_key(SCAN_END)});
    EXPECT_EQ(wait_for_end(session), "exit 0");
    EXPECT_EQ(std::filesystem::file_size(file), static_cast<std::uintmax_t>(SPARSE_LENGTH));
    std::string head(model.file.size(), '\0');
    int fd = open(file.c_str(), O_RDONLY);
    ASSERT_EQ(pread(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    close(fd);
    EXPECT_EQ(head, model.file);
    EXPECT_EQ(sanitizer_reports(session), "");
}

} // namespace
