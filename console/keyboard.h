// The keyboard: key presses as one-byte and two-byte KeyStrings.
//
// A KeyString is empty when no key waits, one byte for a key that carries a character, and
// the two bytes 0 and the PC scan code for a recognised key without one. The terminal layer
// delivers decoded HostKeys; this file turns them into KeyStrings and the one-byte waits.
#pragma once

#include <cstdint>
#include <string>

using KeyString = std::string;

// Scan codes of the PC keyboard that the editor and the line input act on.
constexpr std::uint8_t SCAN_SHIFT_TAB = 15;
constexpr std::uint8_t SCAN_ALT_F = 33;
constexpr std::uint8_t SCAN_ALT_G = 34;
constexpr std::uint8_t SCAN_ALT_C = 46;
constexpr std::uint8_t SCAN_ALT_B = 48;
constexpr std::uint8_t SCAN_ALT_N = 49;
constexpr std::uint8_t SCAN_F1 = 59;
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
constexpr std::uint8_t SCAN_CTRL_LEFT = 115;
constexpr std::uint8_t SCAN_CTRL_RIGHT = 116;
constexpr std::uint8_t SCAN_CTRL_END = 117;
constexpr std::uint8_t SCAN_CTRL_PGDN = 118;
constexpr std::uint8_t SCAN_CTRL_HOME = 119;
constexpr std::uint8_t SCAN_F11 = 133;
constexpr std::uint8_t SCAN_F12 = 134;

// One decoded key from the terminal layer.
enum class HostKeyKind {
    CHARACTER,    // a key that carries a character code
    SCAN,         // a recognised key without a character: its scan code
    BREAK,        // the break key (no terminal sends one; kept for completeness)
    DROPPED,      // a key without a PC counterpart, an unknown or truncated sequence
    END_OF_INPUT, // standard input is not a terminal and is used up
};

struct HostKey {
    HostKeyKind kind = HostKeyKind::DROPPED;
    std::uint8_t code = 0; // the character code or the scan code
    bool operator==(const HostKey&) const = default;
};

// The next waiting key, empty when none waits (dropped keys and the break key give empty).
KeyString poll_key();

// Waits for one key and returns exactly one byte: its character, or 0 for a recognised key
// without a character and for the break key. Dropped keys are skipped.
KeyString wait_key_char();

// Whether a key is waiting (for the line input's collecting of typed characters).
bool is_key_waiting();

// Waits for the next key as the terminal layer decoded it, showing the screen first when no
// key is waiting. The end of redirected input ends the program normally.
HostKey next_key();

// next_key without the end: the end of input comes back as END_OF_INPUT (for the line input,
// which ends the program differently then).
HostKey wait_host_key();

// Work for poll_key to do after it has shown the screen and before it waits, off the way from a
// key to the frame that answers it: `check` says whether it changed the screen, which is then
// shown again. nullptr for none.
void set_idle_check(bool (*check)());

// Discards every key typed ahead.
void discard_keys();

// Brings the terminal up to date with the screen now, without waiting for a key (the progress
// of a long task).
void present_screen();
