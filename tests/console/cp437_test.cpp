// The code page 437 glyph table over all 256 codes, the ASCII fallback, and the way back from
// typed characters to codes.
#include <gtest/gtest.h>

#include <map>

#include "console/cp437.h"

TEST(Cp437, KnownGlyphsOfEveryPartOfTheTable) {
    // Codes 0 and 32 both expect a plain blank, while 255 expects the no-break space, a character
    // of its own.
    const std::pair<int, char32_t> known[] = {
        {0, U' '},   {1, U'☺'},   {3, U'♥'},   {7, U'•'},   {13, U'♪'},  {19, U'‼'},
        {27, U'←'},  {31, U'▼'},  {32, U' '},  {48, U'0'},  {65, U'A'},  {92, U'\\'},
        {126, U'~'}, {127, U'⌂'}, {128, U'Ç'}, {155, U'¢'}, {158, U'₧'}, {169, U'⌐'},
        {176, U'░'}, {179, U'│'}, {201, U'╔'}, {219, U'█'}, {224, U'α'}, {225, U'ß'},
        {230, U'µ'}, {240, U'≡'}, {249, U'∙'}, {250, U'·'}, {254, U'■'}, {255, U'\u00A0'},
    };
    for (auto [code, glyph] : known) {
        EXPECT_EQ(cp437_glyph(static_cast<std::uint8_t>(code)), glyph) << "code " << code;
    }
}

TEST(Cp437, EveryCodeHasItsOwnPrintableGlyphExceptTheBlankZero) {
    // Maps each glyph to the lowest code that has it: emplace leaves an existing entry alone, so
    // when code 32 brings the blank again, place->second is still 0.
    std::map<char32_t, int> first_code;
    for (int code = 0; code < 256; ++code) {
        char32_t glyph = CP437_GLYPHS[static_cast<std::size_t>(code)];
        // Rejects the control ranges 0x00 to 0x1F and 0x7F to 0x9F, so codes such as 7, 27 and 127
        // must map to drawn symbols and not to the control characters of the same number.
        EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "code " << code;
        auto [place, added] = first_code.emplace(glyph, code);
        if (!added) {
            EXPECT_EQ(place->second, 0) << "code " << code << " repeats code " << place->second;
            EXPECT_EQ(code, 32);
        }
    }
    // 256 codes less the one shared blank leave 255 different glyphs.
    EXPECT_EQ(first_code.size(), 255u);
}

TEST(Cp437, TypedCharactersRoundTripToTheirCodes) {
    // Starts at 1 because code 0 cannot round-trip: its glyph is the blank, which comes back as
    // 32.
    for (int code = 1; code < 256; ++code) {
        auto typed = cp437_code(cp437_glyph(static_cast<std::uint8_t>(code)));
        ASSERT_TRUE(typed.has_value()) << "code " << code;
        EXPECT_EQ(*typed, code);
    }
    EXPECT_EQ(cp437_code(U' '), 32);
}

TEST(Cp437, CharactersOutsideTheCodePageAreNotFound) {
    // Control characters are not found even where the code of the same number has a glyph: U+001B
    // is no key to code 27, whose glyph is the left arrow.
    for (char32_t character :
         {U'\u0001', U'\u001B', U'\u007F', U'\u0080', U'\u009B', U'€', U'Ā', U'😀', U'\u2028'}) {
        EXPECT_FALSE(cp437_code(character).has_value())
            << std::hex << static_cast<std::uint32_t>(character);
    }
}

TEST(Cp437, AsciiFallbackShowsPrintableAsciiAndOneSubstitute) {
    // The three blanks 0, 32 and 255 all show as a space; 127 gets the substitute although it lies
    // below 128.
    const std::pair<int, char> cases[] = {{65, 'A'},
                                          {126, '~'},
                                          {33, '!'},
                                          {0, ' '},
                                          {32, ' '},
                                          {255, ' '},
                                          {1, ASCII_SUBSTITUTE},
                                          {127, ASCII_SUBSTITUTE},
                                          {200, ASCII_SUBSTITUTE}};
    for (auto [code, shown] : cases) {
        EXPECT_EQ(ascii_glyph(static_cast<std::uint8_t>(code)), shown) << "code " << code;
    }
}
