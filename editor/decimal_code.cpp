// Decimal code entry: the characters typed after Alt-N become one byte in key_buffer.
//
// Nothing is echoed. Only the last three characters before Enter count; they are read as a
// number by decimal_value (decimal with sign, point and a power of ten after E or D, or a
// whole number after &H or &O in base 16 or 8), rounded half to even to a 16-bit signed
// whole number ("Overflow" outside -32768 to 32767), which must then be a byte value 0 to
// 255 ("Illegal function call" otherwise).
#include "editor/decimal_code.h"

#include <clocale>
#include <cstdlib>

#include <algorithm>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "editor/edit_state.h"
#include "system/failure.h"
#include "system/text.h"

namespace {

constexpr std::size_t CODE_TEXT_KEPT = 3;
constexpr int EXPONENT_LIMIT = 9999;
constexpr double ROUNDING_LIMIT = 65536;

// The whole number spelt by the digits of base at the start of text, 0 when there are none.
double based_value(std::string_view text, int base) {
    double value = 0;
    for (char c : text) {
        const int digit = hex_digit(c);
        if (digit < 0 || digit >= base) {
            break;
        }
        value = value * base + digit;
    }
    return value;
}

// A number after "&": "&H" base 16, "&O" base 8, and "&" alone base 8 from the next character.
double ampersand_value(std::string_view text) {
    if (!text.empty() && (text[0] == 'H' || text[0] == 'h')) {
        return based_value(text.substr(1), 16);
    }
    if (!text.empty() && (text[0] == 'O' || text[0] == 'o')) {
        return based_value(text.substr(1), 8);
    }
    return based_value(text, 8);
}

bool is_ignored_in_decimal(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The parts of a decimal number as read so far.
struct DecimalForm {
    std::string mantissa; // sign, digits and at most one point
    bool has_digit = false;
    bool has_point = false;
    bool in_exponent = false;
    bool exponent_negative = false;
    bool exponent_signed = false;
    bool exponent_has_digit = false;
    int exponent = 0;
};

// Takes one character into the form; false when it does not continue the form.
bool continue_form(DecimalForm& form, char c) {
    const char upper = upper_case_letter(c);
    bool is_digit = upper >= '0' && upper <= '9';
    bool is_sign = upper == '+' || upper == '-';
    if (form.in_exponent) {
        if (is_sign && !form.exponent_signed && !form.exponent_has_digit) {
            form.exponent_signed = true;
            form.exponent_negative = upper == '-';
        } else if (is_digit) {
            form.exponent_has_digit = true;
            form.exponent = std::min(EXPONENT_LIMIT, form.exponent * 10 + (upper - '0'));
        } else {
            return false;
        }
    } else if (is_sign && form.mantissa.empty()) {
        form.mantissa += upper;
    } else if (is_digit) {
        form.mantissa += upper;
        form.has_digit = true;
    } else if (upper == '.' && !form.has_point) {
        form.mantissa += upper;
        form.has_point = true;
    } else if (upper == 'E' || upper == 'D') {
        form.in_exponent = true;
    } else {
        return false;
    }
    return true;
}

// The C locale, whose decimal point is "." whatever the user's locale has.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The value of a complete form, correctly rounded; a power of ten too large for a double gives
// infinity, which the caller's range check turns into "Overflow", and one too small 0 or a
// subnormal number, both rounding to 0. strtod_l in the C locale reads it as std::from_chars
// would, without pulling the maths library (its rounding-mode calls) into the program.
double form_value(const DecimalForm& form) {
    if (!form.has_digit) {
        return 0;
    }
    std::string text = form.mantissa[0] == '+' ? form.mantissa.substr(1) : form.mantissa;
    text += 'e';
    text += form.exponent_negative ? "-" : "";
    text += std::to_string(form.exponent);
    const locale_t locale = c_locale();
    if (locale == static_cast<locale_t>(nullptr)) {
        // No locale object could be made: the point of the locale in use.
        return std::strtod(text.c_str(), nullptr);
    }
    return strtod_l(text.c_str(), nullptr, locale);
}

// Rounds to the nearest whole number, a value halfway between two to the even one. A value
// beyond twice the 16-bit range (or NaN) comes back unchanged, as the caller's range check
// reports it as "Overflow" either way; within it the steps below are exact.
double round_half_even(double value) {
    if (!(value > -ROUNDING_LIMIT && value < ROUNDING_LIMIT)) {
        return value;
    }
    long lower = static_cast<long>(value); // towards zero
    if (static_cast<double>(lower) > value) {
        --lower; // the whole number at or below the value
    }
    const double rest = value - static_cast<double>(lower);
    if (rest > 0.5 || (rest == 0.5 && lower % 2 != 0)) {
        ++lower;
    }
    return static_cast<double>(lower);
}

} // namespace

// Leading blanks, tabs and line feeds are skipped; then either an "&" number or a decimal one,
// read up to the first character that does not continue its form.
double decimal_value(std::string_view text) {
    std::size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) {
        return 0;
    }
    text.remove_prefix(start);
    if (text[0] == '&') {
        return ampersand_value(text.substr(1));
    }
    DecimalForm form;
    for (char c : text) {
        if (!is_ignored_in_decimal(c) && !continue_form(form, c)) {
            break;
        }
    }
    return form_value(form);
}

// Collects keys until Enter, keeping the last three, and leaves their byte in key_buffer; a
// value out of range ends the program with "Overflow" or "Illegal function call".
void read_decimal_code(EditState& state) {
    std::string code_text;
    for (;;) {
        present_unless_key_waiting();
        const char code = wait_key_char()[0];
        if (code == CODE_ENTER) {
            break;
        }
        code_text += code;
        if (code_text.size() > CODE_TEXT_KEPT) {
            code_text.erase(0, code_text.size() - CODE_TEXT_KEPT);
        }
    }
    double whole = round_half_even(decimal_value(code_text));
    if (!(whole >= -32768 && whole <= 32767)) {
        raise_failure(ERR_OVERFLOW);
    }
    if (whole < 0 || whole > 255) {
        raise_failure(ERR_ILLEGAL_FUNCTION_CALL);
    }
    state.key_buffer = std::string(1, static_cast<char>(static_cast<int>(whole)));
}
