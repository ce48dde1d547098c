// Values at the cursor and the Alt-W answer: every type in both byte orders from one set of
// bytes, values that run past the end of the file, and every answer form with its errors. Each
// answer that names bytes is read back through value_text, so that the two directions agree.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "editor/values.h"

namespace {

const ValueType& type_named(std::string_view name) {
    for (const ValueType& type : VALUE_TYPES) {
        if (type.name == name) {
            return type;
        }
    }
    ADD_FAILURE() << "no type " << name;
    return VALUE_TYPES[0];
}

// Bytes whose values differ in every type and order: 0xD0 has the high bit set (the signed
// values are negative in little-endian order), 0x40 after it makes big-endian floats ordinary.
constexpr std::string_view BYTES("\xd0\x61\x10\x40\x00\x00\xf0\xbf", 8);

struct ValueCase {
    const char* type;
    const char* little;
    const char* big;
};

const ValueCase VALUE_CASES[] = {
    {"u8", "208", "208"},
    {"i8", "-48", "-48"},
    {"u16", "25040", "53345"},
    {"i16", "25040", "-12191"},
    {"u32", "1074815440", "3496022080"},
    {"i32", "1074815440", "-798945216"},
    {"u64", "13830554456729608656", "15015300499693957311"},
    {"i64", "-4616189616979942960", "-3431443574015594305"},
    {"f32", "2.25597", "-1.5103754e+10"},
    {"f64", "-1.0000002386569697", "-1.5806524806793655e+79"},
};

TEST(Values, EveryTypeInBothOrders) {
    for (const ValueCase& c : VALUE_CASES) {
        const ValueType& type = type_named(c.type);
        EXPECT_EQ(value_text(type, ByteOrder::LITTLE, BYTES), c.little) << c.type;
        EXPECT_EQ(value_text(type, ByteOrder::BIG, BYTES), c.big) << c.type;
    }
}

// A value whose last byte lies past the end of the file says so; one that just fits is read.
TEST(Values, AValueRunningPastTheEndSaysSo) {
    for (const ValueType& type : VALUE_TYPES) {
        const auto size = static_cast<std::size_t>(type.size);
        EXPECT_EQ(value_text(type, ByteOrder::LITTLE, BYTES.substr(0, size - 1)), PAST_END_TEXT)
            << type.name;
        EXPECT_NE(value_text(type, ByteOrder::BIG, BYTES.substr(0, size)), PAST_END_TEXT)
            << type.name;
    }
}

TEST(Values, FloatsInTheFewestDigitsThatReadBack) {
    const struct {
        const char* type;
        std::string_view bytes;
        const char* text;
    } cases[] = {
        {"f32", std::string_view("\x00\x00\xc0\x3f", 4), "1.5"},
        {"f64", std::string_view("\x9a\x99\x99\x99\x99\x99\xb9\x3f", 8), "0.1"},
        {"f32", std::string_view("\xcd\xcc\xcc\x3d", 4), "0.1"},
        {"f64", std::string_view("\x00\x00\x00\x00\x00\x00\x00\x00", 8), "0"},
        {"f64", std::string_view("\x00\x00\x00\x00\x00\x00\x00\x80", 8), "-0"},
        {"f32", std::string_view("\x00\x00\x80\x7f", 4), "inf"},
        {"f32", std::string_view("\x00\x00\xc0\x7f", 4), "nan"},
        {"f64", std::string_view("\x01\x00\x00\x00\x00\x00\x00\x00", 8), "5e-324"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_text(type_named(c.type), ByteOrder::LITTLE, c.bytes), c.text) << c.text;
    }
}

TEST(Values, BinaryHighBitFirst) {
    EXPECT_EQ(binary_text(0xd0), "11010000");
    EXPECT_EQ(binary_text(0), "00000000");
    EXPECT_EQ(binary_text(1), "00000001");
}

struct AnswerCase {
    const char* answer;
    std::string_view bytes; // empty: an error containing `error`
    const char* error;
};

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
            EXPECT_EQ(answer.bytes, "") << c.answer;
            EXPECT_TRUE(answer.error.starts_with("not written: ")) << c.answer;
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
        const std::string name = std::string(c.type) + (c.order == ByteOrder::BIG ? "be" : "");
        const ValueAnswer answer = read_value_answer(name + " " + c.number);
        ASSERT_EQ(answer.error, "") << name;
        EXPECT_EQ(value_text(type_named(c.type), c.order, answer.bytes), c.number) << name;
    }
}

} // namespace
