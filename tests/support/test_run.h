// Lets a test run code that ends the program, and look at how it ended.
//
// The termination's exit is replaced by a throw of ProgramExit, so that a test can catch
// the end of the program and then inspect the files, the screen and the report.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "system/failure.h"

struct ProgramExit {
    int status;
    FailureCode code;
};

// Resets the termination and the channel table for a new run (every channel closed), with
// the process exit replaced by a throw of ProgramExit.
void reset_system_state();

// Runs a function that is expected to end the program and returns how it ended. A function
// that returns normally fails the current test.
ProgramExit run_until_exit(const std::function<void()>& body);

// A fresh temporary directory, removed when the object goes.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

// Reads a whole file as bytes.
std::string read_file(const std::filesystem::path& path);

// Writes bytes as a whole file.
void write_file(const std::filesystem::path& path, const std::string& bytes);
