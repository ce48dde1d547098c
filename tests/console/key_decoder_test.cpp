// Key decoding: the byte strings of real terminfo entries, the xterm modifier forms, Alt keys,
// the escape delay, unknown and truncated sequences, and typing in UTF-8, in an 8-bit locale
// (Latin-1, made for the test) and in the C locale.
//
// The terminfo strings are read from the installed entries (xterm-256color, tmux-256color,
// screen, linux), not written into the tests, so the tests follow the entries the program
// meets. Expected keys are the PC's: two-byte keys as SCAN with the scan code, characters as
// CHARACTER with the code page 437 code.
#include <gtest/gtest.h>

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/key_decoder.h"
#include "console/terminal/terminal.h"
#include "tests/support/locales.h"

void PrintTo(const KeyString& key, std::ostream* out) {
    static const char* const KINDS[] = {"CHARACTER", "SCAN", "BREAK", "DROPPED", "END_OF_INPUT"};
    *out << KINDS[static_cast<int>(key.kind)] << " " << static_cast<int>(key.code);
}

namespace {

KeyString scan(int code) {
    return {KeyKind::SCAN, static_cast<std::uint8_t>(code)};
}
KeyString character(int code) {
    return {KeyKind::CHARACTER, static_cast<std::uint8_t>(code)};
}
const KeyString DROPPED{KeyKind::DROPPED, 0};

using Keys = std::vector<KeyString>;

// Decodes bytes as one read, then lets the escape delay pass.
Keys decode_all(KeyDecoder& decoder, std::string_view bytes) {
    Keys keys;
    decode_keys(decoder, bytes, keys);
    expire_pending(decoder, keys);
    return keys;
}

KeyDecoder decoder_for(const std::string& terminal) {
    return make_key_decoder(terminfo_key_sequences(terminal), TypedEncoding::UTF8);
}

// The PC key every key capability stands for, written out independently of the decoder.
const std::map<std::string, KeyString>& expected_capability_keys() {
    static const std::map<std::string, KeyString> keys = [] {
        std::map<std::string, KeyString> table = {
            {"kcuu1", scan(72)},     {"kcud1", scan(80)},  {"kcub1", scan(75)},
            {"kcuf1", scan(77)},     {"khome", scan(71)},  {"kend", scan(79)},
            {"kpp", scan(73)},       {"knp", scan(81)},    {"kich1", scan(82)},
            {"kdch1", scan(83)},     {"kcbt", scan(15)},   {"kbs", character(8)},
            {"kent", character(13)}, {"kri", scan(72)},    {"kind", scan(80)},
            {"kLFT", scan(75)},      {"kRIT", scan(77)},   {"kHOM", scan(71)},
            {"kEND", scan(79)},      {"kPRV", scan(73)},   {"kNXT", scan(81)},
            {"kIC", scan(82)},       {"kDC", scan(83)},    {"kf11", scan(133)},
            {"kf12", scan(134)},     {"kf23", scan(135)},  {"kf24", scan(136)},
            {"kf35", scan(137)},     {"kf36", scan(138)},  {"kf59", scan(139)},
            {"kf60", scan(140)},     {"kLFT5", scan(115)}, {"kRIT5", scan(116)},
            {"kHOM5", scan(119)},    {"kEND5", scan(117)}, {"kPRV5", scan(132)},
            {"kNXT5", scan(118)},    {"kLFT6", scan(115)}, {"kRIT6", scan(116)},
            {"kHOM6", scan(119)},    {"kEND6", scan(117)}, {"kPRV6", scan(132)},
            {"kNXT6", scan(118)},    {"kf47", scan(137)},  {"kf48", scan(138)},
            {"kf61", scan(104)},     {"kf62", scan(105)},  {"kf63", scan(106)},
        };
        // F1-F10 plain, with Shift (kf13-), Ctrl (kf25-), Ctrl-Shift (kf37-) and Alt (kf49-).
        const std::pair<int, int> groups[] = {{1, 59}, {13, 84}, {25, 94}, {37, 94}, {49, 104}};
        for (auto [first_capability, first_scan] : groups) {
            for (int index = 0; index < 10; ++index) {
                table["kf" + std::to_string(first_capability + index)] = scan(first_scan + index);
            }
        }
        return table;
    }();
    return keys;
}

const char* const TERMINALS[] = {"xterm-256color", "tmux-256color", "screen", "linux"};

TEST(TerminfoKeys, EveryCapabilityStandsForItsPcKey) {
    for (const TerminfoKey& entry : TERMINFO_KEYS) {
        ASSERT_TRUE(expected_capability_keys().contains(entry.name)) << entry.name;
        EXPECT_EQ(entry.key, expected_capability_keys().at(entry.name)) << entry.name;
    }
}

// Each string a real entry lists decodes as exactly its one key, also where strings of one
// entry share their beginnings.
TEST(TerminfoKeys, EveryStringOfRealEntriesDecodesAsItsKey) {
    for (const char* terminal : TERMINALS) {
        SCOPED_TRACE(terminal);
        const std::vector<KeySequence> sequences = terminfo_key_sequences(terminal);
        ASSERT_GE(sequences.size(), 20u) << "terminfo entry missing (install ncurses-term)";
        std::string all_bytes;
        Keys all_keys;
        for (const KeySequence& sequence : sequences) {
            KeyDecoder decoder = decoder_for(terminal);
            EXPECT_EQ(decode_all(decoder, sequence.bytes), Keys{sequence.key})
                << testing::PrintToString(sequence.bytes);
            all_bytes += sequence.bytes;
            all_keys.push_back(sequence.key);
        }
        KeyDecoder typed_ahead = decoder_for(terminal);
        EXPECT_EQ(decode_all(typed_ahead, all_bytes), all_keys);
    }
}

TEST(TerminfoKeys, ExtendedCapabilitiesAreFoundAndUnknownEntriesGiveNothing) {
    for (const char* terminal : {"xterm-256color", "tmux-256color"}) {
        KeyDecoder decoder = decoder_for(terminal);
        const auto ctrl_pgdn =
            std::find_if(decoder.sequences.begin(), decoder.sequences.end(),
                         [](const KeySequence& sequence) { return sequence.key == scan(118); });
        ASSERT_NE(ctrl_pgdn, decoder.sequences.end()) << terminal << ": kNXT5 not found";
        EXPECT_EQ(ctrl_pgdn->bytes, "\x1b[6;5~");
    }
    EXPECT_TRUE(terminfo_key_sequences("no-such-terminal-here").empty());
    EXPECT_TRUE(terminfo_key_sequences("").empty());
}

// The standard forms alone must understand what xterm-like entries list.
TEST(TerminfoKeys, StandardFormsAloneCoverXtermLikeEntries) {
    for (const char* terminal : {"xterm-256color", "tmux-256color"}) {
        SCOPED_TRACE(terminal);
        for (const KeySequence& sequence : terminfo_key_sequences(terminal)) {
            KeyDecoder bare = make_key_decoder({}, TypedEncoding::UTF8);
            EXPECT_EQ(decode_all(bare, sequence.bytes), Keys{sequence.key})
                << testing::PrintToString(sequence.bytes);
        }
    }
}

struct Case {
    const char* name;
    std::string bytes;
    Keys keys;
};

void expect_cases(const std::string& terminal, const std::vector<Case>& cases) {
    for (const Case& entry : cases) {
        KeyDecoder decoder = decoder_for(terminal);
        EXPECT_EQ(decode_all(decoder, entry.bytes), entry.keys) << terminal << ": " << entry.name;
    }
}

// screen's entry lists no modified keys, although the terminal passes them on.
TEST(KeyDecoder, XtermModifierFormsWithoutTerminfo) {
    const std::vector<Case> cases = {
        {"Ctrl-PgDn", "\x1b[6;5~", {scan(118)}},
        {"Ctrl-PgUp", "\x1b[5;5~", {scan(132)}},
        {"Ctrl-Left", "\x1b[1;5D", {scan(115)}},
        {"Ctrl-Right", "\x1b[1;5C", {scan(116)}},
        {"Ctrl-Home", "\x1b[1;5H", {scan(119)}},
        {"Ctrl-End", "\x1b[1;5F", {scan(117)}},
        {"Ctrl-Up has no PC key", "\x1b[1;5A", {DROPPED}},
        {"Alt-Down has no PC key", "\x1b[1;3B", {DROPPED}},
        {"Ctrl-Ins has no PC key", "\x1b[2;5~", {DROPPED}},
        // Shift gives way to Ctrl and Alt; Ctrl-Alt and Meta have no PC key.
        {"Ctrl-Shift-Left is Ctrl-Left", "\x1b[1;6D", {scan(115)}},
        {"Ctrl-Shift-PgDn is Ctrl-PgDn", "\x1b[6;6~", {scan(118)}},
        {"Ctrl-Shift-Home in SS3 form", "\x1bO6H", {scan(119)}},
        {"Ctrl-Shift-F1 is Ctrl-F1", "\x1b[1;6P", {scan(94)}},
        {"Ctrl-Shift-F12 is Ctrl-F12", "\x1b[24;6~", {scan(138)}},
        {"Shift-Alt-F5 is Alt-F5", "\x1b[15;4~", {scan(108)}},
        {"Shift-Alt-Left is Alt-Left, no PC key", "\x1b[1;4D", {DROPPED}},
        {"Ctrl-Alt-PgDn has no PC key", "\x1b[6;7~", {DROPPED}},
        {"Ctrl-Alt-Shift-PgDn is Ctrl-Alt-PgDn", "\x1b[6;8~", {DROPPED}},
        {"Ctrl-Alt-Shift-F1 is Ctrl-Alt-F1", "\x1b[1;8P", {DROPPED}},
        {"Meta-PgDn has no PC key", "\x1b[6;9~\x1b[6;13~", {DROPPED, DROPPED}},
        {"modifier 0 is no modifier number", "\x1b[6;0~", {DROPPED}},
        {"Shift-Down is Down", "\x1b[1;2B", {scan(80)}},
        {"Shift-F1", "\x1b[1;2P", {scan(84)}},
        {"Ctrl-F4", "\x1b[1;5S", {scan(97)}},
        {"Alt-F5", "\x1b[15;3~", {scan(108)}},
        {"Shift-F10", "\x1b[21;2~", {scan(93)}},
        {"Shift-F11", "\x1b[23;2~", {scan(135)}},
        {"Ctrl-F12", "\x1b[24;5~", {scan(138)}},
        {"Alt-F12", "\x1b[24;3~", {scan(140)}},
        {"F6", "\x1b[17~", {scan(64)}},
        {"Home forms", "\x1b[1~\x1b[7~\x1b[H\x1bOH", {scan(71), scan(71), scan(71), scan(71)}},
        {"End forms", "\x1b[4~\x1b[8~\x1b[F\x1bOF", {scan(79), scan(79), scan(79), scan(79)}},
        {"Ins and Del", "\x1b[2~\x1b[3~", {scan(82), scan(83)}},
        {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {scan(72), scan(80), scan(77), scan(75)}},
        {"SS3 F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {scan(59), scan(60), scan(61), scan(62)}},
        {"old F1-F4", "\x1b[11~\x1b[14~", {scan(59), scan(62)}},
        {"Linux console F1, F5", "\x1b[[A\x1b[[E", {scan(59), scan(63)}},
        {"Shift-Tab", "\x1b[Z", {scan(15)}},
        {"keypad in application mode",
         "\x1bOp\x1bOy\x1bOM\x1bOk",
         {character('0'), character('9'), character(13), character('+')}},
        {"keypad 5 has no key", "\x1bOE\x1b[E", {DROPPED, DROPPED}},
    };
    expect_cases("screen", cases);
}

TEST(KeyDecoder, AltLettersBothCasesAltDigitsAndOtherEscapes) {
    const std::string letters = "qwertyuiopasdfghjklzxcvbnm";
    const int scans[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                         33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
    std::vector<Case> cases;
    for (std::size_t index = 0; index < letters.size(); ++index) {
        const char lower = letters[index];
        const char upper = static_cast<char>(lower - 'a' + 'A');
        cases.push_back({"Alt-letter", std::string("\x1b") + lower, {scan(scans[index])}});
        cases.push_back({"Alt-LETTER", std::string("\x1b") + upper, {scan(scans[index])}});
    }
    const std::string digits = "1234567890-=";
    for (std::size_t index = 0; index < digits.size(); ++index) {
        cases.push_back({"Alt-digit",
                         std::string("\x1b") + digits[index],
                         {scan(120 + static_cast<int>(index))}});
    }
    cases.push_back({"Alt-Esc", "\x1b\x1b", {DROPPED}});
    cases.push_back({"Alt-Backspace", "\x1b\x7f", {DROPPED}});
    cases.push_back({"Alt-Enter", "\x1b\r", {DROPPED}});
    cases.push_back({"Alt-Up sent as ESC ESC [ A", "\x1b\x1b[A", {DROPPED}});
    cases.push_back({"Alt-e acute", "\x1b\xc3\xa9", {DROPPED}});
    cases.push_back({"Alt-x then q", "\x1bxq", {scan(45), character('q')}});
    cases.push_back({"Alt-O alone", "\x1bO", {scan(24)}});
    cases.push_back({"Alt-O then Enter", "\x1bO\r", {scan(24), character(13)}});
    cases.push_back({"lone Esc", "\x1b", {character(27)}});
    expect_cases("xterm-256color", cases);
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    const std::vector<Case> cases = {
        {"SGR mouse report", "\x1b[<0;12;5M\x1b[<0;12;5m", {DROPPED, DROPPED}},
        {"old mouse report", "\x1b[M !!x", {DROPPED, character('x')}},
        {"focus in and out", "\x1b[I\x1b[O", {DROPPED, DROPPED}},
        {"bracketed paste",
         "\x1b[200~ab\x1b[201~",
         {DROPPED, character('a'), character('b'), DROPPED}},
        {"private reply", "\x1b[?1;2c", {DROPPED}},
        {"unknown tilde number", "\x1b[99~", {DROPPED}},
        {"broken off by a control byte", "\x1b[1;5\rz", {DROPPED, character(13), character('z')}},
    };
    expect_cases("xterm-256color", cases);
}

TEST(KeyDecoder, EscapeDelayTruncationAndSplitReads) {
    KeyDecoder decoder = decoder_for("xterm-256color");
    Keys keys;
    decode_keys(decoder, "\x1b", keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(has_pending(decoder));
    expire_pending(decoder, keys);
    EXPECT_EQ(keys, Keys{character(27)});
    EXPECT_FALSE(has_pending(decoder));

    for (const std::string truncated : {"\x1b[1;5", "\x1b[", "\x1b[[", "\x1bO5", "\x1b[M!"}) {
        keys.clear();
        decode_keys(decoder, truncated, keys);
        EXPECT_TRUE(keys.empty()) << testing::PrintToString(truncated);
        expire_pending(decoder, keys);
        decode_keys(decoder, "A", keys);
        EXPECT_EQ(keys, (Keys{DROPPED, character('A')})) << testing::PrintToString(truncated);
    }

    // Typed-ahead keys read in pieces cut at every possible place.
    const std::string bytes = "\x1b[6;5~a\xc3\xa9\x1bOA\x1b"
                              "b";
    const Keys expected = {scan(118), character('a'), character(130), scan(72), scan(48)};
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        KeyDecoder split = decoder_for("xterm-256color");
        keys.clear();
        decode_keys(split, bytes.substr(0, cut), keys);
        decode_keys(split, bytes.substr(cut), keys);
        EXPECT_EQ(keys, expected) << "cut at " << cut;
        EXPECT_FALSE(has_pending(split));
    }

    // An over-long sequence is dropped whole, wherever the reads cut it, alone or behind an
    // extra ESC (Alt), and even when its numbers (Alt-F12 padded with zeros) name a key: none
    // of its parameter bytes may reach the file as typed characters.
    const std::string sequence = "\x1b[" + std::string(40, '1') + ";2" + std::string(20, '3') + "q";
    const std::string padded_key = "\x1b[24;" + std::string(40, '0') + "3~";
    for (const std::string& garbage : {sequence + "z", "\x1b" + sequence + "z", padded_key + "z"}) {
        for (std::size_t cut = 0; cut <= garbage.size(); ++cut) {
            KeyDecoder split = decoder_for("xterm-256color");
            keys.clear();
            decode_keys(split, garbage.substr(0, cut), keys);
            decode_keys(split, garbage.substr(cut), keys);
            EXPECT_EQ(keys, (Keys{DROPPED, character('z')}))
                << testing::PrintToString(garbage) << " cut at " << cut;
        }
    }
}

TEST(KeyDecoder, CharactersControlsAndUtf8) {
    const std::vector<Case> cases = {
        {"Ctrl-C", "\x03", {character(3)}},
        {"Ctrl-Z, Ctrl-S", "\x1a\x13", {character(26), character(19)}},
        {"Enter, Ctrl-J, Tab", "\r\n\t", {character(13), character(10), character(9)}},
        {"Backspace as DEL and as Ctrl-H", "\x7f\x08", {character(8), character(8)}},
        {"DEL with Alt has no PC key", "\x1b\x7f", {DROPPED}},
        {"Ctrl-2", std::string(1, '\0'), {scan(3)}},
        {"e acute", "\xc3\xa9", {character(130)}},
        {"smiling face", "\xe2\x98\xba", {character(1)}},
        {"house", "\xe2\x8c\x82", {character(127)}},
        {"no-break space", "\xc2\xa0", {character(255)}},
        {"euro sign is not in code page 437", "\xe2\x82\xac", {DROPPED}},
        {"emoji is not in code page 437", "\xf0\x9f\x98\x80", {DROPPED}},
        {"stray continuation byte", "\x80x", {DROPPED, character('x')}},
        {"invalid lead byte", "\xff", {DROPPED}},
        {"overlong encoding", "\xc0\x80", {DROPPED, DROPPED}},
        {"surrogate", "\xed\xa0\x80", {DROPPED, DROPPED, DROPPED}},
        {"lead byte cut short", "\xc3(", {DROPPED, character('(')}},
        {"truncated at the end", "\xe2\x98", {DROPPED}},
    };
    expect_cases("xterm-256color", cases);

    KeyDecoder waiting = decoder_for("xterm-256color");
    Keys keys;
    decode_keys(waiting, "\xe2\x98", keys);
    EXPECT_TRUE(keys.empty());
    decode_keys(waiting, "\xba", keys);
    EXPECT_EQ(keys, Keys{character(1)});
}

// Where the entry says Backspace sends Ctrl-H (vt100, vt220), most emulators still send DEL:
// both are Backspace. An entry that names DEL as another key is believed.
TEST(KeyDecoder, DelIsBackspaceUnlessTheEntryNamesItAsAnotherKey) {
    for (const char* terminal : {"vt100", "vt220", "linux", "xterm-256color"}) {
        const std::vector<KeySequence> sequences = terminfo_key_sequences(terminal);
        ASSERT_TRUE(std::ranges::any_of(
            sequences, [](const KeySequence& sequence) { return sequence.key == character(8); }))
            << terminal << ": no Backspace string (install ncurses-term)";
        KeyDecoder decoder = make_key_decoder(sequences, TypedEncoding::UTF8);
        EXPECT_EQ(decode_all(decoder, "\x7f\x08"), (Keys{character(8), character(8)})) << terminal;
    }
    KeyDecoder del_key = make_key_decoder({{"\x7f", scan(83)}}, TypedEncoding::UTF8);
    EXPECT_EQ(decode_all(del_key, "\x7f"), Keys{scan(83)});
}

// An entry's strings in either order: the longest one at the front is the key, of two equal
// ones the entry's first, and bytes that a longer string begins wait for the rest (an 8-bit
// control sequence among them).
TEST(KeyDecoder, TheLongestStringAtTheFrontIsTheKeyInEitherOrder) {
    std::vector<KeySequence> sequences = {{"\x1b[2~x", scan(83)},
                                          {"\x02", scan(82)},
                                          {"\x1b[2~", scan(71)},
                                          {"\x02", scan(79)},
                                          {"\x02\x02z", scan(73)},
                                          {"\x9b"
                                           "6~",
                                           scan(81)}};
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "as listed");
        const KeyString first_of_equal = reversed ? scan(79) : scan(82);
        KeyDecoder decoder = make_key_decoder(sequences, TypedEncoding::UTF8);
        EXPECT_EQ(decode_all(decoder, "\x1b[2~x"), Keys{scan(83)});
        // A byte above 127 orders after the others, as the strings' order has it.
        EXPECT_EQ(decode_all(decoder, "\x9b"
                                      "6~\x02"),
                  (Keys{scan(81), first_of_equal}));
        EXPECT_EQ(decode_all(decoder, "\x1b[2~y"), (Keys{scan(71), character('y')}));
        EXPECT_EQ(decode_all(decoder, "\x02\x02z\x02"), (Keys{scan(73), first_of_equal}));
        EXPECT_EQ(decode_all(decoder, "\x02\x02y"),
                  (Keys{first_of_equal, first_of_equal, character('y')}));
        Keys keys;
        decode_keys(decoder, "\x1b[2~", keys);
        EXPECT_TRUE(keys.empty());
        decode_keys(decoder, "x", keys);
        EXPECT_EQ(keys, Keys{scan(83)});
        std::reverse(sequences.begin(), sequences.end());
    }
    // Equal strings and none longer: the key comes at once, without the escape delay.
    KeyDecoder equal =
        make_key_decoder({{"\x05", scan(59)}, {"\x05", scan(60)}}, TypedEncoding::UTF8);
    Keys keys;
    decode_keys(equal, "\x05", keys);
    EXPECT_EQ(keys, Keys{scan(59)});
    EXPECT_FALSE(has_pending(equal));
}

// The character set names come from the C library as each locale gives them (glibc calls
// ASCII "ANSI_X3.4-1968"); the Latin-1 case is in InLatin1Locale below.
TEST(TypedEncoding, ComesFromTheLocalesCharacterSet) {
    const std::pair<const char*, TypedEncoding> cases[] = {
        {"C", TypedEncoding::OWN_CODES},
        {"POSIX", TypedEncoding::OWN_CODES},
        {"C.UTF-8", TypedEncoding::UTF8},
    };
    for (const auto& [locale, encoding] : cases) {
        SCOPED_TRACE(locale);
        if (std::setlocale(LC_CTYPE, locale) == nullptr) {
            ADD_FAILURE() << "the locale cannot be set";
            continue;
        }
        EXPECT_EQ(typed_encoding(nl_langinfo(CODESET)), encoding) << nl_langinfo(CODESET);
    }
    std::setlocale(LC_CTYPE, "C");
}

// In the C locale nothing says how the terminal encodes: a byte from 128 up is its own code,
// so UTF-8 from the terminal gives one key per byte.
TEST(TypedEncoding, TheCLocaleTakesEachByteAsItsCode) {
    KeyDecoder decoder =
        make_key_decoder(terminfo_key_sequences("xterm-256color"), TypedEncoding::OWN_CODES);
    EXPECT_EQ(decode_all(decoder, "\xe9\x82"), (Keys{character(0xe9), character(0x82)}));
    EXPECT_EQ(decode_all(decoder, "\xc3\xa9"), (Keys{character(195), character(169)}));
}

// Decoding with the C library in a multibyte locale: a character cut by the reads waits for
// its rest, and one cut off for good is dropped.
TEST(TypedEncoding, TheLocalesDecodingWaitsForTheRestOfACharacter) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        GTEST_SKIP() << "no C.UTF-8 locale";
    }
    KeyDecoder decoder = make_key_decoder({}, TypedEncoding::LOCALE);
    Keys keys;
    decode_keys(decoder, "\xe2\x98", keys);
    EXPECT_TRUE(keys.empty());
    decode_keys(decoder, "\xba\xc3", keys);
    EXPECT_EQ(keys, Keys{character(1)});
    expire_pending(decoder, keys);
    EXPECT_EQ(keys, (Keys{character(1), DROPPED}));
    EXPECT_EQ(decode_all(decoder, "\xc3(\xe2\x82\xac"), (Keys{DROPPED, character('('), DROPPED}));
    std::setlocale(LC_CTYPE, "C");
}

