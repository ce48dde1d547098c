// Shared pieces of the system tests: a fixture with a fresh termination and channel table
// whose console output is caught, a check that a body ends in a given failure, a loop device
// over a file, and a working directory whose name is longer than PATH_MAX.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "system/failure.h"
#include "tests/support/test_run.h"

// Everything written where the console writes reports, since the last SetUp.
inline std::string& console_output() {
    static std::string output;
    return output;
}

inline void catch_console_text(std::string_view text) {
    console_output() += text;
}

// A fresh termination and channel table, with the console output caught.
inline void fresh_system_state() {
    reset_system_state();
    termination().write_teletype = catch_console_text;
    termination().write_redirected = catch_console_text;
}

class SystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh_system_state();
        console_output().clear();
    }
    void TearDown() override { reset_system_state(); }
};

// Runs body, which must end the program with the failure code; the report names message.
inline void expect_failure(const std::function<void()>& body, FailureCode code,
                           std::string_view message) {
    const ProgramExit exit = run_until_exit(body);
    EXPECT_EQ(exit.code, code);
    EXPECT_EQ(exit.status, EXIT_AFTER_FAILURE);
    EXPECT_NE(termination().report.find(std::string(message) + " in module "), std::string::npos)
        << "report: " << termination().report;
}

// A loop device over a file, made with losetup and detached again; empty name when none could
// be made (not root, no loop devices here).
struct LoopDevice {
    std::string name;
    explicit LoopDevice(const std::filesystem::path& backing) {
        if (geteuid() != 0) {
            return;
        }
        const std::string command = "losetup --find --show '" + backing.string() + "' 2>/dev/null";
        if (FILE* output = popen(command.c_str(), "r")) {
            std::array<char, 256> line{};
            if (fgets(line.data(), line.size(), output) != nullptr) {
                name = line.data();
                name.erase(name.find_last_not_of('\n') + 1);
            }
            pclose(output);
        }
    }
    ~LoopDevice() {
        if (!name.empty()) {
            EXPECT_EQ(std::system(("losetup -d " + name).c_str()), 0) << "losetup -d " << name;
        }
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
};

// A working directory whose own name is longer than PATH_MAX, made below a folder one level at
// a time (no path that long can be named at once) and removed again the same way, with the
// files made in its deepest level.
struct DeepWorkingDirectory {
    static constexpr int LEVELS = 24;
    const std::string level = std::string(200, 'd');
    std::filesystem::path previous = std::filesystem::current_path();
    explicit DeepWorkingDirectory(const std::filesystem::path& below) {
        std::filesystem::current_path(below);
        for (int i = 0; i < LEVELS; ++i) {
            std::filesystem::create_directory(level);
            std::filesystem::current_path(level);
        }
    }
    ~DeepWorkingDirectory() {
        if (DIR* listing = opendir(".")) {
            while (const dirent* entry = readdir(listing)) {
                unlink(entry->d_name);
            }
            closedir(listing);
        }
        for (int i = 0; i < LEVELS; ++i) {
            if (chdir("..") != 0 || rmdir(level.c_str()) != 0) {
                break;
            }
        }
        std::filesystem::current_path(previous);
    }
    DeepWorkingDirectory(const DeepWorkingDirectory&) = delete;
    DeepWorkingDirectory& operator=(const DeepWorkingDirectory&) = delete;
};
