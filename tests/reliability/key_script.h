// Random key scripts for the model-based tests, their text form, and their shrinking.
//
// A script is a list of actions; an action is the keys of one user step (a single key, or
// Alt-N with the digits of a code and Enter), so that shrinking never splits a code entry.
// Scripts come from a seeded generator, so a seed names a script exactly.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "console/keyboard.h"

using KeyAction = std::vector<KeyString>;

// Which keys a script may hold.
enum class KeyRange {
    ALL,      // every character code 1 to 255 and every key the editor tests
    TERMINAL, // only keys a terminal sends unambiguously without pauses (no lone Esc)
};

// A CP437 character outside ASCII and the UTF-8 text a terminal sends for it.
struct TypedCharacter {
    std::uint8_t code;
    const char* utf8;
};

// The characters outside ASCII that terminal scripts type.
extern const std::array<TypedCharacter, 8> TERMINAL_HIGH_CHARACTERS;

// A seeded random script of about count actions over the whole key set.
std::vector<KeyAction> random_script(std::uint64_t seed, int count, KeyRange range);

// Printable characters to type, seeded: a text of the given length.
std::vector<KeyString> typed_keys(std::size_t length, std::uint64_t seed);

// Keys that move the editor's cursor from row 1, column 1 to the cell of a position's page.
std::vector<KeyString> keys_to_cell(std::int64_t position);

// The keys of actions in order.
std::vector<KeyString> script_keys(const std::vector<KeyAction>& actions);

// The name by which tmux types a key without a character; nullptr for a key it cannot type.
const char* tmux_key_name(std::uint8_t scan);

// The keys as text, for example: 'a' Right \x0d Alt-N '6' '5' \x0d PgDn.
std::string describe_keys(const std::vector<KeyString>& keys);

// A shortest script found by delta debugging that still fails, trying at most trial_limit
// candidates. fails must hold for the script passed in.
std::vector<KeyAction>
shortest_failing(std::vector<KeyAction> actions,
                 const std::function<bool(const std::vector<KeyAction>&)>& fails, int trial_limit);

// A whole number from the environment, or the fallback when it is unset or not a number.
std::int64_t environment_number(const char* name, std::int64_t fallback);

// How two byte strings differ, briefly (lengths and the first differing position); empty when
// they are equal. Whole files are too long for a failure message.
std::string bytes_difference(const std::string& actual, const std::string& expected);

// How a file differs from the bytes it should hold; empty when it holds exactly them.
std::string file_difference(const std::filesystem::path& file, const std::string& expected);

// A file size the random tests run on, named for the test listings.
struct FileSize {
    const char* name;
    std::size_t length;
};

// Names the case in test listings.
void PrintTo(const FileSize& size, std::ostream* out);

// File contents of a given length for the tests: random bytes of every value, with runs of
// 0 and 255 so that pages hold markers.
std::string random_file_bytes(std::uint64_t seed, std::size_t length);
