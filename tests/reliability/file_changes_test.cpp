// The file changed behind the editor's back, and files past the 32-bit positions, in-process.
//
// Truncated or deleted while open: no crash, and the next page view shows what the file holds
// now. A sparse file over 2 GiB: its length is taken as 2,147,483,647, the pages at the end
// show, and a position past 32 bits ends the program with "Overflow" without writing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/editing_loop.h"
#include "system/channel.h"
#include "tests/reliability/edit_model.h"
#include "tests/reliability/in_process.h"
#include "tests/reliability/key_script.h"
#include "tests/support/memory_host.h"

namespace {

struct ChangeCase {
    const char* name;
    std::int64_t new_length; // -1: the file is deleted
};

TEST(FileChangedWhileOpen, NextPageViewShowsWhatTheFileHoldsNow) {
    const ChangeCase cases[] = {
        {"truncated inside page 2", 2500},
        {"truncated to nothing", 0},
        {"deleted", -1},
    };
    const std::vector<KeyString> page_two = {scan_key(SCAN_PGDN), character_key('a')};
    const std::vector<KeyString> redraw = {scan_key(SCAN_PGUP), scan_key(SCAN_PGDN)};
    const std::vector<KeyString> more = {character_key('b'), scan_key(SCAN_ALT_C),
                                         scan_key(SCAN_PGUP), scan_key(SCAN_PGDN)};
    for (const ChangeCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::string bytes = random_file_bytes(5, 10000);
        InProcessRun run;
        start_in_process(run, bytes);
        EditModel model = open_model(bytes);
        apply_keys(model, page_two);
        type_in_process(run, page_two);
        ASSERT_EQ(in_process_difference(run, model), "");
        if (test.new_length < 0) {
            std::filesystem::remove(run.file);
        } else {
            std::filesystem::resize_file(run.file, static_cast<std::uintmax_t>(test.new_length));
            model.file.resize(static_cast<std::size_t>(test.new_length));
        }
        for (const std::vector<KeyString>& keys : {redraw, more}) {
            apply_keys(model, keys);
            type_in_process(run, keys);
            if (test.new_length < 0) {
                EXPECT_EQ(in_process_screen_difference(run, model), "") << describe_keys(keys);
            } else {
                EXPECT_EQ(in_process_difference(run, model), "") << describe_keys(keys);
            }
        }
        EXPECT_EQ(std::filesystem::exists(run.file), test.new_length >= 0);
    }
}

constexpr std::int64_t SPARSE_LENGTH = 3LL << 30;
constexpr std::int64_t LAST_POSITION = 2147483647;
constexpr std::int64_t LAST_PAGE = (LAST_POSITION + 1999) / 2000; // holds LAST_POSITION

// The bytes other than 0 in the file's data regions (not its holes), in file order.
std::string written_bytes(const std::filesystem::path& path) {
    std::string result;
    int fd = open(path.c_str(), O_RDONLY);
    off_t start = 0;
    while ((start = lseek(fd, start, SEEK_DATA)) >= 0) {
        off_t end = lseek(fd, start, SEEK_HOLE);
        std::string bytes(static_cast<std::size_t>(end - start), '\0');
        [[maybe_unused]] ssize_t got = pread(fd, bytes.data(), bytes.size(), start);
        std::erase(bytes, '\0');
        result += bytes;
        start = end;
    }
    close(fd);
    return result;
}

// A 3 GiB sparse file with marks at position 1, near the last 32-bit position, and just past
// it, where a wrapped or unchecked write would land.
struct SparseFile {
    InProcessRun run;
};

void make_sparse(SparseFile& sparse) {
    std::filesystem::path path = sparse.run.dir / "EDIT.BIN";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(ftruncate(fd, SPARSE_LENGTH), 0);
    ASSERT_EQ(pwrite(fd, "S", 1, 0), 1);
    ASSERT_EQ(pwrite(fd, "Q", 1, LAST_POSITION - 48), 1); // position LAST_POSITION - 47
    ASSERT_EQ(pwrite(fd, "W", 1, LAST_POSITION), 1);      // position LAST_POSITION + 1
    close(fd);
    ASSERT_EQ(written_bytes(path), "SQW");
}

// Opens the sparse file in place (start_in_process would write it whole).
void open_sparse(SparseFile& sparse) {
    reset_program_state_with_screen();
    sparse.run.file = sparse.run.dir / "EDIT.BIN";
    open_binary(sparse.run.file.string(), 1);
    EditState& state = edit_state();
    state.file_name = sparse.run.file.string();
    state.known_length = file_length(1);
    state.key_buffer = "\r";
    state.page = LAST_PAGE;
    restart_page(edit_state(), edit_state().key_buffer);
}

// The cell of a position on its page.
int cell_index(std::int64_t position) {
    return static_cast<int>((position - 1) % 2000);
}

TEST(SparseFileOver2GiB, LastPageShowsAndPositionsPast32BitsOverflowWithoutWriting) {
    SparseFile sparse;
    make_sparse(sparse);
    ASSERT_NO_THROW(open_sparse(sparse));
    EXPECT_EQ(edit_state().known_length, LAST_POSITION);
    const ConsoleState& screen = console();
    int last = cell_index(LAST_POSITION);
    EXPECT_EQ(screen.cells[static_cast<std::size_t>(cell_index(LAST_POSITION - 47))].code, 'Q');
    EXPECT_EQ(screen.cells[static_cast<std::size_t>(last)], (ScreenCell{'0', 1}));
    EXPECT_EQ(screen.cells[static_cast<std::size_t>(last + 1)], (ScreenCell{' ', 7}));

    // Type on the last 32-bit position, then one past it.
    std::vector<KeyString> keys = keys_to_cell(LAST_POSITION);
    keys.insert(keys.end(), {character_key('Z'), character_key('Y')});
    type_in_process(sparse.run, keys);
    ASSERT_TRUE(sparse.run.exit.has_value());
    EXPECT_EQ(sparse.run.exit->status, 1);
    EXPECT_NE(termination().report.find("Overflow"), std::string::npos) << termination().report;

    // Only the last 32-bit position was written: no wrapped write, none past the end.
    EXPECT_EQ(written_bytes(sparse.run.file), "SQZW");
    EXPECT_EQ(std::filesystem::file_size(sparse.run.file),
              static_cast<std::uintmax_t>(SPARSE_LENGTH));
}

struct OverflowCase {
    const char* name;
    std::uint8_t scan;
};

TEST(SparseFileOver2GiB, PageKeysAndFillPastTheLastPositionOverflow) {
    const OverflowCase cases[] = {{"Ctrl-PgDn to the page after", SCAN_CTRL_PGDN},
                                  {"Alt-C on the last page", SCAN_ALT_C},
                                  {"Alt-B on the last page", SCAN_ALT_B}};
    for (const OverflowCase& test : cases) {
        SCOPED_TRACE(test.name);
        SparseFile sparse;
        make_sparse(sparse);
        ASSERT_NO_THROW(open_sparse(sparse));
        type_in_process(sparse.run, {scan_key(test.scan)});
        ASSERT_TRUE(sparse.run.exit.has_value());
        EXPECT_EQ(sparse.run.exit->status, 1);
        EXPECT_NE(termination().report.find("Overflow"), std::string::npos) << termination().report;
        int fd = open(sparse.run.file.c_str(), O_RDONLY);
        char mark = 0;
        ASSERT_EQ(pread(fd, &mark, 1, LAST_POSITION), 1);
        char first = 0;
        ASSERT_EQ(pread(fd, &first, 1, 0), 1);
        close(fd);
        EXPECT_EQ(mark, 'W') << "a byte was written past the last 32-bit position";
        EXPECT_EQ(first, 'S') << "a position wrapped around to the start of the file";
        EXPECT_EQ(std::filesystem::file_size(sparse.run.file),
                  static_cast<std::uintmax_t>(SPARSE_LENGTH));
    }
}

} // namespace
