// Short decimal text for floats and doubles, worked out in long double.
//
// For each number of digits from the fewest on, the number is scaled by a power of ten to a whole
// number of that many digits, rounded, and scaled back; when that comes back as the same float
// or double, those digits are the text. Long double carries 64 bits, eleven more than a double:
// its few roundings cannot move a result across the midpoint between two neighbours unless it
// lies within a hair of it, and there strtod decides. The rounding may come out one off in the
// last digit where printf's exact one lies within a hair of halfway: the text then still reads
// back as the number (that is checked), only not as printf would write it. Where no
// number of digits comes back, printf gives the text.
#include "console/float_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace {

// Powers of ten 10^(2^i): any power up to 10^511 is a product of some of them. Each beside 1,
// so that a bit of the power picks its factor without a branch (a product by 1 is exact).
constexpr std::array<std::array<long double, 2>, 9> POWER_STEPS = {{{1, 1e1L},
                                                                    {1, 1e2L},
                                                                    {1, 1e4L},
                                                                    {1, 1e8L},
                                                                    {1, 1e16L},
                                                                    {1, 1e32L},
                                                                    {1, 1e64L},
                                                                    {1, 1e128L},
                                                                    {1, 1e256L}}};
// How far a scaled-back result may lie from the exact one, relative: scaled() rounds at most
// eleven times by half a unit of 2^-64 (5.4e-20), and so does the scaling back; three times that,
// to spare.
constexpr long double CLOSE = 2e-18L;
constexpr double LOG10_2 = 0.30102999566398119521;

// x times 10^k.
long double scaled(long double x, int k) {
    long double power = 1;
    auto steps = static_cast<unsigned>(k < 0 ? -k : k);
    for (std::size_t step = 0; steps != 0; ++step, steps >>= 1) {
        power *= POWER_STEPS[step][steps & 1];
    }
    return k < 0 ? x / power : x * power;
}

std::uint64_t power_of_ten(int count) {
    std::uint64_t power = 1;
    for (int step = 0; step < count; ++step) {
        power *= 10;
    }
    return power;
}

// A number as `count` significant digits with the first one's power of ten: d.ddd x 10^exponent.
struct Digits {
    std::uint64_t digits = 0;
    int count = 0;
    int exponent = 0;
};

// The power of ten of x > 0 (10^e <= x < 10^(e + 1)), from an estimate at most one off.
int decimal_exponent(long double x, int estimate) {
    const long double mantissa = scaled(x, -estimate);
    if (mantissa < 1) {
        return estimate - 1;
    }
    return mantissa >= 10 ? estimate + 1 : estimate;
}

// The digits of x > 0 rounded to `count` of them.
Digits rounded_digits(long double x, int count, int exponent) {
    const long double y = scaled(x, count - 1 - exponent);
    auto digits = static_cast<std::uint64_t>(y + 0.5L);
    // Halfway, as printf rounds: to the even one (such a y is exact: the number has few digits).
    if (static_cast<long double>(digits) - y == 0.5L && digits % 2 != 0) {
        --digits;
    }
    if (digits >= power_of_ten(count)) {
        digits /= 10;
        ++exponent;
    }
    return {digits, count, exponent};
}

// The digits as printf's %g writes them at the precision `precision`: trailing zeros left out,
// fixed where the power of ten lies from -4 to below the precision, else with an exponent of at
// least two digits.
std::string g_text(Digits number, int precision, bool negative) {
    while (number.count > 1 && number.digits % 10 == 0) {
        number.digits /= 10;
        --number.count;
    }
    char digits[24];
    const auto count = static_cast<std::size_t>(
        std::to_chars(digits, digits + sizeof digits, number.digits).ptr - digits);
    // At most a sign, 17 digits, a point, and "e-" and three digits; or "-0.000" and 17 digits.
    char text[32];
    char* out = text;
    if (negative) {
        *out++ = '-';
    }
    const auto put = [&out](const char* from, std::size_t length) {
        out = std::copy_n(from, length, out);
    };
    const int exponent = number.exponent;
    if (exponent < -4 || exponent >= precision) {
        put(digits, 1);
        if (count > 1) {
            *out++ = '.';
            put(digits + 1, count - 1);
        }
        const int size = exponent < 0 ? -exponent : exponent;
        put(exponent < 0 ? "e-" : "e+", 2);
        if (size < 10) {
            *out++ = '0';
        }
        out = std::to_chars(out, text + sizeof text, size).ptr;
    } else if (exponent < 0) {
        put("0.", 2);
        out = std::fill_n(out, -exponent - 1, '0');
        put(digits, count);
    } else {
        const auto whole = static_cast<std::size_t>(exponent + 1);
        if (count <= whole) {
            put(digits, count);
            out = std::fill_n(out, whole - count, '0');
        } else {
            put(digits, whole);
            *out++ = '.';
            put(digits + whole, count - whole);
        }
    }
    return std::string(text, static_cast<std::size_t>(out - text));
}

