// Turning the bytes a terminal sends into keys: terminfo strings first, then standard forms.
//
// Bytes collect in `pending`; each step takes the longest key at the front. A step is either
// complete (a length and a key, possibly a dropped key) or incomplete: the front is a proper
// prefix of something longer, and the bytes wait for more input or for the escape delay to
// pass (expire_pending), after which a lone ESC is Esc and a truncated sequence is dropped.
// Modifier numbers in the xterm forms are 1 plus Shift 1, Alt 2, Ctrl 4 (Meta 8 has no PC
// key). Shift gives way to Ctrl and Alt, as on the PC, so Ctrl-Shift is Ctrl and Shift-Alt is
// Alt; Ctrl-Alt has no PC key. Shift with a cursor or page key is that key, as the PC's grey
// keys report it. DEL is Backspace unless the terminfo entry names it as another key.
#include "console/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cwchar>
#include <optional>

#include "console/cp437.h"
#include "system/text.h"

namespace {

constexpr char ESC = '\x1b';
constexpr std::size_t LONGEST_SEQUENCE = 32;  // longer control sequences are garbage
constexpr std::size_t MOUSE_REPORT_BYTES = 6; // ESC [ M and three raw bytes

constexpr KeyString scan(std::uint8_t code) {
    return {KeyKind::SCAN, code};
}
constexpr KeyString character(std::uint8_t code) {
    return {KeyKind::CHARACTER, code};
}
constexpr KeyString DROPPED_KEY{KeyKind::DROPPED, 0};

// One decoding step: a key of `length` bytes, or (incomplete) a prefix waiting for more.
struct Step {
    bool complete = false;
    std::size_t length = 0;
    KeyString key = DROPPED_KEY;
    bool skip_rest = false; // an over-long sequence: its remaining bytes are dropped too
};

constexpr Step INCOMPLETE{};
Step complete(std::size_t length, KeyString key) {
    return {true, length, key};
}
Step dropped(std::size_t length) {
    return {true, length, DROPPED_KEY};
}

// What a truncated front becomes: dropped once the delay has passed, else it waits.
Step truncated(std::string_view bytes, bool expiring) {
    return expiring ? dropped(bytes.size()) : INCOMPLETE;
}

// The scan codes of a key alone and with each modifier; 0 where the PC has no such key.
struct ModifiedKey {
    std::uint8_t plain = 0, shift = 0, alt = 0, ctrl = 0;
};

constexpr ModifiedKey UP_KEY{SCAN_UP, SCAN_UP, 0, 0};
constexpr ModifiedKey DOWN_KEY{SCAN_DOWN, SCAN_DOWN, 0, 0};
constexpr ModifiedKey LEFT_KEY{SCAN_LEFT, SCAN_LEFT, 0, SCAN_CTRL_LEFT};
constexpr ModifiedKey RIGHT_KEY{SCAN_RIGHT, SCAN_RIGHT, 0, SCAN_CTRL_RIGHT};
constexpr ModifiedKey HOME_KEY{SCAN_HOME, SCAN_HOME, 0, SCAN_CTRL_HOME};
constexpr ModifiedKey END_KEY{SCAN_END, SCAN_END, 0, SCAN_CTRL_END};
constexpr ModifiedKey PGUP_KEY{SCAN_PGUP, SCAN_PGUP, 0, SCAN_CTRL_PGUP};
constexpr ModifiedKey PGDN_KEY{SCAN_PGDN, SCAN_PGDN, 0, SCAN_CTRL_PGDN};
constexpr ModifiedKey INS_KEY{SCAN_INS, SCAN_INS, 0, 0};
constexpr ModifiedKey DEL_KEY{SCAN_DEL, SCAN_DEL, 0, 0};

// F1 to F12 (number 1 to 12) with Shift, Alt and Ctrl.
constexpr ModifiedKey function_key(int number) {
    if (number == 11) {
        return {SCAN_F11, SCAN_SHIFT_F11, SCAN_ALT_F11, SCAN_CTRL_F11};
    }
    if (number == 12) {
        return {SCAN_F12, SCAN_SHIFT_F12, SCAN_ALT_F12, SCAN_CTRL_F12};
    }
    const auto offset = static_cast<std::uint8_t>(number - 1);
    return {static_cast<std::uint8_t>(SCAN_F1 + offset),
            static_cast<std::uint8_t>(SCAN_SHIFT_F1 + offset),
            static_cast<std::uint8_t>(SCAN_ALT_F1 + offset),
            static_cast<std::uint8_t>(SCAN_CTRL_F1 + offset)};
}

// A function key as a terminfo entry names it: F1 to F12, then with Shift, Ctrl, Ctrl-Shift,
// Alt and Shift-Alt (kf13 is Shift-F1, kf61 Shift-Alt-F1). Shift gives way to Ctrl and Alt, as
// on the PC.
constexpr KeyString terminfo_function_key(int number) {
    const ModifiedKey key = function_key((number - 1) % 12 + 1);
    const int modifiers = (number - 1) / 12;
    return scan(modifiers == 0   ? key.plain
                : modifiers == 1 ? key.shift
                : modifiers <= 3 ? key.ctrl
                                 : key.alt);
}

// CSI n ~ by its number n; an empty entry is no key.
constexpr std::array<ModifiedKey, 25> TILDE_KEYS = {
    ModifiedKey{},   HOME_KEY,         INS_KEY,         DEL_KEY,          END_KEY,
    PGUP_KEY,        PGDN_KEY,         HOME_KEY,        END_KEY,          ModifiedKey{},
    ModifiedKey{},   function_key(1),  function_key(2), function_key(3),  function_key(4),
    function_key(5), ModifiedKey{},    function_key(6), function_key(7),  function_key(8),
    function_key(9), function_key(10), ModifiedKey{},   function_key(11), function_key(12),
};

// The keys of the final letters of CSI 1;m X and SS3 X.
constexpr std::string_view LETTER_FINALS = "ABCDHFPQRS";
constexpr std::array<ModifiedKey, 10> LETTER_KEYS = {
    UP_KEY,  DOWN_KEY,        RIGHT_KEY,       LEFT_KEY,        HOME_KEY,
    END_KEY, function_key(1), function_key(2), function_key(3), function_key(4),
};

[[gnu::hot]] std::optional<ModifiedKey> letter_key(char final_byte) {
    const auto found = LETTER_FINALS.find(final_byte);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    return LETTER_KEYS[found];
}

constexpr int SHIFT_BIT = 1, ALT_BIT = 2, CTRL_BIT = 4;
constexpr int LARGEST_MODIFIER = 1 + (SHIFT_BIT | ALT_BIT | CTRL_BIT); // beyond it: Meta

// The key for a modifier number (1 plus the bits of Shift, Alt and Ctrl); Shift is dropped
// beside Ctrl or Alt. Dropped where the PC has no such combination.
[[gnu::hot]] KeyString with_modifier(ModifiedKey key, int modifier) {
    if (modifier < 1 || modifier > LARGEST_MODIFIER) {
        return DROPPED_KEY;
    }
    int bits = modifier - 1;
    if ((bits & (ALT_BIT | CTRL_BIT)) != 0) {
        bits &= ~SHIFT_BIT;
    }
    const std::uint8_t code = bits == 0           ? key.plain
                              : bits == SHIFT_BIT ? key.shift
                              : bits == ALT_BIT   ? key.alt
                              : bits == CTRL_BIT  ? key.ctrl
                                                  : 0;
    return code == 0 ? DROPPED_KEY : scan(code);
}

// Alt with a letter (a to z) by the PC's scan codes.
constexpr std::array<std::uint8_t, 26> ALT_LETTERS = {
    SCAN_ALT_A, SCAN_ALT_B, SCAN_ALT_C, SCAN_ALT_D, SCAN_ALT_E, SCAN_ALT_F, SCAN_ALT_G,
    SCAN_ALT_H, SCAN_ALT_I, SCAN_ALT_J, SCAN_ALT_K, SCAN_ALT_L, SCAN_ALT_M, SCAN_ALT_N,
    SCAN_ALT_O, SCAN_ALT_P, SCAN_ALT_Q, SCAN_ALT_R, SCAN_ALT_S, SCAN_ALT_T, SCAN_ALT_U,
    SCAN_ALT_V, SCAN_ALT_W, SCAN_ALT_X, SCAN_ALT_Y, SCAN_ALT_Z};

// The Alt key for ESC followed by a letter (either case), digit, '-' or '='; nothing for
// other bytes.
std::optional<KeyString> alt_key(char byte) {
    const char letter = upper_case_letter(byte);
    if (letter >= 'A' && letter <= 'Z') {
        return scan(ALT_LETTERS[static_cast<std::size_t>(letter - 'A')]);
    }
    constexpr std::string_view ALT_OTHERS = "1234567890-="; // Alt-1 to Alt-equals in order
    const auto found = ALT_OTHERS.find(byte);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    return scan(static_cast<std::uint8_t>(SCAN_ALT_1 + found));
}

// The numbers of a parameter string "n;m"; nothing when it holds anything but digits and ';'.
std::optional<std::array<int, 2>> parameters(std::string_view text) {
    std::array<int, 2> numbers = {-1, -1};
    std::size_t index = 0;
    for (char byte : text) {
        if (byte == ';') {
            if (++index == numbers.size()) {
                return std::nullopt;
            }
        } else if (byte >= '0' && byte <= '9') {
            numbers[index] = std::min(9999, std::max(0, numbers[index]) * 10 + (byte - '0'));
        } else {
            return std::nullopt;
        }
    }
    return numbers;
}

// The key of a complete CSI sequence with its parameter text and final byte.
KeyString csi_key(std::string_view parameter_text, char final_byte) {
    const auto numbers = parameters(parameter_text);
    if (!numbers) {
        return DROPPED_KEY;
    }
    const int first = (*numbers)[0];
    const int modifier = (*numbers)[1] < 0 ? 1 : (*numbers)[1];
    if (final_byte == '~') {
        if (first < 0 || first >= static_cast<int>(TILDE_KEYS.size())) {
            return DROPPED_KEY;
        }
        return with_modifier(TILDE_KEYS[static_cast<std::size_t>(first)], modifier);
    }
    if (final_byte == 'Z') {
        return parameter_text.empty() ? scan(SCAN_SHIFT_TAB) : DROPPED_KEY;
    }
    const auto key = letter_key(final_byte);
    if (!key || (first != -1 && first != 1)) {
        return DROPPED_KEY;
    }
    return with_modifier(*key, modifier);
}

// ESC [ ...: the Linux console's ESC [ [ A..E, the old mouse report, or a CSI sequence.
Step decode_csi(std::string_view bytes, bool expiring) {
    if (bytes.size() < 3) {
        return truncated(bytes, expiring);
    }
    if (bytes[2] == '[') {
        if (bytes.size() < 4) {
            return truncated(bytes, expiring);
        }
        if (bytes[3] >= 'A' && bytes[3] <= 'E') {
            return complete(4, with_modifier(function_key(bytes[3] - 'A' + 1), 1));
        }
        return dropped(bytes[3] >= 0x40 && bytes[3] <= 0x7e ? 4 : 3);
    }
    if (bytes[2] == 'M') {
        return bytes.size() >= MOUSE_REPORT_BYTES ? dropped(MOUSE_REPORT_BYTES)
                                                  : truncated(bytes, expiring);
    }
    std::size_t end = 2;
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3f) {
        ++end;
    }
    const bool has_final = end < bytes.size() && bytes[end] >= 0x40 && bytes[end] <= 0x7e;
    if (end >= LONGEST_SEQUENCE) {
        // Garbage, even when its numbers would name a key: a read that ends inside it cannot
        // wait for the rest, so it goes however the reads cut it.
        Step garbage = dropped(has_final ? end + 1 : end);
        garbage.skip_rest = end == bytes.size();
        return garbage;
    }
    if (end == bytes.size()) {
        return truncated(bytes, expiring);
    }
    if (!has_final) {
        return dropped(end); // broken off by a byte that cannot be part of it
    }
    return complete(end + 1, csi_key(bytes.substr(2, end - 2), bytes[end]));
}

