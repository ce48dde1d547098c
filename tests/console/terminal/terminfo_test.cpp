// The terminal layer's look-up of capabilities in an entry, held against the terminfo library's
// own (tigetstr, tigetnum, tigetflag) for every capability name of every kind, standard and
// extended, on entries chosen for their extended capabilities (xterm-256color, tmux-256color),
// their padding (vt100) and their cancelled ones (sun, pcansi).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/terminal/terminal_internal.h"

// Last, since term.h defines a macro for every capability name.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace {

constexpr const char* ENTRIES[] = {"xterm-256color", "tmux-256color", "vt100",
                                   "linux",          "sun",           "pcansi"};

void load(const char* entry) {
    const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_EQ(load_terminal_entry(entry, fd), "") << entry;
    close(fd);
}

// The library's string without its padding ("$<5>"); empty when absent or cancelled.
std::string library_string(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    std::string text = value;
    for (std::size_t start = text.find("$<"); start != std::string::npos;
         start = text.find("$<", start)) {
        const std::size_t end = text.find('>', start);
        if (end == std::string::npos) {
            break;
        }
        text.erase(start, end + 1 - start);
    }
    return text;
}

// The names of the entry's extended capabilities of one kind (0 booleans, 1 numbers, 2 strings).
std::vector<std::string> extended_names(int kind) {
    const TERMTYPE& entry = cur_term->type;
    const int counts[] = {entry.ext_Booleans, entry.ext_Numbers, entry.ext_Strings};
    int first = 0;
    for (int before = 0; before < kind; ++before) {
        first += counts[before];
    }
    return {entry.ext_Names + first, entry.ext_Names + first + counts[kind]};
}

TEST(EntryLookUp, AgreesWithTheLibrarysOwnOnEveryName) {
    for (const char* entry : ENTRIES) {
        SCOPED_TRACE(entry);
        load(entry);
        std::vector<std::string> strings(strnames, strnames + STRCOUNT);
        std::vector<std::string> numbers(numnames, numnames + NUMCOUNT);
        std::vector<std::string> flags(boolnames, boolnames + BOOLCOUNT);
        for (const std::string& name : extended_names(2)) {
            strings.push_back(name);
        }
        for (const std::string& name : extended_names(1)) {
            numbers.push_back(name);
        }
        for (const std::string& name : extended_names(0)) {
            flags.push_back(name);
        }
        int present = 0;
        for (const std::string& name : strings) {
            EXPECT_EQ(terminfo_string(name.c_str()), library_string(name.c_str())) << name;
            present += !library_string(name.c_str()).empty();
        }
        // Numbers come from the entry's copy in 16 bits: above 32767 (pairs#0x10000) they read
        // as 32767, which is still more than any count of colours or cells the program asks.
        for (const std::string& name : numbers) {
            const int expected = tigetnum(name.c_str());
            EXPECT_EQ(std::max(terminfo_number(name.c_str()), -1),
                      expected >= 0 ? std::min(expected, 32767) : -1)
                << name;
        }
        for (const std::string& name : flags) {
            EXPECT_EQ(terminfo_flag(name.c_str()), tigetflag(name.c_str()) > 0) << name;
        }
        // Names of no capability, and one of another kind.
        EXPECT_EQ(terminfo_string("no-such-capability"), "");
        EXPECT_EQ(terminfo_string("cols"), "");
        EXPECT_LT(terminfo_number("cup"), 0);
        EXPECT_FALSE(terminfo_flag("cup"));
        EXPECT_GT(present, 20);
    }
    load("xterm-256color");
    EXPECT_EQ(terminfo_string("kNXT5"), "\x1b[6;5~"); // an extended one the keys need
}

// Once released, the entry gives nothing any more, and parameterised strings taken from it
// before are still filled in.
TEST(EntryLookUp, AfterTheReleaseOnlyTheStringsTakenOutRemain) {
    load("xterm-256color");
    const std::string cup = terminfo_string("cup");
    ASSERT_FALSE(cup.empty());
    release_terminal_entry();
    EXPECT_EQ(terminfo_string("cup"), "");
    EXPECT_LT(terminfo_number("cols"), 0);
    EXPECT_FALSE(terminfo_flag("am"));
    EXPECT_EQ(terminfo_parameterised(cup, 4, 9), "\x1b[5;10H");
    release_terminal_entry(); // a second release does nothing
}

} // namespace
