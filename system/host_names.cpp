// The host side of file names: the one drive C:, its current directory, and host paths.
//
// Drive C: is the host's "/"; its current directory is the working directory, in PC form
// ("\" separators, upper case) for the name checks. A host path is the working directory's
// own host path (split at "/" only) followed by the name as typed: "\" and "/" both separate,
// "." and ".." are resolved, blanks and a final "." at the end of a component are dropped, and
// a component missing as written is matched ignoring case. A path too long for the host (below a
// working directory whose own name is longer than PATH_MAX) is given relative to the working
// directory instead. Nothing here ends the program, so the bundled command interpreter can use
// it on its own.
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/names.h"
#include "system/text.h"

namespace {

constexpr std::string_view TYPED_SEPARATORS = "\\/";
constexpr std::string_view HOST_SEPARATOR = "/";
constexpr std::string_view PARENT = "..";
// The longest path handed to the host as it is: room for one more component below it, so
// that an entry looked up in a directory so named is within PATH_MAX too.
constexpr std::size_t LONGEST_ABSOLUTE_PATH = PATH_MAX - NAME_MAX - 2;

bool is_separator(char c) {
    return TYPED_SEPARATORS.find(c) != std::string_view::npos;
}

// The host path of a list of components below the root.
std::string path_of_components(const std::vector<std::string>& components) {
    std::string path(HOST_SEPARATOR);
    for (const std::string& component : components) {
        path = joined_host_path(path, component);
    }
    return path;
}

// Splits text at any of the separators given, dropping empty components.
std::vector<std::string> split_components(std::string_view text, std::string_view separators) {
    std::vector<std::string> components;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(separators, begin), text.size());
        if (end > begin) {
            components.emplace_back(text.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return components;
}

// A typed component as the PC reads it: blanks at its end and then a final "." dropped, so
// that "DATA.TXT  " is "DATA.TXT" and "DATA." is "DATA". A component of dots only ("." and
// "..") keeps its meaning.
std::string pc_component(std::string component) {
    component.erase(component.find_last_not_of(' ') + 1);
    if (component.ends_with('.') && component.find_first_not_of('.') != std::string::npos) {
        component.pop_back();
        component.erase(component.find_last_not_of(' ') + 1);
    }
    return component;
}

// The path by which the host reaches a list of components below the root: the absolute path,
// or where that is too long, the same path relative to the working directory (as many ".." as
// it climbs out of it, then the rest), which the kernel follows however long the working
// directory's own name is.
std::string reachable_path(const std::vector<std::string>& components, const NameContext& context) {
    std::string absolute = path_of_components(components);
    if (absolute.size() <= LONGEST_ABSOLUTE_PATH || !context.has_directory) {
        return absolute;
    }
    const std::vector<std::string> base = split_components(context.host_directory, HOST_SEPARATOR);
    const std::size_t common = static_cast<std::size_t>(
        std::mismatch(base.begin(), base.end(), components.begin(), components.end()).first -
        base.begin());
    std::vector<std::string> relative(base.size() - common, std::string(PARENT));
    relative.insert(relative.end(), components.begin() + static_cast<std::ptrdiff_t>(common),
                    components.end());
    std::string path = relative.empty() ? "." : relative.front();
    for (std::size_t i = 1; i < relative.size(); ++i) {
        path = joined_host_path(path, relative[i]);
    }
    return path.size() < absolute.size() ? path : absolute;
}

// Adds one typed component to a path: "." stays, ".." goes up (at the root it stays at the
// root), any other is matched against the directory so far.
void add_typed_component(std::vector<std::string>& path, std::string typed,
                         const NameContext& context) {
    const std::string component = pc_component(std::move(typed));
    if (component == PARENT) {
        if (!path.empty()) {
            path.pop_back();
        }
    } else if (!component.empty() && component != ".") {
        path.push_back(match_entry(reachable_path(path, context), component).value_or(component));
    }
}

// Whether a directory holds an entry of exactly that name (a dangling link counts).
bool has_entry(const std::string& directory, const std::string& entry) {
    struct stat status {};
    return lstat(joined_host_path(directory, entry).c_str(), &status) == 0;
}

// A name with its letters A to Z in lower case: how a name from the command line, whose
// letters were raised to upper case, was most likely typed.
std::string lower_case_form(std::string name) {
    for (char& c : name) {
        c = lower_case_letter(c);
    }
    return name;
}

// The name after its drive prefix ("C:"), if it has one.
std::string_view without_drive(std::string_view name) {
    return has_drive_prefix(name) ? name.substr(2) : name;
}

} // namespace

std::optional<std::string> working_directory() {
    char* const text = getcwd(nullptr, 0); // as long as the path is
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string directory = text;
    std::free(text);
    return directory;
}

std::string joined_host_path(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.ends_with('/')) {
        path += '/';
    }
    path += name;
    return path;
}

// Drive C: with the working directory; when the working directory cannot be had (it was
// removed), the context says so and relative names have no path.
NameContext host_name_context() {
    NameContext context;
    std::optional<std::string> directory = working_directory();
    if (!directory) {
        context.has_directory = false;
        return context;
    }
    context.host_directory = std::move(*directory);
    context.current_directory = context.host_directory;
    for (char& c : context.current_directory) {
        c = c == '/' ? '\\' : upper_case_letter(c);
    }
    return context;
}

// Only the current drive exists.
std::optional<std::string> drive_directory(const NameContext& context, char drive) {
    if (upper_case_letter(drive) != upper_case_letter(context.current_drive)) {
        return std::nullopt;
    }
    return context.current_directory;
}

bool is_relative_name(std::string_view name) {
    name = without_drive(name);
    return name.empty() || !is_separator(name.front());
}

// The host path of a checked name. A drive prefix is passed over (its drive was checked by
// the caller): an absolute name starts at "/", a relative one at the host directory.
std::string host_path(std::string_view name, const NameContext& context) {
    std::vector<std::string> path;
    if (is_relative_name(name)) {
        if (!context.has_directory) {
            return {};
        }
        path = split_components(context.host_directory, HOST_SEPARATOR);
    }
    name = without_drive(name);
    for (std::string& component : split_components(name, TYPED_SEPARATORS)) {
        add_typed_component(path, std::move(component), context);
    }
    return reachable_path(path, context);
}

// The exact entry when it exists (a dangling link counts), else the byte-wise smallest entry
// equal to it ignoring case. A directory that may be entered but not listed is asked for the
// entry in lower case instead; nothing when that is not there either or nothing matches.
std::optional<std::string> match_entry(const std::string& directory, const std::string& entry) {
    if (has_entry(directory, entry)) {
        return entry;
    }
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        const std::string lower = lower_case_form(entry);
        return has_entry(directory, lower) ? std::optional<std::string>(lower) : std::nullopt;
    }
    std::optional<std::string> best;
    while (const dirent* found = readdir(listing)) {
        const std::string candidate = found->d_name;
        if (candidate != "." && candidate != ".." && equal_ignoring_case(candidate, entry) &&
            (!best || candidate < *best)) {
            best = candidate;
        }
    }
    closedir(listing);
    return best;
}
