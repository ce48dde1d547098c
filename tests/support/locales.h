// A Latin-1 locale for the tests of typing in an 8-bit encoding.
//
// Few systems have one installed, so it is made with localedef (Debian `locales`) from the
// en_US source into a directory of the test program's own, found through LOCPATH. Where it
// cannot be made, the tests that need it are skipped with the reason.
#pragma once

#include <filesystem>
#include <string>

struct MadeLocale {
    std::filesystem::path directory; // the value for LOCPATH
    std::string name;                // the value for LC_ALL or LANG
    std::string problem;             // why it could not be made; empty when it was
};

// The Latin-1 locale, made on the first call; it lasts until the test program ends.
const MadeLocale& latin1_locale();