// The key of SS3 (ESC O) with an optional modifier digit and a final byte.
KeyString ss3_key(int modifier, char final_byte) {
    if (const auto key = letter_key(final_byte)) {
        return with_modifier(*key, modifier);
    }
    if (modifier != 1) {
        return DROPPED_KEY;
    }
    // The numeric keypad in application mode types what its keys show.
    constexpr std::string_view KEYPAD_FINALS = "pqrstuvwxyjklmnoMX";
    constexpr std::string_view KEYPAD_CHARACTERS = "0123456789*+,-./\r=";
    const auto found = KEYPAD_FINALS.find(final_byte);
    if (found == std::string_view::npos) {
        return DROPPED_KEY;
    }
    return character(static_cast<std::uint8_t>(KEYPAD_CHARACTERS[found]));
}

// ESC O ...: an SS3 key; alone after the delay, or before a byte that ends no SS3, Alt-O.
Step decode_ss3(std::string_view bytes, bool expiring) {
    std::size_t end = 2;
    int modifier = 0;
    while (end < bytes.size() && end < 4 && bytes[end] >= '0' && bytes[end] <= '9') {
        modifier = modifier * 10 + (bytes[end] - '0');
        ++end;
    }
    if (end == bytes.size()) {
        if (end == 2 && expiring) {
            return complete(2, *alt_key('O'));
        }
        return truncated(bytes, expiring);
    }
    if (bytes[end] < 0x40 || bytes[end] > 0x7e) {
        return end == 2 ? complete(2, *alt_key('O')) : dropped(end);
    }
    return complete(end + 1, ss3_key(end == 2 ? 1 : modifier, bytes[end]));
}

