// Fuzz target: the file name checks over arbitrary names.
//
// A name either ends the program with "Bad file name" or "Device unavailable", or comes back
// in canonical form: at most 129 characters besides the current directory \A\B, drive, ":", a
// separator, no letter a to z, no forbidden character, components of at most 8 + "." + 3, no
// wildcard in the last one, and the same again when checked a second time. Its host path is
// computed too (it must never fail).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "system/names.h"
#include "tests/fuzz/fuzz_host.h"

namespace {

constexpr std::string_view FORBIDDEN = "\"+,:;<=>[]|";

// A directory for host paths to be looked up in, made once per process.
const std::string& host_directory() {
    static const std::string directory = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("quorvel-fuzz-names-" + std::to_string(getpid()));
        std::filesystem::create_directories(path / "Sub");
        return path.string();
    }();
    return directory;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Checks one component of a canonical name; a failed check aborts the run.
void check_component(std::string_view component, bool last) {
    std::size_t dot = component.find('.');
    std::size_t base = dot == std::string_view::npos ? component.size() : dot;
    if (base > 8 || component == "." || component == "..") {
        std::abort();
    }
    if (dot != std::string_view::npos && (component.size() - dot - 1 > 3 ||
                                          component.find('.', dot + 1) != std::string_view::npos)) {
        std::abort();
    }
    if (last && component.find_first_of("*?") != std::string_view::npos) {
        std::abort();
    }
}

// Whether the name as typed ends in a "." or ".." component, whose removal leaves an earlier
// component last (its wildcard was not in the last component typed).
bool ends_in_dots(std::string_view name) {
    std::size_t separator = name.find_last_of("\\/");
    std::string_view last = separator == std::string_view::npos ? name : name.substr(separator + 1);
    return last == "." || last == "..";
}

void check_canonical(std::string_view canonical, char drive, bool wildcard_allowed) {
    if (canonical.size() > 129 + 4 || canonical.size() < 3 || canonical[0] != drive ||
        canonical[1] != ':' || !is_separator(canonical[2])) {
        std::abort();
    }
    std::size_t start = 3;
    for (std::size_t at = 3; at <= canonical.size(); ++at) {
        if (at < canonical.size()) {
            auto c = static_cast<unsigned char>(canonical[at]);
            if (c < 32 || (c >= 'a' && c <= 'z') ||
                FORBIDDEN.find(char(c)) != std::string_view::npos) {
                std::abort();
            }
        }
        if (at == canonical.size() || is_separator(canonical[at])) {
            if (at > start || at == canonical.size()) {
                check_component(canonical.substr(start, at - start),
                                at == canonical.size() && !wildcard_allowed);
            }
            start = at + 1;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 300) {
        return 0;
    }
    std::string_view name(reinterpret_cast<const char*>(data), size);
    NameContext context{'C', "\\A\\B", host_directory()};
    char drive = 'C';
    if (size >= 2 && name[1] == ':') {
        drive = name[0] >= 'a' && name[0] <= 'z' ? char(name[0] - 32) : name[0];
    }
    reset_fuzz_run();
    try {
        std::string canonical = normalize_file_name(name, context);
        check_canonical(canonical, drive, ends_in_dots(name));
        if (normalize_file_name(canonical, context) != canonical) {
            std::abort();
        }
        host_path(name, context);
    } catch (const FuzzExit& exit) {
        if (exit.code != ERR_BAD_FILE_NAME && exit.code != ERR_DEVICE_UNAVAILABLE) {
            std::abort();
        }
    }
    return 0;
}
