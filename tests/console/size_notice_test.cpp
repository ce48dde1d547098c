// The size notice: at every size too small for a window its lines fit the terminal, and the
// smallest size that works is shown whole wherever the terminal has room for it at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/size_notice.h"
#include "console/view_window.h"

namespace {

struct NoticeCase {
    int rows; // the terminal's size
    int cols;
    std::vector<std::string> expected;
};

const NoticeCase NOTICE_CASES[] = {
    {2, 80, {"quorvel needs a terminal of at least 20 x 3"}},
    {1, 44, {"quorvel needs a terminal of at least 20 x 3"}},
    {1, 43, {"quorvel needs at least 20 x 3"}},
    {2, 30, {"quorvel needs a terminal of", "at least 20 x 3"}},
    {20, 19, {"quorvel needs a", "terminal of at", "least 20 x 3"}},
    {3, 19, {"quorvel needs a", "terminal of at", "least 20 x 3"}},
    {2, 19, {"quorvel needs at", "least 20 x 3"}},
    {1, 19, {"at least 20 x 3"}},
    {2, 10, {"at least", "20 x 3"}},
    {1, 10, {"20 x 3"}},
    {1, 6, {"20x3"}},
    {2, 3, {"20", "x3"}},
    {25, 2, {"2", "0", "x", "3"}},
    {1, 4, {"20x"}},
    {3, 2, {"2", "0", "x"}},
    {25, 1, {}},
};

TEST(SizeNotice, SaysAsMuchAsFitsFromTheWholeSentenceToTheBareSize) {
    for (const NoticeCase& c : NOTICE_CASES) {
        SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
        EXPECT_EQ(size_notice_lines(c.rows, c.cols), c.expected);
    }
}

// Whether the terminal has room for the bare size "20x3" in pieces of its width less one.
bool has_room_for_the_size(int rows, int cols) {
    const int size_length = static_cast<int>(std::to_string(MIN_VIEW_COLS).size() + 1 +
                                             std::to_string(MIN_VIEW_ROWS).size());
    const int width = cols - 1;
    return width > 0 && (size_length + width - 1) / width <= rows;
}

TEST(SizeNotice, FitsEveryTooSmallSizeAndKeepsTheSizeWhole) {
    const std::string size = std::to_string(MIN_VIEW_COLS) + "x" + std::to_string(MIN_VIEW_ROWS);
    for (int rows = 1; rows <= 30; ++rows) {
        for (int cols = 1; cols <= 100; ++cols) {
            if (!is_too_small_for_view(rows, cols)) {
                continue;
            }
            SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
            const std::vector<std::string> lines = size_notice_lines(rows, cols);
            ASSERT_LE(lines.size(), static_cast<std::size_t>(rows));
            std::string joined;
            for (const std::string& line : lines) {
                EXPECT_FALSE(line.empty());
                EXPECT_LT(line.size(), static_cast<std::size_t>(cols)) << line;
                joined += line;
            }
            std::erase(joined, ' ');
            if (has_room_for_the_size(rows, cols)) {
                EXPECT_NE(joined.find(size), std::string::npos) << joined;
            }
        }
    }
}

} // namespace
