// The Alt-W answer read back into the bytes it names.
//
// Whole numbers are read digit by digit into 64 bits with their sign and checked against the
// type's range; floats are checked for their form here and read by strtod (strtof for f32) in
// the C locale the program keeps for numbers.
#include "editor/values.h"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr std::string_view NOT_WRITTEN = "not written: ";

template <typename Number>
std::string decimal_text(Number number) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = static_cast<char>(c | 0x20);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

ValueAnswer refused(std::string_view why) {
    return {"", std::string(NOT_WRITTEN) + std::string(why)};
}

// "#" and hex digits: two a byte, blanks only between whole bytes.
ValueAnswer hex_answer(std::string_view digits) {
    std::string bytes;
    std::size_t at = 0;
    while (at < digits.size()) {
        if (digits[at] == ' ') {
            ++at;
            continue;
        }
        if (hex_digit(digits[at]) < 0) {
            return refused(std::string(1, digits[at]) + " is not a hex digit");
        }
        if (at + 1 == digits.size()) {
            return refused("an odd number of hex digits");
        }
        if (digits[at + 1] == ' ') {
            return refused("a blank inside a byte");
        }
        if (hex_digit(digits[at + 1]) < 0) {
            return refused(std::string(1, digits[at + 1]) + " is not a hex digit");
        }
        bytes += static_cast<char>(hex_digit(digits[at]) * 16 + hex_digit(digits[at + 1]));
        at += 2;
    }
    if (bytes.empty()) {
        return refused("no hex digits after #");
    }
    return {bytes, ""};
}

// A whole number's magnitude and sign: decimal digits or "0x" and hex digits after an optional
// sign. False when the word is no such number; `too_large` when it passes 64 bits.
bool read_whole(std::string_view word, std::uint64_t& magnitude, bool& negative, bool& too_large) {
    negative = !word.empty() && word[0] == '-';
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        word.remove_prefix(1);
    }
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] | 0x20) == 'x') {
        base = 16;
        word.remove_prefix(2);
    }
    if (word.empty()) {
        return false;
    }
    magnitude = 0;
    too_large = false;
    for (char c : word) {
        const int digit = base == 16 ? hex_digit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) {
            return false;
        }
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
            too_large = true;
        }
        magnitude = magnitude * base + static_cast<unsigned>(digit);
    }
    return true;
}

// A decimal with an optional sign, point and exponent, and at least one digit before the
// exponent; whether any of those digits is not 0.
bool is_decimal(std::string_view word, bool& has_nonzero_digit) {
    std::size_t at = word.empty() || (word[0] != '-' && word[0] != '+') ? 0 : 1;
    bool digits = false;
    bool point = false;
    has_nonzero_digit = false;
    for (; at < word.size() && (word[at] | 0x20) != 'e'; ++at) {
        if (word[at] == '.' && !point) {
            point = true;
        } else if (word[at] >= '0' && word[at] <= '9') {
            digits = true;
            has_nonzero_digit = has_nonzero_digit || word[at] != '0';
        } else {
            return false;
        }
    }
    if (!digits) {
        return false;
    }
    if (at == word.size()) {
        return true;
    }
    ++at;
    at += at < word.size() && (word[at] == '-' || word[at] == '+') ? 1 : 0;
    if (at == word.size()) {
        return false;
    }
    for (; at < word.size(); ++at) {
        if (word[at] < '0' || word[at] > '9') {
            return false;
        }
    }
    return true;
}

// The word's bytes, lowest first, of `size` bytes.
std::string word_bytes(std::uint64_t word, int size) {
    std::string bytes;
    for (int index = 0; index < size; ++index) {
        bytes += static_cast<char>(word >> (8 * index) & 0xff);
    }
    return bytes;
}

// What the range of a whole number type is, as told when a number lies outside it.
std::string range_text(const ValueType& type) {
    const int bits = 8 * type.size;
    if (type.kind == ValueKind::UNSIGNED) {
        return "0 to " +
               decimal_text(bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1);
    }
    const std::int64_t largest = static_cast<std::int64_t>((std::uint64_t{1} << (bits - 1)) - 1);
    return decimal_text(-largest - 1) + " to " + decimal_text(largest);
}

