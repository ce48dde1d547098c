// Terminfo: the key strings of an entry, looked up by the capability names of TERMINFO_KEYS,
// and the current terminal's capabilities for the rest of the terminal layer.
//
// The entry is loaded into a TERMINAL of its own and thrown away afterwards, so that a
// terminal already set up (the screen's) stays current and untouched. Extended capabilities
// (kNXT5 and the like) are found because extended names are switched on. An unknown entry
// gives no strings at all; a capability the entry lacks is left out. The screen's entry is
// loaded once, on the terminal itself, which also tells whether it can drive the screen. This is
// the one file that includes term.h, whose macros for every capability name (lines, bell,
// cursor_visible ...) would clash with the console's own names elsewhere.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "console/terminal/terminal.h"
#include "console/terminal/terminal_internal.h"

// Last, since term.h defines a macro for every capability name; curses.h only declares what
// libtinfo has beyond term.h (use_extended_names, OK, TRUE).
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace {

// A string capability's value in an entry that the entry leaves out with "@".
const char* const CANCELLED_STRING_VALUE = reinterpret_cast<const char*>(-1);

// The standard string capabilities by name: each slot holds a place in the library's list of
// names (strnames, which is also their order in an entry) plus one, 0 for an empty slot, at the
// name's hash or after it. The library's own look-up (tigetstr) builds a table of all
// capability names on the heap, 8 KiB, and keeps it for the rest of the run.
constexpr std::size_t NAME_SLOTS = 1024; // a power of two, more than twice STRCOUNT

std::size_t name_hash(const char* name) {
    std::size_t hash = 2166136261u;
    for (; *name != '\0'; ++name) {
        hash = (hash ^ static_cast<unsigned char>(*name)) * 16777619u;
    }
    return hash & (NAME_SLOTS - 1);
}

const std::array<std::uint16_t, NAME_SLOTS>& string_slots() {
    static std::array<std::uint16_t, NAME_SLOTS> slots = {};
    static bool filled = false;
    if (!filled) {
        for (std::size_t place = 0; place < STRCOUNT; ++place) {
            std::size_t slot = name_hash(strnames[place]);
            while (slots[slot] != 0) {
                slot = (slot + 1) & (NAME_SLOTS - 1);
            }
            slots[slot] = static_cast<std::uint16_t>(place + 1);
        }
        filled = true;
    }
    return slots;
}

// The place of a standard string capability's name, or -1.
int standard_string_place(const char* name) {
    const auto& slots = string_slots();
    for (std::size_t slot = name_hash(name); slots[slot] != 0;
         slot = (slot + 1) & (NAME_SLOTS - 1)) {
        if (std::strcmp(strnames[slots[slot] - 1], name) == 0) {
            return slots[slot] - 1;
        }
    }
    return -1;
}

// The place of a name among `count` names, or -1.
int linear_place(const char* const* names, int count, const char* name) {
    for (int place = 0; place < count; ++place) {
        if (std::strcmp(names[place], name) == 0) {
            return place;
        }
    }
    return -1;
}

// The place of an extended capability of a kind in the entry's values of that kind, or -1:
// extended names follow the standard ones there, and in ext_Names the extended booleans come
// first, then the numbers, then the strings.
int extended_place(const TERMTYPE& entry, int names_before, int extended, int values,
                   const char* name) {
    const int place = linear_place(entry.ext_Names + names_before, extended, name);
    return place < 0 ? -1 : values - extended + place;
}

// The string of one capability of the current terminal, looked up in the entry itself; null
// when absent or cancelled.
const char* capability_value(const char* name) {
    if (cur_term == nullptr) {
        return nullptr;
    }
    const TERMTYPE& entry = cur_term->type;
    int place = standard_string_place(name);
    if (place < 0) {
        place = extended_place(entry, entry.ext_Booleans + entry.ext_Numbers, entry.ext_Strings,
                               entry.num_Strings, name);
    }
    const char* value = place < 0 ? nullptr : entry.Strings[place];
    return value == CANCELLED_STRING_VALUE ? nullptr : value;
}

// The string of one capability of the current terminal; empty when absent or cancelled.
std::string capability_string(const char* name) {
    const char* value = capability_value(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Loads an entry into a TERMINAL of its own, runs look_up on it while it is current, then
// puts the previous terminal back. False when the entry is unknown.
template <typename LookUp>
bool with_entry(const std::string& terminal_name, LookUp look_up) {
    if (terminal_name.empty()) {
        return false;
    }
    use_extended_names(TRUE);
    // A descriptor that is no terminal: loading the entry must not touch the real one's modes.
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without a current terminal, setupterm loads a new one instead of reusing the screen's.
    TERMINAL* const previous = set_curterm(nullptr);
    int error = 0;
    const bool found = setupterm(terminal_name.c_str(), null_fd, &error) == OK;
    if (found) {
        TERMINAL* const loaded = cur_term;
        look_up();
        set_curterm(previous);
        del_curterm(loaded);
    } else {
        set_curterm(previous);
    }
    if (null_fd >= 0) {
        close(null_fd);
    }
    return found;
}

// A terminfo string without its padding ("$<5>"), which only tputs understands.
std::string without_padding(std::string text) {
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

} // namespace

std::string load_terminal_entry(const std::string& terminal_name, int fd) {
    if (terminal_name.empty()) {
        return "TERM is not set";
    }
    use_extended_names(TRUE); // Ss and Se are extended capabilities
    // setupterm makes a new entry current without freeing the one before it, so a second
    // load (a test trying several terminal types) frees the first itself.
    if (cur_term != nullptr) {
        del_curterm(cur_term);
    }
    int error = 0;
    if (setupterm(terminal_name.c_str(), fd, &error) != OK) {
        // An entry that could not be read for want of a descriptor is no unknown type.
        const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (probe < 0) {
            return "cannot read the terminfo entry of \"" + terminal_name +
                   "\": " + std::strerror(errno);
        }
        close(probe);
        return "unknown terminal type \"" + terminal_name + "\" (no terminfo entry)";
    }
    if (capability_string("cup").empty()) {
        return "terminal type \"" + terminal_name + "\" cannot move the cursor";
    }
    return {};
}

void release_terminal_entry() {
    if (cur_term != nullptr) {
        del_curterm(cur_term);
    }
}

std::string terminfo_string(const char* name) {
    return without_padding(capability_string(name));
}

// The entry's numbers as the library keeps them for reading, in 16 bits: one above 32767
// (pairs#0x10000) reads as 32767, still more than any count of colours or cells asked here.
int terminfo_number(const char* name) {
    if (cur_term == nullptr) {
        return -1;
    }
    const TERMTYPE& entry = cur_term->type;
    int place = linear_place(numnames, NUMCOUNT, name);
    if (place < 0) {
        place =
            extended_place(entry, entry.ext_Booleans, entry.ext_Numbers, entry.num_Numbers, name);
    }
    return place < 0 ? -1 : entry.Numbers[place];
}

bool terminfo_flag(const char* name) {
    if (cur_term == nullptr) {
        return false;
    }
    const TERMTYPE& entry = cur_term->type;
    int place = linear_place(boolnames, BOOLCOUNT, name);
    if (place < 0) {
        place = extended_place(entry, 0, entry.ext_Booleans, entry.num_Booleans, name);
    }
    return place >= 0 && entry.Booleans[place] > 0;
}

[[gnu::hot]] std::string terminfo_parameterised(const std::string& text, int first, int second) {
    if (text.empty()) {
        return {};
    }
    const char* result = tiparm(text.c_str(), first, second);
    return result == nullptr ? std::string() : std::string(result);
}

std::vector<KeySequence> current_key_sequences() {
    std::vector<KeySequence> sequences;
    for (const TerminfoKey& entry : TERMINFO_KEYS) {
        std::string bytes = capability_string(entry.name);
        if (!bytes.empty()) {
            sequences.push_back({std::move(bytes), entry.key});
        }
    }
    return sequences;
}

std::vector<KeySequence> terminfo_key_sequences(const std::string& terminal_name) {
    std::vector<KeySequence> sequences;
    with_entry(terminal_name, [&sequences] { sequences = current_key_sequences(); });
    return sequences;
}
