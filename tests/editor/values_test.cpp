// The Alt-W answer: every form with its errors. Each answer that names bytes is read back through
// value_text, so that the two directions agree.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "editor/values.h"

namespace {

// One row of the table. Whether `bytes` is empty decides which checks run, so a row that expects
// bytes must name at least one; on such a row `error` is not looked at.
struct AnswerCase {
    const char* answer;
    // Rows give the length explicitly because a view made from a plain literal would stop at the
    // first zero byte: u32 0x401000 expects 00 10 40 00 and would shrink to nothing.
    std::string_view bytes; // empty: an error containing `error`
    const char* error;
};

// Number types are little-endian unless "be" follows: 0x1234 is 34 12 for u16 and 12 34 for u16be.
// Integer ranges are tried at their last valid value or one step beyond it, as with u8 255 and
// 256. For floats, 1e-400 is refused because a nonzero number would be lost, while 0e-400 is
// exactly zero and gives eight zero bytes.
const AnswerCase ANSWER_CASES[] = {
    {"#DEADBEEF", std::string_view("\xde\xad\xbe\xef", 4), ""},
    {"#DE AD  BE EF", std::string_view("\xde\xad\xbe\xef", 4), ""},
    {"  #00ff  ", std::string_view("\x00\xff", 2), ""},
    {"#DEADBEE", "", "an odd number of hex digits"},
    {"#DE A DBE", "", "a blank inside a byte"},
    {"#DEAG", "", "G is not a hex digit"},
    {"#", "", "no hex digits after #"},
    {"u8 255", std::string_view("\xff", 1), ""},
    {"u8 256", "", "256 is out of range for u8 (0 to 255)"},
    {"u8 -1", "", "-1 is out of range for u8 (0 to 255)"},
    {"i8 -128", std::string_view("\x80", 1), ""},
    {"i8 128", "", "128 is out of range for i8 (-128 to 127)"},
    {"i8 0x7f", std::string_view("\x7f", 1), ""},
    {"u16 0x1234", std::string_view("\x34\x12", 2), ""},
    {"u16be 0x1234", std::string_view("\x12\x34", 2), ""},
    {"U16BE 0X1234", std::string_view("\x12\x34", 2), ""},
    {"i16be -2", std::string_view("\xff\xfe", 2), ""},
    {"u16le 1", std::string_view("\x01\x00", 2), ""},
    {"u32 0x401000", std::string_view("\x00\x10\x40\x00", 4), ""},
    {"u32be   4096", std::string_view("\x00\x00\x10\x00", 4), ""},
    {"u32 4294967296", "", "out of range for u32 (0 to 4294967295)"},
    {"i32 -2147483649", "", "out of range for i32 (-2147483648 to 2147483647)"},
    {"u64 18446744073709551615", std::string_view("\xff\xff\xff\xff\xff\xff\xff\xff", 8), ""},
    {"u64 18446744073709551616", "", "out of range for u64"},
    {"u64 0x10000000000000000", "", "out of range for u64"},
    {"i64 -9223372036854775808", std::string_view("\x00\x00\x00\x00\x00\x00\x00\x80", 8), ""},
    {"i64 9223372036854775808", "", "out of range for i64"},
    {"f32 1.5", std::string_view("\x00\x00\xc0\x3f", 4), ""},
    {"f32be -2.5e0", std::string_view("\xc0\x20\x00\x00", 4), ""},
    {"f64 1.5", std::string_view("\x00\x00\x00\x00\x00\x00\xf8\x3f", 8), ""},
    {"f64 1e-2", std::string_view("\x7b\x14\xae\x47\xe1\x7a\x84\x3f", 8), ""},
    {"f32 1e39", "", "1e39 is out of range for f32"},
    {"f64 1e309", "", "1e309 is out of range for f64"},
    {"f64 1e-400", "", "1e-400 is out of range for f64"},
    {"f64 0e-400", std::string_view("\x00\x00\x00\x00\x00\x00\x00\x00", 8), ""},
    {"f64 1.5e", "", "1.5e is not a number for f64"},
    {"f64 nan", "", "nan is not a number for f64"},
    {"u32 12z", "", "12z is not a number for u32"},
    {"u32 1 2", "", "1 2 is not a number for u32"},
    {"u32 0x", "", "0x is not a number for u32"},
    {"u32", "", "no number after u32"},
    {"u24 5", "", "u24 is no type"},
    {"be 5", "", "be is no type"},
    {"hello", "", "hello is no type"},
    {"", "", "give #hex bytes, or a type and a number"},
    {"   ", "", "give #hex bytes, or a type and a number"},
};

TEST(ValueAnswers, EveryFormAndItsErrors) {
    for (const AnswerCase& c : ANSWER_CASES) {
        const ValueAnswer answer = read_value_answer(c.answer);
        if (c.bytes.empty()) {
            // A refused answer must carry no bytes at all, not even those read before the mistake,
            // as in #DEAG.
            EXPECT_EQ(answer.bytes, "") << c.answer;
            EXPECT_TRUE(answer.error.starts_with("not written: ")) << c.answer;
            // The row holds just a part of the message, so wording around it, such as the list of
            // types after "u24 is no type", can change without touching the table.
            EXPECT_NE(answer.error.find(c.error), std::string::npos)
                << c.answer << " -> " << answer.error;
        } else {
            EXPECT_EQ(answer.bytes, c.bytes) << c.answer;
            EXPECT_EQ(answer.error, "") << c.answer;
        }
    }
}

// What an answer writes reads back as the number typed, in the order typed.
TEST(ValueAnswers, ReadBackAsTheNumberTyped) {
    // Numbers must be spelled the way value_text prints them, since the comparison is by text; a
    // hex form such as 0x10 would not come back as typed.
    const struct {
        const char* type;
        ByteOrder order;
        const char* number;
    } cases[] = {
        {"u16", ByteOrder::BIG, "65535"}, {"i32", ByteOrder::LITTLE, "-123456789"},
        {"i64", ByteOrder::BIG, "-1"},    {"u64", ByteOrder::LITTLE, "1234567890123456789"},
        {"f32", ByteOrder::BIG, "0.1"},   {"f64", ByteOrder::LITTLE, "-2.5e-300"},
    };
    for (const auto& c : cases) {
        // The order becomes part of the typed name, giving "u16be 65535" but "i32 -123456789".
        const std::string name = std::string(c.type) + (c.order == ByteOrder::BIG ? "be" : "");
        const ValueAnswer answer = read_value_answer(name + " " + c.number);
        // Stops the test here on an error, because the next check needs the bytes of a successful
        // answer.
        ASSERT_EQ(answer.error, "") << name;
        // The lookup takes the bare type name and the order goes in separately. For i32 -123456789
        // the bytes are EB 32 A4 F8, which must read back as the same digits.
        EXPECT_EQ(value_text(*value_type_named(c.type), c.order, answer.bytes), c.number) << name;
    }
}

} // namespace
