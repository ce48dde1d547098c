// Alt-N: the decimal code typed after it (without echo) up to Enter is written like a typed
// key; only the last three characters count. A value outside 0 to 255 ends the program with
// "Illegal function call", one beyond the 16-bit range with "Overflow": the report line, then
// "Hit any key to return to system", a key, exit status 1, and the report once more on the
// terminal that was given back.
#include <gtest/gtest.h>

#include "tests/e2e/expectations.h"

namespace {

// Keys typed after Alt-N (Enter included) and the byte they write.
struct CodeCase {
    const char* keys;
    std::uint8_t byte;
};

const CodeCase WRITTEN_CODES[] = {
    {"65\r", 65}, {"1234\r", 234}, {"255\r", 255}, {"\r", 0}, {"0065\r", 65}, {"1E2\r", 100},
};

// Keys typed after Alt-N that end the program, and the message of the report.
struct FailingCode {
    const char* what;
    const char* keys;
    const char* message;
};

const FailingCode FAILING_CODES[] = {
    {"256", "256\r", "Illegal function call"},
    {"minus 1", "-1\r", "Illegal function call"},
    {"99965 keeps 965", "99965\r", "Illegal function call"},
    {"1E9", "1E9\r", "Overflow"},
};

class FailingCodes : public ::testing::TestWithParam<FailingCode> {};

// Shows a case by its description in test names and failure messages.
void PrintTo(const FailingCode& c, std::ostream* out) {
    *out << c.what;
}

} // namespace

TEST(DecimalCode, WritesTheCodeAtTheCursorLikeATypedKey) {
    std::string file = plain_pattern(3000);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "CODES.BIN", file));
    ExpectedScreen screen = expected_page(file, 1, 3000);
    ASSERT_TRUE(screen_shows(session, screen));
    int col = 1;
    for (const CodeCase& c : WRITTEN_CODES) {
        SCOPED_TRACE(std::string("Alt-N then ") + c.keys);
        send_bytes(session, ALT_N + c.keys);
        file[static_cast<std::size_t>(col - 1)] = static_cast<char>(c.byte);
        ASSERT_TRUE(file_holds(session.work / "CODES.BIN", file));
        put_byte(screen, 1, col, c.byte);
        EXPECT_TRUE(screen_shows(session, screen));
        ++col;
        if (c.byte == 0 || c.byte == 255) {
            // A marker moves the visible cursor to the cell after it.
            EXPECT_TRUE(cursor_shown_at(session, 1, col));
        }
    }
}

TEST_P(FailingCodes, EndTheProgramWithTheReport) {
    const FailingCode& c = GetParam();
    std::string file = plain_pattern(3000);
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(open_in_editor(session, "FAIL.BIN", file));
    send_text(session, "A");
    send_bytes(session, ALT_N + c.keys);
    int report_row = 0;
    ASSERT_TRUE(report_appears(session, c.message, &report_row));
    ASSERT_TRUE(text_appears(session, HIT_ANY_KEY));
    EXPECT_EQ(row_of(capture_pane(session), HIT_ANY_KEY), report_row + 2)
        << session_report(session);

    // Bytes typed before are in the file; the failed code is not written.
    file[0] = 'A';
    EXPECT_TRUE(file_holds(session.work / "FAIL.BIN", file));
    EXPECT_TRUE(key_ends_editor(session, 1));
    EXPECT_TRUE(terminal_given_back(session));
    EXPECT_TRUE(report_appears(session, c.message)) << "the report is not shown after the end";
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingCodes, ::testing::ValuesIn(FAILING_CODES), CaseName());
