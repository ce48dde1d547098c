// Random key scripts: the generator, the text form and the delta-debugging shrinker.
//
// The generator draws user steps with fixed weights: typed characters (often in bursts that
// cross rows and pages), the four cursor keys, PgUp, PgDn, Ctrl-PgDn, Alt-C, Alt-B, Alt-N with
// a valid code, Alt-G, Alt-F, Alt-P and Alt-W with their answers, Alt-U, Alt-R, Alt-I, and keys
// that the editor ignores. Shrinking is the classic ddmin over actions.
#include "tests/reliability/key_script.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/reliability/edit_model.h"
#include "tests/support/test_run.h"

namespace {

// A key without a character: its name in key texts and the name tmux types it by.
struct ScanName {
    std::uint8_t scan;
    const char* name;
    const char* tmux_name;
};

constexpr std::array SCAN_NAMES = {
    ScanName{SCAN_UP, "Up", "Up"},
    ScanName{SCAN_DOWN, "Down", "Down"},
    ScanName{SCAN_LEFT, "Left", "Left"},
    ScanName{SCAN_RIGHT, "Right", "Right"},
    ScanName{SCAN_PGUP, "PgUp", "PPage"},
    ScanName{SCAN_PGDN, "PgDn", "NPage"},
    ScanName{SCAN_CTRL_PGDN, "Ctrl-PgDn", "C-NPage"},
    ScanName{SCAN_END, "End", "End"},
    ScanName{SCAN_ALT_C, "Alt-C", "M-c"},
    ScanName{SCAN_ALT_B, "Alt-B", "M-b"},
    ScanName{SCAN_ALT_N, "Alt-N", "M-n"},
    ScanName{SCAN_ALT_G, "Alt-G", "M-g"},
    ScanName{SCAN_ALT_F, "Alt-F", "M-f"},
    ScanName{SCAN_ALT_P, "Alt-P", "M-p"},
    ScanName{SCAN_ALT_U, "Alt-U", "M-u"},
    ScanName{SCAN_ALT_R, "Alt-R", "M-r"},
    ScanName{SCAN_ALT_I, "Alt-I", "M-i"},
    ScanName{SCAN_ALT_W, "Alt-W", "M-w"},
    ScanName{SCAN_HOME, "Home", "Home"},
    ScanName{SCAN_F1, "F1", "F1"},
    ScanName{SCAN_INS, "Ins", "IC"},
    ScanName{SCAN_DEL, "Del", "DC"},
    ScanName{SCAN_ALT_X, "Alt-X", "M-x"},
};

// The row of the table for a scan code, nullptr when it has none.
const ScanName* scan_name(std::uint8_t scan) {
    for (const ScanName& row : SCAN_NAMES) {
        if (row.scan == scan) {
            return &row;
        }
    }
    return nullptr;
}

// Keys the editor has no test for: they must change nothing.
constexpr std::array<std::uint8_t, 5> IGNORED_SCANS = {SCAN_HOME, SCAN_F1, SCAN_INS, SCAN_DEL,
                                                       SCAN_ALT_X};

// Character codes a terminal types without ambiguity: everything but 0, Esc and DEL, which
// some terminals send for Backspace.
bool is_terminal_character(int code) {
    return code != 0 && code != 27 && code != 127;
}

std::uint8_t random_character(std::mt19937_64& random, KeyRange range) {
    std::uniform_int_distribution<int> percent(0, 99);
    int roll = percent(random);
    if (roll < 75) {
        return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(32, 126)(random));
    }
    if (range == KeyRange::TERMINAL && roll < 88) {
        return TERMINAL_HIGH_CHARACTERS[std::uniform_int_distribution<std::size_t>(
                                            0, TERMINAL_HIGH_CHARACTERS.size() - 1)(random)]
            .code;
    }
    int code = 0;
    while (code == 0 || (range == KeyRange::TERMINAL && !is_terminal_character(code))) {
        code =
            std::uniform_int_distribution<int>(1, range == KeyRange::TERMINAL ? 31 : 255)(random);
    }
    return static_cast<std::uint8_t>(code);
}

