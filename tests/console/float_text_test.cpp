// Floats and doubles as text, against printf and strtod as the oracle: for random bit patterns of
// every exponent, the edges (the smallest denormals, the largest finite numbers, powers of ten)
// and the special values, the text reads back as the same number and is the one that printf's %g
// gives at the fewest digits from the type's own precision on that read back, but for the last
// digit of a few, which may be one off where printf's lies within a hair of halfway.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "console/float_text.h"

namespace {

// Whether two texts differ only in their last digit before any exponent.
bool last_digit_apart(const std::string& got, const std::string& want) {
    const std::size_t end = want.find('e');
    const std::size_t digit = (end == std::string::npos ? want.size() : end) - 1;
    return got.size() == want.size() && got.compare(0, digit, want, 0, digit) == 0 &&
           got.compare(digit + 1, std::string::npos, want, digit + 1) == 0;
}

// printf's text at the fewest digits that read back.
template <typename Float>
std::string oracle_text(Float value, int fewest, int most) {
    char text[40];
    for (int digits = fewest; digits <= most; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        const Float back = sizeof(Float) == sizeof(float)
                               ? static_cast<Float>(std::strtof(text, nullptr))
                               : static_cast<Float>(std::strtod(text, nullptr));
        if (back == value || value != value) {
            break;
        }
    }
    return text;
}

std::vector<std::uint64_t> double_patterns() {
    std::vector<std::uint64_t> patterns = {
        0,
        1,                  // the smallest denormal
        0x000fffffffffffff, // the largest denormal
        0x0010000000000000, // the smallest normal
        0x7fefffffffffffff, // the largest finite
        0x7ff0000000000000, // infinity
        0x7ff8000000000000, // NaN
        0x8000000000000000, // -0
        std::bit_cast<std::uint64_t>(0.1),
        std::bit_cast<std::uint64_t>(0.3),
        std::bit_cast<std::uint64_t>(1e23),
        std::bit_cast<std::uint64_t>(1.000000000000001),
        std::bit_cast<std::uint64_t>(123456789012345.0),
        std::bit_cast<std::uint64_t>(5e-324 * 3),
    };
    for (int power = -320; power <= 308; ++power) {
        patterns.push_back(std::bit_cast<std::uint64_t>(
            std::strtod(("1e" + std::to_string(power)).c_str(), nullptr)));
    }
    std::mt19937_64 random(7);
    for (int index = 0; index < 200000; ++index) {
        patterns.push_back(random());
    }
    return patterns;
}

TEST(FloatText, DoublesReadBackAndMatchPrintfAtTheFewestDigits) {
    int differences = 0;
    for (const std::uint64_t bits : double_patterns()) {
        const double value = std::bit_cast<double>(bits);
        const std::string text = double_text(value);
        const std::string want = oracle_text(value, 15, 17);
        if (text != want && !last_digit_apart(text, want) && ++differences < 10) {
            ADD_FAILURE() << std::hex << bits << ": " << text << " against "
                          << oracle_text(value, 15, 17);
        }
        if (value == value) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)), bits)
                << text;
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(FloatText, FloatsReadBackAndMatchPrintfAtTheFewestDigits) {
    std::vector<std::uint32_t> patterns = {0,
                                           1,
                                           0x007fffff,
                                           0x00800000,
                                           0x7f7fffff,
                                           0x7f800000,
                                           0xff800000,
                                           0x7fc00000,
                                           0x80000000,
                                           std::bit_cast<std::uint32_t>(16777216.0f),
                                           std::bit_cast<std::uint32_t>(0.1f)};
    std::mt19937 random(11);
    for (int index = 0; index < 200000; ++index) {
        patterns.push_back(static_cast<std::uint32_t>(random()));
    }
    int differences = 0;
    for (const std::uint32_t bits : patterns) {
        const float value = std::bit_cast<float>(bits);
        const std::string text = float_text(value);
        const std::string want = oracle_text(value, 6, 9);
        if (text != want && !last_digit_apart(text, want) && ++differences < 10) {
            ADD_FAILURE() << std::hex << bits << ": " << text << " against "
                          << oracle_text(value, 6, 9);
        }
        if (value == value) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)), bits)
                << text;
        }
    }
    EXPECT_EQ(differences, 0);
}

} // namespace
