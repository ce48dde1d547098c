// Values as text.
//
// A value's bytes are gathered into one 64-bit word in the order asked for; a signed value is
// that word sign-extended from its size, a float the word's bits as an IEEE 754 number, written
// by float_text.h.
#include "console/value_text.h"

#include "console/float_text.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The first `size` bytes as one word, the first byte the lowest (LITTLE) or the highest (BIG).
std::uint64_t gathered_word(std::string_view bytes, int size, ByteOrder order) {
    std::uint64_t word = 0;
    for (int index = 0; index < size; ++index) {
        const int from = order == ByteOrder::LITTLE ? size - 1 - index : index;
        word = word << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(from)]);
    }
    return word;
}

// The word read as a signed number of `size` bytes.
std::int64_t sign_extended(std::uint64_t word, int size) {
    const int unused = 64 - 8 * size;
    return static_cast<std::int64_t>(word << unused) >> unused;
}

template <typename Number>
std::string decimal_text(Number number) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

} // namespace

std::string value_text(const ValueType& type, ByteOrder order, std::string_view bytes) {
    if (bytes.size() < static_cast<std::size_t>(type.size)) {
        return std::string(PAST_END_TEXT);
    }
    const std::uint64_t word = gathered_word(bytes, type.size, order);
    if (type.kind == ValueKind::UNSIGNED) {
        return decimal_text(word);
    }
    if (type.kind == ValueKind::SIGNED) {
        return decimal_text(sign_extended(word, type.size));
    }
    if (type.size == 4) {
        return float_text(std::bit_cast<float>(static_cast<std::uint32_t>(word)));
    }
    return double_text(std::bit_cast<double>(word));
}

std::string binary_text(std::uint8_t byte) {
    std::string text;
    for (int bit = 7; bit >= 0; --bit) {
        text += (byte >> bit & 1) != 0 ? '1' : '0';
    }
    return text;
}

const ValueType* value_type_named(std::string_view name) {
    for (const ValueType& type : VALUE_TYPES) {
        if (type.name == name) {
            return &type;
        }
    }
    return nullptr;
}