// Alt-N and the digits of a code from 0 to 255, sometimes with leading zeros or a blank.
KeyAction random_code_entry(std::mt19937_64& random) {
    std::uniform_int_distribution<int> percent(0, 99);
    int roll = percent(random);
    int value = roll < 15   ? 0
                : roll < 30 ? 255
                            : std::uniform_int_distribution<int>(0, 255)(random);
    std::string digits = std::to_string(value);
    int shape = percent(random);
    if (shape < 20) {
        digits = std::string(static_cast<std::size_t>(percent(random) % 3 + 1), '0') + digits;
    } else if (shape < 30 && digits.size() == 2) {
        digits.insert(1, " ");
    }
    KeyAction action = {scan_key(SCAN_ALT_N)};
    for (char digit : digits) {
        action.push_back(character_key(static_cast<std::uint8_t>(digit)));
    }
    action.push_back(character_key('\r'));
    return action;
}

// The keys of a question's answer, then Enter; sometimes a character typed and taken back, and
// in scripts that may hold a lone Esc sometimes Esc instead of Enter.
KeyAction answered(std::uint8_t question, const std::string& answer, std::mt19937_64& random,
                   KeyRange range) {
    std::uniform_int_distribution<int> percent(0, 99);
    KeyAction action = {scan_key(question)};
    for (char c : answer) {
        action.push_back(character_key(static_cast<std::uint8_t>(c)));
    }
    if (percent(random) < 10) {
        action.push_back(character_key('7'));
        action.push_back(character_key(CODE_BACKSPACE));
    }
    const bool cancel = range == KeyRange::ALL && percent(random) < 10;
    action.push_back(character_key(cancel ? CODE_ESC : CODE_ENTER));
    return action;
}

// Alt-G and an offset: mostly on the first pages, in decimal or hex, from the start or from the
// cursor; sometimes one that is no offset or lies before the start.
KeyAction random_go_to(std::mt19937_64& random, KeyRange range) {
    std::uniform_int_distribution<int> percent(0, 99);
    const int offset = std::uniform_int_distribution<int>(0, 12000)(random);
    const int shape = percent(random);
    char text[32];
    if (shape < 35) {
        std::snprintf(text, sizeof text, "%d", offset);
    } else if (shape < 55) {
        std::snprintf(text, sizeof text, "0x%X", offset);
    } else if (shape < 85) {
        std::snprintf(text, sizeof text, "%c%d", percent(random) < 50 ? '+' : '-', offset % 2500);
    } else if (shape < 92) {
        std::snprintf(text, sizeof text, "%dz", offset);
    } else {
        std::snprintf(text, sizeof text, "-%d", offset + 20000);
    }
    return answered(SCAN_ALT_G, text, random, range);
}

// Alt-F or Alt-P and what to find: bytes that files of the scripts often hold, some with any
// bytes between, a printable character, the last bytes again (an empty answer) or a hex answer
// that names no bytes.
KeyAction random_find(std::mt19937_64& random, KeyRange range) {
    constexpr std::array<const char*, 10> ANSWERS = {"#00", "#FF",     "#00 00",    "0",   "",
                                                     "#0",  "#00??FF", "#?? FF ??", "#??", "#0 0"};
    const std::uint8_t key =
        std::uniform_int_distribution<int>(0, 2)(random) == 0 ? SCAN_ALT_P : SCAN_ALT_F;
    const auto pick = std::uniform_int_distribution<std::size_t>(0, ANSWERS.size())(random);
    if (pick == ANSWERS.size()) {
        const auto c = static_cast<char>(std::uniform_int_distribution<int>(33, 126)(random));
        return answered(key, std::string(1, c), random, range);
    }
    return answered(key, ANSWERS[pick], random, range);
}

// Alt-W and a value: a type and a number from the model's answers (some of which write nothing),
// or hex bytes, some with blanks between them and a few not whole.
KeyAction random_value_write(std::mt19937_64& random, KeyRange range) {
    std::uniform_int_distribution<int> percent(0, 99);
    if (percent(random) < 55) {
        const auto pick =
            std::uniform_int_distribution<std::size_t>(0, MODEL_VALUE_ANSWERS.size() - 1)(random);
        return answered(SCAN_ALT_W, MODEL_VALUE_ANSWERS[pick].answer, random, range);
    }
    constexpr std::string_view HEX_DIGITS = "0123456789abcdefABCDEF";
    std::uniform_int_distribution<std::size_t> digit(0, HEX_DIGITS.size() - 1);
    const int bytes = std::uniform_int_distribution<int>(1, 10)(random);
    std::string text = "#";
    for (int index = 0; index < bytes; ++index) {
        if (index > 0 && percent(random) < 30) {
            text += ' ';
        }
        text += HEX_DIGITS[digit(random)];
        text += HEX_DIGITS[digit(random)];
    }
    if (percent(random) < 10) {
        text += HEX_DIGITS[digit(random)];
    }
    return answered(SCAN_ALT_W, text, random, range);
}

} // namespace