Step next_step(const KeyDecoder& decoder, std::string_view bytes, bool expiring);

// ESC and what follows: a control sequence, an Alt key, or (ESC ESC, ESC DEL ...) nothing.
Step decode_escape(const KeyDecoder& decoder, std::string_view bytes, bool expiring) {
    if (bytes.size() == 1) {
        return expiring ? complete(1, character(CODE_ESC)) : INCOMPLETE;
    }
    const char second = bytes[1];
    if (second == '[') {
        return decode_csi(bytes, expiring);
    }
    if (second == 'O') {
        return decode_ss3(bytes, expiring);
    }
    if (const auto key = alt_key(second)) {
        return complete(2, *key);
    }
    const bool wraps_a_key = second == ESC || static_cast<unsigned char>(second) >= 0x80;
    if (!wraps_a_key || (bytes.size() > 2 && bytes[2] == ESC)) {
        return dropped(2);
    }
    // Alt with Esc, with a cursor key or with a typed non-ASCII character: the whole key goes.
    const Step inner = next_step(decoder, bytes.substr(1), expiring);
    if (!inner.complete) {
        return INCOMPLETE;
    }
    Step whole = dropped(1 + inner.length);
    whole.skip_rest = inner.skip_rest; // an over-long sequence inside is still being dropped
    return whole;
}

