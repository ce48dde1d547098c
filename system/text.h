// Small conversions of single-byte text that every layer makes: letters between cases and hex
// digits. Only the ASCII letters a to z and A to Z change case; every other byte stays as it
// is, whatever the locale.
#pragma once

// A letter a to z raised to upper case; every other byte as it is.
constexpr char upper_case_letter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A letter A to Z lowered to lower case; every other byte as it is.
constexpr char lower_case_letter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of a hex digit (0 to 9, a to f in either case), -1 for any other byte.
constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = lower_case_letter(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}
