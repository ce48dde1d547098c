// Decimal code entry: the number a text denotes, and the byte (or the end of the program)
// that the keys typed after Alt-N give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/decimal_code.h"
#include "editor/edit_state.h"
#include "system/failure.h"
#include "tests/editor/editor_fixture.h"

namespace {

// The text is a C string, so a row cannot hold a zero byte inside its text; the zero byte has a
// test of its own below.
struct ValueCase {
    const char* text;
    double value;
};

// Texts as decimal_value sees them; the last-three-characters cut happens before it.
const ValueCase VALUE_CASES[] = {
    {"", 0},         {"65", 65},     {"065", 65},  {"234", 234},  {"255", 255},   {"256", 256},
    {"-1", -1},      {"+7", 7},      {"6 5", 65},  {"6\t5", 65},  {"6\n5", 65},   {"6\r5", 65},
    {" \t\n42", 42}, {"6\b5", 6},    {"\x1b", 0},  {"A", 0},      {"-", 0},       {".", 0},
    {"+-5", 0},      {"5-3", 5},     {"1E2", 100}, {"1e2", 100},  {"1D2", 100},   {"1d2", 100},
    {"1E+2", 100},   {"1E-2", 0.01}, {"1E", 1},    {"1E+", 1},    {"1 E 2", 100}, {"9E9", 9e9},
    {"1E9", 1e9},    {"2.5", 2.5},   {"3.5", 3.5}, {".5", 0.5},   {"5.", 5},      {"1.2.3", 1.2},
    {"-.5", -0.5},   {"1E2E3", 100}, {"&HF", 15},  {"&hff", 255}, {"&HfF", 255},  {"&H", 0},
    {"&HG", 0},      {"&17", 15},    {"&O17", 15}, {"&o17", 15},  {"&8", 0},      {"&178", 15},
    {"  &HF", 15},   {"& HF", 0},    {"\r&HF", 0},
};

TEST(DecimalValue, ReadsTheNumberATextDenotes) {
    for (const ValueCase& entry : VALUE_CASES) {
        EXPECT_DOUBLE_EQ(decimal_value(entry.text), entry.value) << "text: " << entry.text;
    }
}

TEST(DecimalValue, ZeroByteStopsTheNumber) {
    // The length 3 keeps the zero byte and what follows it in the string. The literal is split
    // because "\05" would be read as one octal escape instead of a zero byte and a 5.
    EXPECT_EQ(decimal_value(std::string("6\0"
                                        "5",
                                        3)),
              6);
    EXPECT_EQ(decimal_value(std::string("\0"
                                        "65",
                                        3)),
              0);
}

// An exponent too large for a double must give infinity with the sign of the number, and one too
// small must give 0; neither may wrap round to an ordinary value.
TEST(DecimalValue, HugePowersOfTenDoNotWrap) {
    EXPECT_EQ(decimal_value("1E99999"), HUGE_VAL);
    EXPECT_EQ(decimal_value("-1E99999"), -HUGE_VAL);
    EXPECT_EQ(decimal_value("1E-99999"), 0);
}

struct CodeCase {
    const char* keys; // typed after Alt-N, Enter included
    int byte;         // the byte left in key_buffer, or -1 when the program ends
    // Compared only in rows whose byte is -1; the other rows carry 0 here.
    FailureCode failure;
};

const CodeCase CODE_CASES[] = {
    {"<ret>", 0, 0},
    {"65<ret>", 65, 0},
    {"0065<ret>", 65, 0},
    {"1234<ret>", 234, 0},
    {"255<ret>", 255, 0},
    {"256<ret>", -1, ERR_ILLEGAL_FUNCTION_CALL},
    {"-1<ret>", -1, ERR_ILLEGAL_FUNCTION_CALL},
    {"6 5<ret>", 65, 0},
    {"6<bs>5<ret>", 6, 0},
    {"6<Right>5<ret>", 6, 0},
    {"<esc><ret>", 0, 0},
    {"A<ret>", 0, 0},
    {"1E2<ret>", 100, 0},
    {"1E3<ret>", -1, ERR_ILLEGAL_FUNCTION_CALL},
    {"1E9<ret>", -1, ERR_OVERFLOW},
    {"9E9<ret>", -1, ERR_OVERFLOW},
    {"2.5<ret>", 2, 0},
    {"3.5<ret>", 4, 0},
    {".5<ret>", 0, 0},
    {"1.5<ret>", 2, 0},
    {"-.5<ret>", 0, 0},
    {"-.6<ret>", -1, ERR_ILLEGAL_FUNCTION_CALL},
    {"&HF<ret>", 15, 0},
    {"&17<ret>", 15, 0},
    {"99965<ret>", -1, ERR_ILLEGAL_FUNCTION_CALL},
    {"12<dropped>3<ret>", 123, 0},
};

class DecimalCode : public EditorTest {};

TEST_F(DecimalCode, LastThreeCharactersGiveTheByteOrEndTheProgram) {
    for (const CodeCase& entry : CODE_CASES) {
        SCOPED_TRACE(entry.keys);
        reset_program_state();
        edit_state().key_buffer = std::string{'\0', '1'};
        type_keys(entry.keys);
        if (entry.byte >= 0) {
            read_decimal_code(edit_state());
            EXPECT_EQ(edit_state().key_buffer, std::string(1, static_cast<char>(entry.byte)));
            EXPECT_TRUE(memory_host().keys.empty());
            continue;
        }
        ProgramExit exit = run_until_exit([] { read_decimal_code(edit_state()); });
        EXPECT_EQ(exit.code, entry.failure);
        EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
    }
}

TEST_F(DecimalCode, NothingIsEchoedWhileTyping) {
    std::string before = picture();
    type_keys("123<ret>");
    read_decimal_code(edit_state());
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(visible_cursor(), "off");
}

} // namespace