// A UTF-8 character as its code page 437 code; invalid bytes and missing glyphs are dropped.
Step decode_utf8(std::string_view bytes, bool expiring) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t more = 0;
    char32_t value = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        more = 1, value = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        more = 2, value = lead & 0x0f;
        low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        more = 3, value = lead & 0x07;
        low = lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return dropped(1);
    }
    for (std::size_t index = 1; index <= more; ++index) {
        if (index == bytes.size()) {
            return truncated(bytes, expiring);
        }
        const auto byte = static_cast<unsigned char>(bytes[index]);
        if (byte < (index == 1 ? low : 0x80) || byte > (index == 1 ? high : 0xbf)) {
            return dropped(index);
        }
        value = (value << 6) | (byte & 0x3f);
    }
    const auto code = cp437_code(value);
    return code ? complete(more + 1, character(*code)) : dropped(more + 1);
}

// A character in the current locale's own encoding, read with the C library, as its code page
// 437 code. Bytes it cannot read go one at a time; a character without a glyph is dropped.
Step decode_in_locale(std::string_view bytes, bool expiring) {
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, bytes.data(), bytes.size(), &state);
    if (length == static_cast<std::size_t>(-2)) {
        return truncated(bytes, expiring);
    }
    if (length == static_cast<std::size_t>(-1) || length == 0) {
        return dropped(1);
    }
    const auto code = cp437_code(static_cast<char32_t>(wide));
    return code ? complete(length, character(*code)) : dropped(length);
}

