// File name checks: a typed name tested against the PC name rules and completed to its
// canonical form.
//
// The canonical form is the drive letter, ":", the absolute directory path and components of
// at most eight name characters, a dot and three extension characters, letters in upper
// case, at most 129 characters in all. It is built one typed character at a time, with the
// component being scanned tracked in a small record; a broken rule ends the program. The
// host side of names (drives, host paths) lives in host_names.cpp.
#include <string>
#include <string_view>

#include "failure.h"
#include "names.h"

namespace {

constexpr std::size_t BASE_NAME_LIMIT = 8;
constexpr std::size_t EXTENSION_LIMIT = 3;
constexpr std::string_view FORBIDDEN_CHARACTERS = "\"+,:;<=>[]|";

// The component being scanned: where it starts in the result and what it holds so far.
struct Component {
    std::size_t start = 0;  // index in the result of its first character
    std::size_t length = 0; // characters appended to the result so far
    int leading_dots = 0;   // 1 for ".", 2 for "..", 0 for a component with a name
    bool has_dot = false;   // the base name has ended and the extension begun
    std::size_t base_length = 0;
    std::size_t extension_length = 0;
    bool has_wildcard = false;
};

// The canonical name under construction and the site that a failure is charged to.
struct NameScan {
    std::string result;
    Component component;
    std::source_location site;
};

bool is_separator(unsigned char c) {
    return c == '\\' || c == '/';
}

bool is_forbidden(unsigned char c) {
    return c < 32 || FORBIDDEN_CHARACTERS.find(static_cast<char>(c)) != std::string_view::npos;
}

char raised(unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

[[noreturn]] void bad_name(const NameScan& scan) {
    raise_failure(ERR_BAD_FILE_NAME, scan.site);
}

// Appends one character to the result; the one that would make it 130 long fails.
void append(NameScan& scan, char c) {
    if (scan.result.size() >= CANONICAL_NAME_LIMIT) {
        bad_name(scan);
    }
    scan.result.push_back(c);
    ++scan.component.length;
}

// Drops a "." or ".." component from the result: "." alone, ".." with the component before
// it. Above the root (no component before it) the name fails.
void remove_dot_component(NameScan& scan) {
    std::size_t cut = scan.component.start;
    if (scan.component.leading_dots == 2) {
        // cut - 1 is the separator before the "..", index 2 the root separator.
        if (cut - 1 <= 2) {
            bad_name(scan);
        }
        cut = scan.result.find_last_of("\\/", cut - 2) + 1;
    }
    scan.result.resize(cut);
}

// A separator ends the component; a "." or ".." component goes, and its separator with it.
void end_component(NameScan& scan, char separator) {
    if (scan.component.leading_dots > 0) {
        remove_dot_component(scan);
    } else {
        append(scan, separator);
    }
    scan.component = Component{scan.result.size()};
}

// A "." starts or continues a leading "." or "..", or ends the base name.
void take_dot(NameScan& scan) {
    Component& component = scan.component;
    if (component.length == 0 || (component.leading_dots == 1 && component.length == 1)) {
        ++component.leading_dots;
        append(scan, '.');
        return;
    }
    if (component.leading_dots > 0 || component.has_dot) {
        bad_name(scan);
    }
    component.has_dot = true;
    append(scan, '.');
}

// A name character: the ninth of a base name gets a "." before it, an extension keeps three.
void take_name_character(NameScan& scan, char c) {
    Component& component = scan.component;
    if (component.leading_dots > 0) {
        bad_name(scan);
    }
    if (c == '*' || c == '?') {
        component.has_wildcard = true;
    }
    if (!component.has_dot && component.base_length == BASE_NAME_LIMIT) {
        component.has_dot = true;
        append(scan, '.');
    }
    if (!component.has_dot) {
        ++component.base_length;
        append(scan, c);
    } else if (component.extension_length < EXTENSION_LIMIT) {
        ++component.extension_length;
        append(scan, c);
    }
}

// The drive and directory part: the typed drive or the current one, and the current
// directory of that drive unless the rest begins with a separator. A working directory that
// no longer exists gives a relative name no path at all.
void start_result(NameScan& scan, char drive, std::string_view rest, const NameContext& context) {
    scan.result = {drive, ':'};
    if (!rest.empty() && is_separator(static_cast<unsigned char>(rest.front()))) {
        return;
    }
    const std::optional<std::string> directory = drive_directory(context, drive);
    if (!directory) {
        raise_failure(ERR_DEVICE_UNAVAILABLE, scan.site);
    }
    if (!context.has_directory) {
        raise_failure(ERR_PATH_NOT_FOUND, scan.site);
    }
    scan.result += *directory;
    if (scan.result.back() != '\\') {
        scan.result.push_back('\\');
    }
}

} // namespace

// Tests the name character by character and returns its canonical form; a broken rule ends
// the program with "Bad file name", a drive that does not exist with "Device unavailable", a
// relative name without a working directory with "Path not found".
std::string normalize_file_name(std::string_view name, const NameContext& context,
                                std::source_location site) {
    NameScan scan{{}, {}, site};
    char drive = context.current_drive;
    std::string_view rest = name;
    if (name.size() >= 2 && name[1] == ':') {
        drive = raised(static_cast<unsigned char>(name[0]));
        rest = name.substr(2);
    }
    start_result(scan, drive, rest, context);
    scan.component = Component{scan.result.size()};
    for (const char typed : rest) {
        const auto c = static_cast<unsigned char>(typed);
        if (is_separator(c)) {
            end_component(scan, typed);
        } else if (c == '.') {
            take_dot(scan);
        } else if (is_forbidden(c)) {
            bad_name(scan);
        } else {
            take_name_character(scan, raised(c));
        }
    }
    if (scan.component.leading_dots > 0) {
        remove_dot_component(scan);
        // The separator left at the end goes too, unless it is the root's.
        if (scan.result.size() > 3) {
            scan.result.pop_back();
        }
    } else if (scan.component.has_wildcard) {
        bad_name(scan);
    }
    return scan.result;
}
