// Offsets as the user types them: on the command line after "+", and at Alt-G.
//
// Decimal digits, or hex digits after "0x" or "0X"; at Alt-G also "+N" and "-N", counted from
// the editor's cursor. A number too long for any offset is past the largest offset, not a
// number that wrapped; letters or signs anywhere else make the word not a number.
#include "editor/offset_word.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "system/text.h"

namespace {

// Beyond this a number can only be past the largest offset; accumulating stops there.
constexpr std::int64_t NUMBER_CEILING = std::int64_t{1} << 40;

// The value of decimal digits, or of hex digits after "0x"; nothing when the text is not one.
std::optional<std::int64_t> number_value(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : text) {
        const int digit = hex_digit(c);
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        value = std::min(NUMBER_CEILING, value * base + digit);
    }
    return value;
}

} // namespace

OffsetWord read_offset_word(std::string_view text, std::int64_t cursor_offset, bool relative) {
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {0, OffsetError::EMPTY};
    }
    text = text.substr(begin, text.find_last_not_of(' ') - begin + 1);
    int sign = 0;
    if (relative && (text[0] == '+' || text[0] == '-')) {
        sign = text[0] == '+' ? 1 : -1;
        text.remove_prefix(1);
    }
    const std::optional<std::int64_t> value = number_value(text);
    if (!value) {
        return {0, OffsetError::NOT_A_NUMBER};
    }
    const std::int64_t offset = sign == 0 ? *value : cursor_offset + sign * *value;
    if (offset < 0) {
        return {0, OffsetError::BEFORE_START};
    }
    if (offset > LARGEST_OFFSET) {
        return {0, OffsetError::PAST_LARGEST};
    }
    return {offset, OffsetError::NONE};
}

std::string offset_error_text(OffsetError error) {
    switch (error) {
    case OffsetError::NOT_A_NUMBER:
        return "not an offset: decimal, 0x hex, +N or -N";
    case OffsetError::BEFORE_START:
        return "before offset 0";
    case OffsetError::PAST_LARGEST:
        return "past the largest offset";
    default:
        return "";
    }
}