// The longest terminfo string at the front; incomplete while the front could still grow into
// a longer one; nothing when none applies. The strings are in the order of their bytes, so
// that those that begin with the front's first bytes stand together, the one of just that
// length first: each further byte narrows them down by two binary searches, where holding the
// key against every one of the entry's strings would cost a key a few thousand instructions.
std::optional<Step> match_terminfo(const KeyDecoder& decoder, std::string_view bytes,
                                   bool expiring) {
    auto from = decoder.sequences.begin();
    auto to = decoder.sequences.end();
    const KeySequence* best = nullptr;
    for (std::size_t depth = 0; from != to; ++depth) {
        if (from->bytes.size() == depth) {
            best = &*from; // the entry's first of the equal ones
            while (from != to && from->bytes.size() == depth) {
                ++from;
            }
        }
        if (depth == bytes.size()) {
            if (!expiring && from != to) {
                return INCOMPLETE;
            }
            break;
        }
        // Compared as the strings' order compares them: as unsigned bytes.
        const auto byte = static_cast<unsigned char>(bytes[depth]);
        const auto byte_at = [depth](const KeySequence& sequence) {
            return static_cast<unsigned char>(sequence.bytes[depth]);
        };
        from = std::partition_point(
            from, to, [&](const KeySequence& sequence) { return byte_at(sequence) < byte; });
        to = std::partition_point(
            from, to, [&](const KeySequence& sequence) { return byte_at(sequence) == byte; });
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return complete(best->bytes.size(), best->key);
}

// The key at the front of bytes (never empty).
[[gnu::hot]] Step next_step(const KeyDecoder& decoder, std::string_view bytes, bool expiring) {
    if (const auto step = match_terminfo(decoder, bytes, expiring)) {
        return *step;
    }
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if (byte == static_cast<unsigned char>(ESC)) {
        return decode_escape(decoder, bytes, expiring);
    }
    if (byte == 0) {
        return complete(1, scan(SCAN_CTRL_2));
    }
    if (byte == 0x7f) {
        // The Backspace key of most terminals, also where the entry says it sends Ctrl-H.
        return complete(1, character(CODE_BACKSPACE));
    }
    if (byte < 0x80 || decoder.encoding == TypedEncoding::OWN_CODES) {
        return complete(1, character(byte));
    }
    if (decoder.encoding == TypedEncoding::LOCALE) {
        return decode_in_locale(bytes, expiring);
    }
    return decode_utf8(bytes, expiring);
}

// The bytes that still belong to an over-long control sequence already dropped: its
// parameter bytes and its final byte, however the reads cut it.
std::size_t skip_sequence_rest(KeyDecoder& decoder, std::string_view bytes) {
    std::size_t used = 0;
    while (used < bytes.size() && bytes[used] >= 0x20 && bytes[used] <= 0x3f) {
        ++used;
    }
    if (used < bytes.size()) {
        decoder.skipping = false;
        if (bytes[used] >= 0x40 && bytes[used] <= 0x7e) {
            ++used;
        }
    }
    return used;
}

// Takes every key the pending bytes complete; when expiring, every step completes, and a
// pause ends an over-long sequence being dropped.
[[gnu::hot]] void take_keys(KeyDecoder& decoder, std::vector<KeyString>& keys, bool expiring) {
    const std::string_view bytes = decoder.pending;
    std::size_t used = decoder.skipping ? skip_sequence_rest(decoder, bytes) : 0;
    while (used < bytes.size()) {
        const Step step = next_step(decoder, bytes.substr(used), expiring);
        if (!step.complete) {
            break;
        }
        keys.push_back(step.key);
        used += step.length;
        if (step.skip_rest) {
            decoder.skipping = true;
            used += skip_sequence_rest(decoder, bytes.substr(used));
        }
    }
    decoder.pending.erase(0, used);
    if (expiring) {
        decoder.skipping = false;
    }
}

// clang-format off
constexpr TerminfoKey TERMINFO_KEY_TABLE[] = {
    {"kcuu1", scan(SCAN_UP)},            {"kcud1", scan(SCAN_DOWN)},
    {"kcub1", scan(SCAN_LEFT)},          {"kcuf1", scan(SCAN_RIGHT)},
    {"khome", scan(SCAN_HOME)},          {"kend", scan(SCAN_END)},
    {"kpp", scan(SCAN_PGUP)},            {"knp", scan(SCAN_PGDN)},
    {"kich1", scan(SCAN_INS)},           {"kdch1", scan(SCAN_DEL)},
    {"kcbt", scan(SCAN_SHIFT_TAB)},      {"kbs", character(CODE_BACKSPACE)},
    {"kent", character(CODE_ENTER)},
    // Shift with the grey cursor and page keys: the PC reports the key itself.
    {"kri", scan(SCAN_UP)},               {"kind", scan(SCAN_DOWN)},
    {"kLFT", scan(SCAN_LEFT)},            {"kRIT", scan(SCAN_RIGHT)},
    {"kHOM", scan(SCAN_HOME)},            {"kEND", scan(SCAN_END)},
    {"kPRV", scan(SCAN_PGUP)},            {"kNXT", scan(SCAN_PGDN)},
    {"kIC", scan(SCAN_INS)},              {"kDC", scan(SCAN_DEL)},
    {"kf1", terminfo_function_key(1)},    {"kf2", terminfo_function_key(2)},
    {"kf3", terminfo_function_key(3)},    {"kf4", terminfo_function_key(4)},
    {"kf5", terminfo_function_key(5)},    {"kf6", terminfo_function_key(6)},
    {"kf7", terminfo_function_key(7)},    {"kf8", terminfo_function_key(8)},
    {"kf9", terminfo_function_key(9)},    {"kf10", terminfo_function_key(10)},
    {"kf11", terminfo_function_key(11)},  {"kf12", terminfo_function_key(12)},
    {"kf13", terminfo_function_key(13)},  {"kf14", terminfo_function_key(14)},
    {"kf15", terminfo_function_key(15)},  {"kf16", terminfo_function_key(16)},
    {"kf17", terminfo_function_key(17)},  {"kf18", terminfo_function_key(18)},
    {"kf19", terminfo_function_key(19)},  {"kf20", terminfo_function_key(20)},
    {"kf21", terminfo_function_key(21)},  {"kf22", terminfo_function_key(22)},
    {"kf23", terminfo_function_key(23)},  {"kf24", terminfo_function_key(24)},
    {"kf25", terminfo_function_key(25)},  {"kf26", terminfo_function_key(26)},
    {"kf27", terminfo_function_key(27)},  {"kf28", terminfo_function_key(28)},
    {"kf29", terminfo_function_key(29)},  {"kf30", terminfo_function_key(30)},
    {"kf31", terminfo_function_key(31)},  {"kf32", terminfo_function_key(32)},
    {"kf33", terminfo_function_key(33)},  {"kf34", terminfo_function_key(34)},
    {"kf35", terminfo_function_key(35)},  {"kf36", terminfo_function_key(36)},
    {"kf49", terminfo_function_key(49)},  {"kf50", terminfo_function_key(50)},
    {"kf51", terminfo_function_key(51)},  {"kf52", terminfo_function_key(52)},
    {"kf53", terminfo_function_key(53)},  {"kf54", terminfo_function_key(54)},
    {"kf55", terminfo_function_key(55)},  {"kf56", terminfo_function_key(56)},
    {"kf57", terminfo_function_key(57)},  {"kf58", terminfo_function_key(58)},
    {"kf59", terminfo_function_key(59)},  {"kf60", terminfo_function_key(60)},
    // Ctrl-Shift with F1 to F12, Shift-Alt with F1 to F3: Shift gives way, as on the PC.
    {"kf37", terminfo_function_key(37)},  {"kf38", terminfo_function_key(38)},
    {"kf39", terminfo_function_key(39)},  {"kf40", terminfo_function_key(40)},
    {"kf41", terminfo_function_key(41)},  {"kf42", terminfo_function_key(42)},
    {"kf43", terminfo_function_key(43)},  {"kf44", terminfo_function_key(44)},
    {"kf45", terminfo_function_key(45)},  {"kf46", terminfo_function_key(46)},
    {"kf47", terminfo_function_key(47)},  {"kf48", terminfo_function_key(48)},
    {"kf61", terminfo_function_key(61)},  {"kf62", terminfo_function_key(62)},
    {"kf63", terminfo_function_key(63)},
    // Extended capabilities: Ctrl (modifier 5) and Ctrl-Shift (6) with the cursor and page keys.
    {"kLFT5", scan(SCAN_CTRL_LEFT)},   {"kRIT5", scan(SCAN_CTRL_RIGHT)},
    {"kHOM5", scan(SCAN_CTRL_HOME)},   {"kEND5", scan(SCAN_CTRL_END)},
    {"kPRV5", scan(SCAN_CTRL_PGUP)},   {"kNXT5", scan(SCAN_CTRL_PGDN)},
    {"kLFT6", scan(SCAN_CTRL_LEFT)},   {"kRIT6", scan(SCAN_CTRL_RIGHT)},
    {"kHOM6", scan(SCAN_CTRL_HOME)},   {"kEND6", scan(SCAN_CTRL_END)},
    {"kPRV6", scan(SCAN_CTRL_PGUP)},   {"kNXT6", scan(SCAN_CTRL_PGDN)},
};
// clang-format on

} // namespace

