// The keyboard: each key press as one KeyString, decoded once by the terminal layer and handed
// on in that form to every reader.
//
// A KeyString is what the PC keyboard reports for one key: a character code (a one-byte key),
// or the scan code of a recognised key without a character (two bytes, 0 and the scan code,
// where the key is kept as bytes). A key without a PC counterpart and the break key are empty
// KeyStrings. No read here sends the screen to the terminal: whoever waits for a key shows the
// screen first (present_unless_key_waiting), so that it is plain where a frame goes out.
#pragma once

#include <cstdint>
#include <string>

enum class KeyKind {
    CHARACTER,    // a key that carries a character code
    SCAN,         // a recognised key without a character: its scan code
    BREAK,        // the break key (no terminal sends one; kept for completeness)
    DROPPED,      // a key without a PC counterpart, an unknown or truncated sequence
    END_OF_INPUT, // standard input is not a terminal and is used up
};

struct KeyString {
    KeyKind kind = KeyKind::DROPPED;
    std::uint8_t code = 0; // the character code or the scan code
    [[gnu::hot]] bool operator==(const KeyString&) const = default;
};

constexpr KeyString character_key(std::uint8_t code) {
    return {KeyKind::CHARACTER, code};
}
constexpr KeyString scan_key(std::uint8_t scan) {
    return {KeyKind::SCAN, scan};
}

// Whether a KeyString is empty: no key the PC reports (a dropped key, the break key, the end
// of input).
constexpr bool is_empty(KeyString key) {
    return key.kind != KeyKind::CHARACTER && key.kind != KeyKind::SCAN;
}

// The key's bytes: one for a character, 0 and the scan code for a recognised key, none else.
std::string key_bytes(KeyString key);

// Character codes of keys that the editor and its line editors act on.
constexpr std::uint8_t CODE_CTRL_C = 3;
constexpr std::uint8_t CODE_BACKSPACE = 8;
constexpr std::uint8_t CODE_TAB = 9;
constexpr std::uint8_t CODE_CTRL_ENTER = 10;
constexpr std::uint8_t CODE_ENTER = 13;
constexpr std::uint8_t CODE_ESC = 27;

// Scan codes of the PC keyboard, every recognised key without a character.
constexpr std::uint8_t SCAN_CTRL_2 = 3;
constexpr std::uint8_t SCAN_SHIFT_TAB = 15;
constexpr std::uint8_t SCAN_ALT_Q = 16;
constexpr std::uint8_t SCAN_ALT_W = 17;
constexpr std::uint8_t SCAN_ALT_E = 18;
constexpr std::uint8_t SCAN_ALT_R = 19;
constexpr std::uint8_t SCAN_ALT_T = 20;
constexpr std::uint8_t SCAN_ALT_Y = 21;
constexpr std::uint8_t SCAN_ALT_U = 22;
constexpr std::uint8_t SCAN_ALT_I = 23;
constexpr std::uint8_t SCAN_ALT_O = 24;
constexpr std::uint8_t SCAN_ALT_P = 25;
constexpr std::uint8_t SCAN_ALT_A = 30;
constexpr std::uint8_t SCAN_ALT_S = 31;
constexpr std::uint8_t SCAN_ALT_D = 32;
constexpr std::uint8_t SCAN_ALT_F = 33;
constexpr std::uint8_t SCAN_ALT_G = 34;
constexpr std::uint8_t SCAN_ALT_H = 35;
constexpr std::uint8_t SCAN_ALT_J = 36;
constexpr std::uint8_t SCAN_ALT_K = 37;
constexpr std::uint8_t SCAN_ALT_L = 38;
constexpr std::uint8_t SCAN_ALT_Z = 44;
constexpr std::uint8_t SCAN_ALT_X = 45;
constexpr std::uint8_t SCAN_ALT_C = 46;
constexpr std::uint8_t SCAN_ALT_V = 47;
constexpr std::uint8_t SCAN_ALT_B = 48;
constexpr std::uint8_t SCAN_ALT_N = 49;
constexpr std::uint8_t SCAN_ALT_M = 50;
constexpr std::uint8_t SCAN_F1 = 59; // F1 to F10: 59 to 68
constexpr std::uint8_t SCAN_F10 = 68;
constexpr std::uint8_t SCAN_HOME = 71;
constexpr std::uint8_t SCAN_UP = 72;
constexpr std::uint8_t SCAN_PGUP = 73;
constexpr std::uint8_t SCAN_LEFT = 75;
constexpr std::uint8_t SCAN_RIGHT = 77;
constexpr std::uint8_t SCAN_END = 79;
constexpr std::uint8_t SCAN_DOWN = 80;
constexpr std::uint8_t SCAN_PGDN = 81;
constexpr std::uint8_t SCAN_INS = 82;
constexpr std::uint8_t SCAN_DEL = 83;
constexpr std::uint8_t SCAN_SHIFT_F1 = 84; // Shift-F1 to Shift-F10: 84 to 93
constexpr std::uint8_t SCAN_CTRL_F1 = 94;  // Ctrl-F1 to Ctrl-F10: 94 to 103
constexpr std::uint8_t SCAN_ALT_F1 = 104;  // Alt-F1 to Alt-F10: 104 to 113
constexpr std::uint8_t SCAN_CTRL_PRTSC = 114;
constexpr std::uint8_t SCAN_CTRL_LEFT = 115;
constexpr std::uint8_t SCAN_CTRL_RIGHT = 116;
constexpr std::uint8_t SCAN_CTRL_END = 117;
constexpr std::uint8_t SCAN_CTRL_PGDN = 118;
constexpr std::uint8_t SCAN_CTRL_HOME = 119;
constexpr std::uint8_t SCAN_ALT_1 = 120; // Alt-1 to Alt-9, Alt-0: 120 to 129
constexpr std::uint8_t SCAN_ALT_MINUS = 130;
constexpr std::uint8_t SCAN_ALT_EQUALS = 131;
constexpr std::uint8_t SCAN_CTRL_PGUP = 132;
constexpr std::uint8_t SCAN_F11 = 133;
constexpr std::uint8_t SCAN_F12 = 134;
constexpr std::uint8_t SCAN_SHIFT_F11 = 135;
constexpr std::uint8_t SCAN_SHIFT_F12 = 136;
constexpr std::uint8_t SCAN_CTRL_F11 = 137;
constexpr std::uint8_t SCAN_CTRL_F12 = 138;
constexpr std::uint8_t SCAN_ALT_F11 = 139;
constexpr std::uint8_t SCAN_ALT_F12 = 140;

// Blocks until the next key arrives and returns it; a dropped key and the break key come back
// as empty KeyStrings, and the end of redirected input ends the program normally. An editor
// waiting here uses no processor time.
KeyString poll_key();

// poll_key, but the end of redirected input comes back as a KeyString of END_OF_INPUT (for the
// line input, which ends the program differently then). Blocks.
KeyString wait_key_or_end();

// Blocks until a key arrives and returns exactly one byte: its character, or 0 for a
// recognised key without a character and for the break key. Dropped keys are skipped.
std::string wait_key_char();

// Whether a key is waiting. Never blocks.
bool is_key_waiting();

// Discards every key typed ahead.
void discard_keys();

// Brings the terminal up to date with the screen, unless a key is already waiting: keys typed
// ahead are handled first, and one frame shows what they did. Whether the screen went out.
bool present_unless_key_waiting();

// Brings the terminal up to date with the screen now (the progress of a long task).
void present_screen();
