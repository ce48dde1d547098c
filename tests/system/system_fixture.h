// Shared pieces of the system tests: a fixture with a fresh termination and channel table
// whose console output is caught, and a check that a body ends in a given failure.
#pragma once

#include <gtest/gtest.h>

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
