// Values as text: the numbers that bytes make in either byte order.
//
// A value of 1, 2, 4 or 8 bytes starts at the first byte and runs on through the bytes after it:
// unsigned or signed whole numbers (two's complement) and IEEE 754 floating point numbers of 4
// and 8 bytes, in little-endian order (the first byte the lowest) or big-endian order (the first
// byte the highest). Texts are plain ASCII: decimal numbers, floats in digits that read back as
// the same value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class ByteOrder { LITTLE, BIG };
enum class ValueKind { UNSIGNED, SIGNED, FLOAT };

struct ValueType {
    std::string_view name;
    int size; // bytes
    ValueKind kind;
};

constexpr ValueType VALUE_TYPES[] = {
    {"u8", 1, ValueKind::UNSIGNED},  {"i8", 1, ValueKind::SIGNED},
    {"u16", 2, ValueKind::UNSIGNED}, {"i16", 2, ValueKind::SIGNED},
    {"u32", 4, ValueKind::UNSIGNED}, {"i32", 4, ValueKind::SIGNED},
    {"u64", 8, ValueKind::UNSIGNED}, {"i64", 8, ValueKind::SIGNED},
    {"f32", 4, ValueKind::FLOAT},    {"f64", 8, ValueKind::FLOAT},
};

// What a value says when the file ends before its last byte.
constexpr std::string_view PAST_END_TEXT = "past end";

// The value of `type` that the first bytes of `bytes` make in `order`; PAST_END_TEXT when
// `bytes` holds fewer than the type's size (the file ends before).
std::string value_text(const ValueType& type, ByteOrder order, std::string_view bytes);

// A byte as eight binary digits, the highest bit first.
std::string binary_text(std::uint8_t byte);

// The type of a name ("u32"), nullptr for none.
const ValueType* value_type_named(std::string_view name);
