// Fuzz target: the key decoder over arbitrary terminal input bytes.
//
// Input: a flag byte (bit 0: UTF-8; else bit 1: the C library's locale, a multibyte one here,
// else the C locale's own codes; the rest seeds how the bytes are cut into reads),
// a count of extra terminfo strings (0 to 3, each a length byte, 1 to 8 bytes and a scan
// code), then the bytes the terminal sends. The keys must not depend on how the bytes were cut
// into reads, must all be characters 1 to 255, PC scan codes or dropped keys, and nothing may
// stay pending once the escape delay has passed.
#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"

namespace {

// The strings of a typical xterm terminfo entry.
std::vector<KeySequence> xterm_sequences() {
    auto scan = [](std::uint8_t code) { return KeyString{KeyKind::SCAN, code}; };
    return {
        {"\x1bOA", scan(72)},     {"\x1bOB", scan(80)},  {"\x1bOD", scan(75)},
        {"\x1bOC", scan(77)},     {"\x1bOH", scan(71)},  {"\x1bOF", scan(79)},
        {"\x1b[5~", scan(73)},    {"\x1b[6~", scan(81)}, {"\x1b[2~", scan(82)},
        {"\x1b[3~", scan(83)},    {"\x1bOP", scan(59)},  {"\x1b[15~", scan(63)},
        {"\x1b[6;5~", scan(118)}, {"\x1b[Z", scan(15)},  {"\x7f", KeyString{KeyKind::CHARACTER, 8}},
    };
}

bool is_pc_scan(int code) {
    return code == 3 || code == 15 || (code >= 16 && code <= 25) || (code >= 30 && code <= 38) ||
           (code >= 44 && code <= 50) || (code >= 59 && code <= 68) || code == 71 || code == 72 ||
           code == 73 || code == 75 || code == 77 || (code >= 79 && code <= 83) ||
           (code >= 84 && code <= 140);
}

void check_keys(const std::vector<KeyString>& keys) {
    for (const KeyString& key : keys) {
        bool valid = (key.kind == KeyKind::CHARACTER && key.code != 0) ||
                     (key.kind == KeyKind::SCAN && is_pc_scan(key.code)) ||
                     key.kind == KeyKind::DROPPED;
        if (!valid) {
            std::abort();
        }
    }
}

// Decodes the bytes in reads whose lengths come from seed (0: one read of everything), then
// lets the delay pass.
std::vector<KeyString> decode_in_reads(std::vector<KeySequence> sequences, TypedEncoding encoding,
                                       std::string_view bytes, unsigned seed) {
    KeyDecoder decoder = make_key_decoder(std::move(sequences), encoding);
    std::vector<KeyString> keys;
    while (!bytes.empty()) {
        std::size_t length = bytes.size();
        if (seed != 0) {
            seed = seed * 1103515245u + 12345u;
            length = std::min<std::size_t>(1 + (seed >> 16) % 7, bytes.size());
        }
        decode_keys(decoder, bytes.substr(0, length), keys);
        bytes.remove_prefix(length);
    }
    expire_pending(decoder, keys);
    if (has_pending(decoder)) {
        std::abort();
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The locale's own decoding is run in a multibyte locale, where characters can be cut.
    static const bool locale_set = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    (void)locale_set;
    const TypedEncoding encoding = (data[0] & 1) != 0   ? TypedEncoding::UTF8
                                   : (data[0] & 2) != 0 ? TypedEncoding::LOCALE
                                                        : TypedEncoding::OWN_CODES;
    unsigned seed = data[0] >> 2;
    std::vector<KeySequence> sequences = xterm_sequences();
    std::size_t at = 2;
    for (int extra = 0; extra < data[1] % 4 && at < size; ++extra) {
        std::size_t length = 1 + static_cast<unsigned char>(input[at++]) % 8;
        if (at + length + 1 > size) {
            return 0;
        }
        KeyString key{KeyKind::SCAN, static_cast<std::uint8_t>(input[at + length])};
        if (!is_pc_scan(key.code)) {
            key = KeyString{KeyKind::DROPPED, 0};
        }
        sequences.push_back({std::string(input.substr(at, length)), key});
        at += length + 1;
    }
    std::string_view bytes = input.substr(std::min(at, size));
    std::vector<KeyString> whole = decode_in_reads(sequences, encoding, bytes, 0);
    std::vector<KeyString> cut = decode_in_reads(sequences, encoding, bytes, seed + 1);
    check_keys(whole);
    if (whole != cut) {
        std::abort();
    }
    return 0;
}