const std::span<const TerminfoKey> TERMINFO_KEYS = TERMINFO_KEY_TABLE;

// glibc names ASCII, the character set of the C and POSIX locales, ANSI_X3.4-1968.
TypedEncoding typed_encoding(std::string_view codeset) {
    if (codeset == "UTF-8") {
        return TypedEncoding::UTF8;
    }
    if (codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII") {
        return TypedEncoding::OWN_CODES;
    }
    return TypedEncoding::LOCALE;
}

KeyDecoder make_key_decoder(std::vector<KeySequence> sequences, TypedEncoding encoding) {
    KeyDecoder decoder;
    // A key string that is empty or a single printable character would swallow typing.
    std::erase_if(sequences, [](const KeySequence& sequence) {
        return sequence.bytes.empty() || (sequence.bytes.size() == 1 && sequence.bytes[0] >= 0x20 &&
                                          sequence.bytes[0] < 0x7f);
    });
    // In the order of their bytes, the entry's order among equal ones: a sort of their places,
    // which needs no buffer of its own as a stable sort would.
    std::vector<std::size_t> order(sequences.size());
    for (std::size_t place = 0; place < order.size(); ++place) {
        order[place] = place;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t one, std::size_t other) {
        const int compared = sequences[one].bytes.compare(sequences[other].bytes);
        return compared != 0 ? compared < 0 : one < other;
    });
    decoder.sequences.reserve(sequences.size());
    for (const std::size_t place : order) {
        decoder.sequences.push_back(std::move(sequences[place]));
    }
    decoder.encoding = encoding;
    return decoder;
}

[[gnu::hot]] void decode_keys(KeyDecoder& decoder, std::string_view bytes,
                              std::vector<KeyString>& keys) {
    decoder.pending.append(bytes);
    take_keys(decoder, keys, false);
}

[[gnu::hot]] bool has_pending(const KeyDecoder& decoder) {
    return !decoder.pending.empty();
}

void expire_pending(KeyDecoder& decoder, std::vector<KeyString>& keys) {
    take_keys(decoder, keys, true);
}