// Runs the body with the C library's character type set to a made locale, then back to C.
class InLatin1Locale : public ::testing::Test {
  protected:
    void SetUp() override {
        const MadeLocale& latin1 = latin1_locale();
        if (!latin1.problem.empty()) {
            GTEST_SKIP() << "no Latin-1 locale: " << latin1.problem;
        }
        setenv("LOCPATH", latin1.directory.c_str(), 1);
        if (std::setlocale(LC_CTYPE, latin1.name.c_str()) == nullptr) {
            unsetenv("LOCPATH");
            GTEST_SKIP() << "the made locale " << latin1.name << " cannot be set";
        }
    }
    void TearDown() override {
        std::setlocale(LC_CTYPE, "C");
        unsetenv("LOCPATH");
    }
};

TEST_F(InLatin1Locale, TypedCharactersBecomeTheirCodePage437Codes) {
    ASSERT_STREQ(nl_langinfo(CODESET), "ISO-8859-1");
    ASSERT_EQ(typed_encoding(nl_langinfo(CODESET)), TypedEncoding::LOCALE);
    const std::vector<Case> cases = {
        {"e acute", "\xe9", {character(130)}},
        {"capital E acute", "\xc9", {character(144)}},
        {"German sharp s, micro sign", "\xdf\xb5", {character(225), character(230)}},
        {"no-break space", "\xa0", {character(255)}},
        {"ASCII stays", "aZ~", {character('a'), character('Z'), character('~')}},
        {"currency sign is not in code page 437", "\xa4", {DROPPED}},
        {"C1 control", "\x85", {DROPPED}},
        {"Alt with e acute has no PC key", "\x1b\xe9x", {DROPPED, character('x')}},
        {"DEL is Backspace", "\x7f", {character(8)}},
    };
    for (const Case& entry : cases) {
        KeyDecoder decoder = make_key_decoder(terminfo_key_sequences("xterm-256color"),
                                              typed_encoding(nl_langinfo(CODESET)));
        EXPECT_EQ(decode_all(decoder, entry.bytes), entry.keys) << entry.name;
    }
    // A byte is a whole character: nothing waits for more.
    KeyDecoder decoder = make_key_decoder({}, TypedEncoding::LOCALE);
    Keys keys;
    decode_keys(decoder, "\xe9", keys);
    EXPECT_EQ(keys, Keys{character(130)});
    EXPECT_FALSE(has_pending(decoder));
}

} // namespace