// Code page 437 positions of a few letters and signs, as the PC character set defines them.
const std::array<TypedCharacter, 8> TERMINAL_HIGH_CHARACTERS = {{
    {130, "\u00e9"}, // e acute
    {129, "\u00fc"}, // u diaeresis
    {156, "\u00a3"}, // pound sign
    {176, "\u2591"}, // light shade
    {225, "\u00df"}, // sharp s
    {164, "\u00f1"}, // n tilde
    {224, "\u03b1"}, // alpha
    {253, "\u00b2"}, // superscript two
}};

// Step kinds and their weights: characters, Up, Down, Left, Right, PgUp, PgDn, Ctrl-PgDn,
// Alt-C, Alt-B, Alt-N, an ignored key, and in-process only Alt-G, a find, Alt-U, Alt-R, Alt-W and
// Alt-I, whose line at exactly 25 rows would cover the terminal's last row.
std::vector<KeyAction> random_script(std::uint64_t seed, int count, KeyRange range) {
    std::mt19937_64 random(seed);
    const double questions = range == KeyRange::ALL ? 4 : 0;
    const double undoing = range == KeyRange::ALL ? 1 : 0;
    std::discrete_distribution<int> step({80, 18, 18, 18, 18, 7, 9, 4, 1, 1, 10, 5, questions,
                                          questions, 5 * undoing, 2 * undoing, questions,
                                          questions / 2});
    constexpr std::array<std::uint8_t, 10> STEP_SCANS = {
        SCAN_UP,   SCAN_DOWN,      SCAN_LEFT,  SCAN_RIGHT, SCAN_PGUP,
        SCAN_PGDN, SCAN_CTRL_PGDN, SCAN_ALT_C, SCAN_ALT_B, SCAN_ALT_N};
    std::vector<KeyAction> actions;
    while (static_cast<int>(actions.size()) < count) {
        int kind = step(random);
        if (kind == 0) {
            bool burst = std::uniform_int_distribution<int>(0, 9)(random) < 3;
            int length = burst ? std::uniform_int_distribution<int>(10, 120)(random) : 1;
            for (int index = 0; index < length; ++index) {
                actions.push_back({character_key(random_character(random, range))});
            }
        } else if (kind == 10) {
            actions.push_back(random_code_entry(random));
        } else if (kind == 12) {
            actions.push_back(random_go_to(random, range));
        } else if (kind == 13) {
            actions.push_back(random_find(random, range));
        } else if (kind == 14 || kind == 15) {
            actions.push_back({scan_key(kind == 14 ? SCAN_ALT_U : SCAN_ALT_R)});
        } else if (kind == 16) {
            actions.push_back(random_value_write(random, range));
        } else if (kind == 17) {
            actions.push_back({scan_key(SCAN_ALT_I)});
        } else if (kind == 11) {
            actions.push_back({scan_key(IGNORED_SCANS[std::uniform_int_distribution<std::size_t>(
                0, IGNORED_SCANS.size() - 1)(random)])});
        } else {
            actions.push_back({scan_key(STEP_SCANS[static_cast<std::size_t>(kind - 1)])});
        }
    }
    return actions;
}

std::vector<KeyString> typed_keys(std::size_t length, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<KeyString> keys;
    for (std::size_t index = 0; index < length; ++index) {
        keys.push_back(character_key(static_cast<std::uint8_t>(33 + random() % 94)));
    }
    return keys;
}

std::vector<KeyString> keys_to_cell(std::int64_t position) {
    int index = static_cast<int>((position - 1) % 2000);
    std::vector<KeyString> keys(static_cast<std::size_t>(index / 80), scan_key(SCAN_DOWN));
    keys.insert(keys.end(), static_cast<std::size_t>(index % 80), scan_key(SCAN_RIGHT));
    return keys;
}