// Whether the digits read back as value: scaled back, they come nearest to it. Where they come
// so near the midpoint between it and a neighbour that the roundings of the scaling could have
// moved them across, strtod reads their text (made only there: elsewhere the digits alone tell).
template <typename Float, typename Bits>
bool reads_back(const Digits& digits, Float value) {
    const long double z =
        scaled(static_cast<long double>(digits.digits), digits.exponent - (digits.count - 1));
    const Bits bits = std::bit_cast<Bits>(value);
    const Bits back = std::bit_cast<Bits>(static_cast<Float>(z));
    if (back != bits && back != bits + 1 && back + 1 != bits) {
        return false;
    }
    const long double here = value;
    const long double up = std::bit_cast<Float>(static_cast<Bits>(bits + 1));
    const long double down = bits == 0 ? 0 : std::bit_cast<Float>(static_cast<Bits>(bits - 1));
    const long double margin = CLOSE * z;
    const auto apart = [](long double a, long double b) { return a < b ? b - a : a - b; };
    const bool near_midpoint =
        apart(z, (here + down) / 2) < margin || apart(z, (here + up) / 2) < margin;
    if (!near_midpoint) {
        return back == bits;
    }
    const std::string text = g_text(digits, digits.count, false);
    const Float read = std::is_same_v<Float, float>
                           ? static_cast<Float>(std::strtof(text.c_str(), nullptr))
                           : static_cast<Float>(std::strtod(text.c_str(), nullptr));
    return read == value;
}

// The text of a positive, finite, non-zero number: the fewest digits from `fewest` to `most` that
// read back as it, written as %g would. At the most digits, where the rounding of the scaled
// number may be one off, the neighbours are tried too; printf's text where none reads back.
template <typename Float, typename Bits>
std::string positive_text(Float value, int fewest, int most, int mantissa_bits, int bias,
                          bool negative) {
    const Bits bits = std::bit_cast<Bits>(value);
    const auto field = static_cast<int>(bits >> mantissa_bits);
    const Bits mantissa = bits & ((Bits{1} << mantissa_bits) - 1);
    const int binary = field != 0 ? field - bias
                                  : static_cast<int>(sizeof(Bits) * 8) - 1 -
                                        std::countl_zero(mantissa) - bias - mantissa_bits + 1;
    const long double x = value;
    const int exponent = decimal_exponent(x, static_cast<int>(binary * LOG10_2 - (binary < 0)));
    for (int count = fewest; count <= most; ++count) {
        const Digits rounded = rounded_digits(x, count, exponent);
        for (const int off : {0, 1, -1}) {
            Digits digits = rounded;
            digits.digits += static_cast<std::uint64_t>(off);
            if (digits.digits < power_of_ten(count - 1) || digits.digits >= power_of_ten(count)) {
                continue;
            }
            if (reads_back<Float, Bits>(digits, value)) {
                return g_text(digits, count, negative);
            }
            if (count < most) {
                break;
            }
        }
    }
    // Room for what %g could write at any precision, as the compiler counts it.
    char text[320];
    std::snprintf(text, sizeof text, "%.*g", most, static_cast<double>(value));
    return (negative ? "-" : "") + std::string(text);
}

// Zero, infinity and NaN as printf writes them; every other number by positive_text.
template <typename Float, typename Bits>
std::string any_text(Float value, int fewest, int most, int mantissa_bits, int bias) {
    const bool negative = (std::bit_cast<Bits>(value) >> (sizeof(Bits) * 8 - 1)) != 0;
    const Float size = negative ? -value : value;
    if (value != value) {
        return negative ? "-nan" : "nan";
    }
    if (size == 0) {
        return negative ? "-0" : "0";
    }
    if (size - size != 0) {
        return negative ? "-inf" : "inf";
    }
    return positive_text<Float, Bits>(size, fewest, most, mantissa_bits, bias, negative);
}

} // namespace

std::string float_text(float value) {
    return any_text<float, std::uint32_t>(value, 6, 9, 23, 127);
}

std::string double_text(double value) {
    return any_text<double, std::uint64_t>(value, 15, 17, 52, 1023);
}
