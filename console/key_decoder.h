// Turning the bytes a terminal sends into keys.
//
// A fixed table names the terminfo capabilities of the keys the PC keyboard has (kcuu1 is Up,
// kNXT5 Ctrl-PgDn, ...); the terminal layer looks each up in the terminal's terminfo entry
// and hands the strings found here. The standard xterm forms (CSI 1;m X, CSI n;m ~, SS3 X)
// are understood besides, because many entries omit the modified keys their terminal sends.
// ESC followed by a letter or digit is the Alt key; a lone ESC, once the escape delay has
// passed, is the Esc key. Unknown and truncated sequences are dropped whole. Typed characters
// beyond ASCII arrive in the locale's encoding and become their code page 437 codes.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"

constexpr int ESCAPE_DELAY_MS = 25;

// A terminfo key capability and the key it stands for.
struct TerminfoKey {
    const char* name;
    KeyString key;
};

// Every key capability the decoder looks up, with its key.
extern const std::span<const TerminfoKey> TERMINFO_KEYS;

// A byte string a terminal sends and the key it means.
struct KeySequence {
    std::string bytes;
    KeyString key;
};

// How typed characters beyond ASCII arrive.
enum class TypedEncoding {
    UTF8,      // UTF-8, decoded here whatever the current locale
    LOCALE,    // the current C locale's own encoding (Latin-1 ...), decoded with mbrtowc
    OWN_CODES, // the C/POSIX locale (ASCII): a byte from 128 up is its own code
};

// The encoding of typed characters for a locale's character set, as nl_langinfo(CODESET)
// names it.
TypedEncoding typed_encoding(std::string_view codeset);

struct KeyDecoder {
    // From terminfo, in the order of their bytes (the entry's order among equal ones); searched
    // before the standard forms.
    std::vector<KeySequence> sequences;
    TypedEncoding encoding = TypedEncoding::UTF8;
    std::string pending;   // bytes of a key not yet complete
    bool skipping = false; // inside an over-long control sequence being dropped
};

// A decoder for the sequences found in a terminfo entry. With TypedEncoding::LOCALE, decoding
// reads the C library's current locale, which the program sets once at start.
KeyDecoder make_key_decoder(std::vector<KeySequence> sequences, TypedEncoding encoding);

// Adds bytes and appends every key they complete; an incomplete key stays pending.
void decode_keys(KeyDecoder& decoder, std::string_view bytes, std::vector<KeyString>& keys);

// Whether bytes of an incomplete key are pending.
bool has_pending(const KeyDecoder& decoder);

// Resolves what is pending once the escape delay has passed with no more bytes: a lone ESC is
// Esc (27), ESC and a letter or digit the Alt key, anything else is dropped.
void expire_pending(KeyDecoder& decoder, std::vector<KeyString>& keys);
