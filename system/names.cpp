// File name checks: a typed name tested against the PC name rules and completed to its
// canonical form.
//
// The canonical form is the drive letter, ":", the absolute directory path and components of
// at most eight name characters, a dot and three extension characters, letters in upper
// case, at most 129 characters in all. It is built one typed character at a time, with the
// component being scanned tracked in a small record; a broken rule ends the program. The
// host side of names (drives, host paths) lives in host_names.cpp.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "system/failure.h"
#include "system/names.h"
#include "system/text.h"

namespace {

constexpr std::size_t BASE_NAME_LIMIT = 8;
constexpr std::size_t EXTENSION_LIMIT = 3;
constexpr std::string_view FORBIDDEN_CHARACTERS = "\"+,:;<=>[]|";
constexpr std::size_t ROOT_LENGTH = 3; // "C:\\"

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

// The canonical name under construction, how much of it is the current directory (which does
// not count towards the limit), and the first rule broken.
struct NameScan {
    std::string result;
    Component component;
    std::size_t uncounted = 0; // characters of the current directory kept in the result
    FailureCode failure = 0;
};

bool is_separator(unsigned char c) {
    return c == '\\' || c == '/';
}

bool is_forbidden(unsigned char c) {
    return c < 32 || FORBIDDEN_CHARACTERS.find(static_cast<char>(c)) != std::string_view::npos;
}

// Notes a broken rule (the first one counts); false, so that a step can end with it.
bool bad_name(NameScan& scan) {
    if (scan.failure == 0) {
        scan.failure = ERR_BAD_FILE_NAME;
    }
    return false;
}

// Appends one character to the result; the one that would make the counted part 130 long
// fails.
bool append(NameScan& scan, char c) {
    if (scan.result.size() - scan.uncounted >= CANONICAL_NAME_LIMIT) {
        return bad_name(scan);
    }
    scan.result.push_back(c);
    ++scan.component.length;
    return true;
}

// Drops a "." or ".." component from the result: "." alone, ".." with the component before
// it. Above the root (no component before it) the name fails.
bool remove_dot_component(NameScan& scan) {
    std::size_t cut = scan.component.start;
    if (scan.component.leading_dots == 2) {
        // cut - 1 is the separator before the "..", index 2 the root separator.
        if (cut - 1 <= 2) {
            return bad_name(scan);
        }
        cut = scan.result.find_last_of("\\/", cut - 2) + 1;
    }
    scan.result.resize(cut);
    // Above the current directory the components are the name's own: they count.
    scan.uncounted = std::min(scan.uncounted, cut - ROOT_LENGTH);
    return true;
}

// A separator ends the component; a "." or ".." component goes, and its separator with it.
bool end_component(NameScan& scan, char separator) {
    const bool kept =
        scan.component.leading_dots > 0 ? remove_dot_component(scan) : append(scan, separator);
    scan.component = Component{scan.result.size()};
    return kept;
}

// A "." starts or continues a leading "." or "..", or ends the base name.
bool take_dot(NameScan& scan) {
    Component& component = scan.component;
    if (component.length == 0 || (component.leading_dots == 1 && component.length == 1)) {
        ++component.leading_dots;
        return append(scan, '.');
    }
    if (component.leading_dots > 0 || component.has_dot) {
        return bad_name(scan);
    }
    component.has_dot = true;
    return append(scan, '.');
}

// A name character: the ninth of a base name gets a "." before it, an extension keeps three.
bool take_name_character(NameScan& scan, char c) {
    Component& component = scan.component;
    if (component.leading_dots > 0) {
        return bad_name(scan);
    }
    if (c == '*' || c == '?') {
        component.has_wildcard = true;
    }
    if (!component.has_dot && component.base_length == BASE_NAME_LIMIT) {
        component.has_dot = true;
        if (!append(scan, '.')) {
            return false;
        }
    }
    if (!component.has_dot) {
        ++component.base_length;
        return append(scan, c);
    }
    if (component.extension_length < EXTENSION_LIMIT) {
        ++component.extension_length;
        return append(scan, c);
    }
    return true;
}

// One typed character of the rest of the name.
bool take_character(NameScan& scan, char typed) {
    const auto c = static_cast<unsigned char>(typed);
    if (is_separator(c)) {
        return end_component(scan, typed);
    }
    if (c == '.') {
        return take_dot(scan);
    }
    if (is_forbidden(c)) {
        return bad_name(scan);
    }
    return take_name_character(scan, upper_case_letter(typed));
}

// The drive and directory part: the typed drive or the current one, and the current
// directory of that drive unless the rest begins with a separator. A working directory that
// no longer exists gives a relative name no path at all.
FailureCode start_result(NameScan& scan, char drive, std::string_view rest,
                         const NameContext& context) {
    scan.result = {drive, ':'};
    if (!rest.empty() && is_separator(static_cast<unsigned char>(rest.front()))) {
        return 0;
    }
    const std::optional<std::string> directory = drive_directory(context, drive);
    if (!directory) {
        return ERR_DEVICE_UNAVAILABLE;
    }
    if (!context.has_directory) {
        return ERR_PATH_NOT_FOUND;
    }
    scan.result += *directory;
    if (scan.result.back() != '\\') {
        scan.result.push_back('\\');
    }
    scan.uncounted = scan.result.size() - ROOT_LENGTH;
    return 0;
}

// The last component: a "." or ".." goes with the separator before it (not the root's); a
// wildcard in it fails.
bool end_name(NameScan& scan) {
    if (scan.component.leading_dots > 0) {
        if (!remove_dot_component(scan)) {
            return false;
        }
        if (scan.result.size() > ROOT_LENGTH) {
            scan.result.pop_back();
        }
        return true;
    }
    return !scan.component.has_wildcard || bad_name(scan);
}

} // namespace

// Tests the name character by character and completes it, stopping at the first broken rule.
NameCheck check_file_name(std::string_view name, const NameContext& context) {
    NameScan scan;
    char drive = context.current_drive;
    std::string_view rest = name;
    if (has_drive_prefix(name)) {
        drive = upper_case_letter(name[0]);
        rest = name.substr(2);
    }
    if (const FailureCode failure = start_result(scan, drive, rest, context); failure != 0) {
        return {{}, failure};
    }
    scan.component = Component{scan.result.size()};
    for (const char typed : rest) {
        if (!take_character(scan, typed)) {
            return {{}, scan.failure};
        }
    }
    if (!end_name(scan)) {
        return {{}, scan.failure};
    }
    return {scan.result, 0};
}

std::string normalize_file_name(std::string_view name, const NameContext& context,
                                std::source_location site) {
    NameCheck check = check_file_name(name, context);
    if (check.failure != 0) {
        raise_failure(check.failure, site);
    }
    return std::move(check.canonical);
}

bool equal_ignoring_case(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (upper_case_letter(left[i]) != upper_case_letter(right[i])) {
            return false;
        }
    }
    return true;
}

bool has_drive_prefix(std::string_view name) {
    return name.size() >= 2 && name[1] == ':';
}
