// Values as text: every type in both byte orders from one set of bytes, values that run past the
// end of the file, and floats in digits that read back as the same number.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/value_text.h"

namespace {

const ValueType& type_named(std::string_view name) {
    const ValueType* type = value_type_named(name);
    EXPECT_NE(type, nullptr) << name;
    return type != nullptr ? *type : VALUE_TYPES[0];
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

// Floats in the fewest digits from their type's own precision on (6 for f32, 15 for f64) that read
// back as the same number.
TEST(Values, FloatsInDigitsThatReadBack) {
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
        {"f64", std::string_view("\x01\x00\x00\x00\x00\x00\x00\x00", 8), "4.94065645841247e-324"},
        {"f64", std::string_view("\x05\x00\x00\x00\x00\x00\xf0\x3f", 8), "1.000000000000001"},
        {"f32", std::string_view("\x00\x00\x80\x4b", 4), "16777216"},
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

} // namespace
