// Values: the numbers the bytes at the editor's cursor make, and the values Alt-W writes.
//
// A value of 1, 2, 4 or 8 bytes starts at the cursor's byte and runs on through the bytes after
// it: unsigned or signed whole numbers (two's complement) and IEEE 754 floating point numbers of
// 4 and 8 bytes, in little-endian order (the first byte the lowest) or big-endian order (the
// first byte the highest). Texts are plain ASCII: decimal numbers, floats in the fewest digits
// that read back as the same value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct EditState;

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

// What an Alt-W answer asks to write: its bytes in file order, or why it names none.
struct ValueAnswer {
    std::string bytes;
    std::string error; // empty when bytes holds the value
};

// The bytes an answer names: "#" and hex digits, two a byte, blanks only between bytes; or a
// type name (u8 ... i64, f32, f64), "be" right after it for big-endian ("le" for little, the
// default), blanks, and a number: decimal with a sign, "0x" hex, for floats a decimal with a
// point and an exponent. A number the type cannot hold is an error, as is an unknown type,
// anything after the number and an empty answer.
ValueAnswer read_value_answer(std::string_view answer);