// A whole number of the type as its bytes, lowest first; an error outside the type's range.
ValueAnswer whole_answer(const ValueType& type, std::string_view word) {
    std::uint64_t magnitude = 0;
    bool negative = false;
    bool too_large = false;
    if (!read_whole(word, magnitude, negative, too_large)) {
        return refused(std::string(word) + " is not a number for " + std::string(type.name));
    }
    const int bits = 8 * type.size;
    const std::uint64_t positive_limit =
        type.kind == ValueKind::UNSIGNED
            ? (bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1)
            : (std::uint64_t{1} << (bits - 1)) - 1;
    const std::uint64_t negative_limit =
        type.kind == ValueKind::UNSIGNED ? 0 : std::uint64_t{1} << (bits - 1);
    if (too_large || magnitude > (negative ? negative_limit : positive_limit)) {
        return refused(std::string(word) + " is out of range for " + std::string(type.name) + " (" +
                       range_text(type) + ")");
    }
    return {word_bytes(negative ? ~magnitude + 1 : magnitude, type.size), ""};
}

// A float of the type as its bytes, lowest first; an error where it overflows the type, or
// where a number that is not 0 comes out as 0.
ValueAnswer float_answer(const ValueType& type, std::string_view word) {
    bool has_nonzero_digit = false;
    if (!is_decimal(word, has_nonzero_digit)) {
        return refused(std::string(word) + " is not a number for " + std::string(type.name));
    }
    const std::string text(word);
    std::uint64_t bits = 0;
    double magnitude = 0;
    if (type.size == 4) {
        const float value = std::strtof(text.c_str(), nullptr);
        bits = std::bit_cast<std::uint32_t>(value);
        magnitude = static_cast<double>(value);
    } else {
        const double value = std::strtod(text.c_str(), nullptr);
        bits = std::bit_cast<std::uint64_t>(value);
        magnitude = value;
    }
    if (magnitude - magnitude != 0 || (magnitude == 0 && has_nonzero_digit)) {
        return refused(text + " is out of range for " + std::string(type.name));
    }
    return {word_bytes(bits, type.size), ""};
}

// The byte order after a type's name: "be", "le" or none (little-endian).
bool split_order(std::string_view& name, ByteOrder& order) {
    order = ByteOrder::LITTLE;
    if (name.size() > 2 && (name.ends_with("be") || name.ends_with("le"))) {
        order = name.ends_with("be") ? ByteOrder::BIG : ByteOrder::LITTLE;
        name.remove_suffix(2);
    }
    return value_type_named(name) != nullptr;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

ValueAnswer read_value_answer(std::string_view answer) {
    answer = trimmed(answer);
    if (answer.empty()) {
        return refused("give #hex bytes, or a type and a number (u32 1000, i16be -2, f64 1.5)");
    }
    if (answer[0] == '#') {
        return hex_answer(answer.substr(1));
    }
    const std::size_t blank = answer.find(' ');
    std::string lower_name(answer.substr(0, blank));
    for (char& c : lower_name) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
    }
    std::string_view name = lower_name;
    const std::string_view word =
        blank == std::string_view::npos ? std::string_view() : trimmed(answer.substr(blank));
    ByteOrder order = ByteOrder::LITTLE;
    if (!split_order(name, order)) {
        return refused(std::string(answer.substr(0, blank)) +
                       " is no type (u8 to u64, i8 to i64, f32, f64; be after it: big-endian)");
    }
    const ValueType& type = *value_type_named(name);
    if (word.empty()) {
        return refused("no number after " + std::string(answer.substr(0, blank)));
    }
    ValueAnswer value =
        type.kind == ValueKind::FLOAT ? float_answer(type, word) : whole_answer(type, word);
    if (order == ByteOrder::BIG) {
        value.bytes.assign(value.bytes.rbegin(), value.bytes.rend());
    }
    return value;
}