std::vector<KeyString> script_keys(const std::vector<KeyAction>& actions) {
    std::vector<KeyString> keys;
    for (const KeyAction& action : actions) {
        keys.insert(keys.end(), action.begin(), action.end());
    }
    return keys;
}

const char* tmux_key_name(std::uint8_t scan) {
    const ScanName* named = scan_name(scan);
    return named == nullptr ? nullptr : named->tmux_name;
}

std::string describe_keys(const std::vector<KeyString>& keys) {
    std::string text;
    for (const KeyString& key : keys) {
        if (!text.empty()) {
            text += ' ';
        }
        char buffer[16];
        if (key.kind == KeyKind::CHARACTER) {
            bool plain = key.code > 32 && key.code < 127 && key.code != '\'';
            std::snprintf(buffer, sizeof buffer, plain ? "'%c'" : "\\x%02x", key.code);
            text += buffer;
            continue;
        }
        const ScanName* named = scan_name(key.code);
        if (key.kind == KeyKind::SCAN && named != nullptr) {
            text += named->name;
        } else {
            std::snprintf(buffer, sizeof buffer, "key(%d,%d)", static_cast<int>(key.kind),
                          key.code);
            text += buffer;
        }
    }
    return text;
}

// Tries ever smaller pieces and complements of the script, keeping any that still fails.
std::vector<KeyAction>
shortest_failing(std::vector<KeyAction> actions,
                 const std::function<bool(const std::vector<KeyAction>&)>& fails, int trial_limit) {
    std::size_t pieces = 2;
    while (actions.size() >= 2 && trial_limit > 0) {
        std::size_t size = actions.size();
        std::size_t piece = (size + pieces - 1) / pieces;
        bool reduced = false;
        for (std::size_t start = 0; start < size && !reduced && trial_limit > 0; start += piece) {
            std::size_t stop = std::min(size, start + piece);
            std::vector<KeyAction> only(actions.begin() + static_cast<std::ptrdiff_t>(start),
                                        actions.begin() + static_cast<std::ptrdiff_t>(stop));
            std::vector<KeyAction> without(actions.begin(),
                                           actions.begin() + static_cast<std::ptrdiff_t>(start));
            without.insert(without.end(), actions.begin() + static_cast<std::ptrdiff_t>(stop),
                           actions.end());
            --trial_limit;
            if (fails(only)) {
                actions = only;
                pieces = 2;
                reduced = true;
            } else if (pieces > 2 && trial_limit-- > 0 && fails(without)) {
                actions = without;
                pieces = std::max<std::size_t>(pieces - 1, 2);
                reduced = true;
            }
        }
        if (!reduced) {
            if (pieces >= size) {
                break;
            }
            pieces = std::min(size, pieces * 2);
        }
    }
    return actions;
}

std::int64_t environment_number(const char* name, std::int64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    return *end == '\0' ? value : fallback;
}

std::string bytes_difference(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return "";
    }
    std::size_t first = 0;
    while (first < actual.size() && first < expected.size() && actual[first] == expected[first]) {
        ++first;
    }
    return "file: " + std::to_string(actual.size()) + " bytes, expected " +
           std::to_string(expected.size()) + " bytes, first difference at position " +
           std::to_string(first + 1) + "\n";
}

std::string file_difference(const std::filesystem::path& file, const std::string& expected) {
    return bytes_difference(read_file(file), expected);
}

std::string random_file_bytes(std::uint64_t seed, std::size_t length) {
    std::mt19937_64 random(seed);
    std::string bytes;
    while (bytes.size() < length) {
        int roll = std::uniform_int_distribution<int>(0, 99)(random);
        std::size_t run = std::uniform_int_distribution<std::size_t>(1, 40)(random);
        char value = roll < 10 ? '\0' : roll < 20 ? '\xff' : roll < 25 ? '0' : '\1';
        for (std::size_t index = 0; index < run && bytes.size() < length; ++index) {
            bytes += value == '\1' ? static_cast<char>(random() % 256) : value;
        }
    }
    return bytes;
}

void PrintTo(const FileSize& size, std::ostream* out) {
    *out << size.length << " bytes";
}
