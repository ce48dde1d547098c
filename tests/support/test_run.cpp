// Running code that ends the program inside a test, and temporary directories for files.
#include "tests/support/test_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "system/channel.h"
#include "system/file_host.h"

namespace {

// Takes the failure code at the moment of the throw, so the caught ProgramExit keeps it even if
// the termination is reset afterwards.
[[noreturn]] void throw_exit(int status) {
    throw ProgramExit{status, termination().code};
}

} // namespace

void reset_system_state() {
    close_all_channels();
    file_host() = host_file_calls();
    termination() = Termination{};
    // Must follow the line above, which replaces the whole Termination and would wipe the hook.
    termination().exit_process = throw_exit;
    setup_channels();
}

ProgramExit run_until_exit(const std::function<void()>& body) {
    try {
        // Only ProgramExit is caught; any other exception passes on to the caller.
        body();
    } catch (const ProgramExit& exit) {
        return exit;
    }
    // This failure does not stop the test, so a result is still returned, with status -1.
    ADD_FAILURE() << "the program did not end";
    return ProgramExit{-1, 0};
}

TempDir::TempDir() {
    std::random_device random;
    path = std::filesystem::temp_directory_path() /
           ("quorvel-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    // The error_code overloads keep the destructor from throwing. Owner rights are added back
    // first because a directory without write permission cannot be emptied; only the top directory
    // gets them.
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string, which is how the session code sees a
    // record that is not there yet.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
