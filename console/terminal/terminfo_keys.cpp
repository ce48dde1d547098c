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

#include <cerrno>
#include <cstring>

#include "console/terminal/terminal.h"
#include "console/terminal/terminal_internal.h"

// Last, since term.h defines a macro for every capability name; curses.h only declares what
// libtinfo has beyond term.h (use_extended_names, OK, TRUE).
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace {

// The string of one capability of the current terminal; empty when absent or cancelled.
std::string capability_string(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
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

std::string terminfo_string(const char* name) {
    return without_padding(capability_string(name));
}

int terminfo_number(const char* name) {
    return tigetnum(name);
}

bool terminfo_flag(const char* name) {
    return tigetflag(name) > 0;
}

std::string terminfo_parameterised(const std::string& text, int first, int second) {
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
