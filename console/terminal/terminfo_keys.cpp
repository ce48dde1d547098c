// The key strings of a terminfo entry, looked up by the capability names of TERMINFO_KEYS.
//
// The entry is loaded into a TERMINAL of its own and thrown away afterwards, so that a
// terminal already set up (the screen's) stays current and untouched. Extended capabilities
// (kNXT5 and the like) are found because extended names are switched on. An unknown entry
// gives no strings at all; a capability the entry lacks is left out. The same loading tells
// whether an entry can drive the screen at all.
#include <fcntl.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

#include "console/terminal/terminal.h"
#include "console/terminal/terminal_internal.h"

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

} // namespace

std::vector<KeySequence> terminfo_key_sequences(const std::string& terminal_name) {
    std::vector<KeySequence> sequences;
    with_entry(terminal_name, [&sequences] {
        for (const TerminfoKey& entry : TERMINFO_KEYS) {
            std::string bytes = capability_string(entry.name);
            if (!bytes.empty()) {
                sequences.push_back({std::move(bytes), entry.key});
            }
        }
    });
    return sequences;
}

std::string terminal_problem(const std::string& terminal_name) {
    if (terminal_name.empty()) {
        return "TERM is not set";
    }
    bool addressable = false;
    if (!with_entry(terminal_name,
                    [&addressable] { addressable = !capability_string("cup").empty(); })) {
        return "unknown terminal type \"" + terminal_name + "\" (no terminfo entry)";
    }
    if (!addressable) {
        return "terminal type \"" + terminal_name + "\" cannot move the cursor";
    }
    return {};
}
