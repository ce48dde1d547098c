// Checks on the information line as the pane shows it: under the page on 26 rows or more, on
// the terminal's last row below 25 rows, in reverse video across the whole row.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmux_session.h"

// Whether the pane's row `row` (1-based) comes to read exactly `text` (trailing blanks aside),
// every cell of the row in the information line's style (page_oracle.h), or, for an empty
// text, in the page's normal style: no bar. Without colours only reverse video tells.
::testing::AssertionResult information_reads(const TmuxSession& session, const std::string& text,
                                             int row = 26, bool colours = true);
