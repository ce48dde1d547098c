// A set-up screen for the console tests, filled with a pattern that shows every scroll.
//
// Row r is filled with the letter 'A' + r - 1 (A to Y) in attribute 7, so the first cell of
// each row tells which row's contents stand there after scrolling: the signature of a screen
// is those 25 first cells.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "tests/support/memory_host.h"

// The signature of the untouched pattern.
inline const std::string PATTERN = "ABCDEFGHIJKLMNOPQRSTUVWXY";

// The screen as start-up leaves it, then the pattern.
inline void set_up_pattern_screen() {
    reset_program_state_with_screen();
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int col = 1; col <= SCREEN_COLS; ++col) {
            store_cell(row, col, 'A' + row - 1, NORMAL_ATTRIBUTE);
        }
    }
}

// The first cell of every row.
inline std::string screen_signature() {
    std::string signature;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        signature += screen_row(row)[0];
    }
    return signature;
}

// The text of a row from a column on, for the given length.
inline std::string row_text(int row, int col, std::size_t length) {
    return screen_row(row).substr(static_cast<std::size_t>(col - 1), length);
}

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override { set_up_pattern_screen(); }
};
