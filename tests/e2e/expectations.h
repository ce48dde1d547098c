// The end-to-end tests' checks on a running editor: each waits (by polling, up to WAIT_LIMIT)
// for the screen, the cursor, a file or the exit status to become what the test expects, and
// on failure says what was there instead.
//
// Also the steps every test shares: putting a file in place, starting the editor on it and
// leaving the title screen, and the key bytes of the Alt keys.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "page_oracle.h"
#include "tmux_driver.h"

// Alt with a letter, as a terminal sends it: ESC, then the letter.
inline const std::string ALT_B = "\033b";
inline const std::string ALT_C = "\033c";
inline const std::string ALT_N = "\033n";

// The title screen's first two lines.
inline const std::string TITLE_LINE_1 = " *** QUORVEL";
inline const std::string TITLE_LINE_2 = " VERSION 1.2";
inline const std::string HIT_ANY_KEY = "Hit any key to return to system";

// Whether the screen comes to show the expected cells (glyphs, and attributes when `colours`).
::testing::AssertionResult screen_shows(const TmuxSession& session, const ExpectedScreen& expected,
                                        bool colours = true);

// The report line of a numbered error: message, module field and call site.
std::regex report_pattern(const std::string& message);

// The row of the screen on which a pattern matches, 0 when none.
int row_matching(const Screen& screen, const std::regex& pattern);

// Whether a report line for this message comes to appear on the screen; returns its row.
::testing::AssertionResult report_appears(const TmuxSession& session, const std::string& message,
                                          int* row = nullptr);

// Whether the visible cursor comes to stand, shown, at (row, col).
::testing::AssertionResult cursor_shown_at(const TmuxSession& session, int row, int col);

// Whether a text comes to appear somewhere on the screen.
::testing::AssertionResult text_appears(const TmuxSession& session, const std::string& text);

// Whether the file comes to hold exactly these bytes.
::testing::AssertionResult file_holds(const std::filesystem::path& path, const std::string& bytes);

// Whether the editor comes to end, with this exit status.
::testing::AssertionResult ends_with_status(const TmuxSession& session, int status);

// Whether the terminal comes to be given back: the alternate screen left, the keypad modes
// reset and the cursor shown.
::testing::AssertionResult terminal_given_back(const TmuxSession& session);

// Presses a key again and again until the editor ends: the key wait before "Hit any key to
// return to system" discards keys typed ahead, so one press may come too early.
::testing::AssertionResult key_ends_editor(const TmuxSession& session, int status);

// Waits for the title screen, then presses a key to leave it.
void leave_title_screen(const TmuxSession& session);

// Writes a file into the session's working directory, starts the editor on it and leaves the
// title screen.
void open_in_editor(TmuxSession& session, const std::string& name, const std::string& contents,
                    SessionOptions options = {});

// A test case's description as a name for a parameterised test: letters and digits only.
std::string case_name(const std::string& description);

// Names the instances of a parameterised test after their cases' `what`.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& instance) const {
        return case_name(instance.param.what);
    }
};

// The options of a session that starts the editor with these arguments.
SessionOptions with_arguments(const std::vector<std::string>& arguments);

// Bytes of a recognisable test pattern: no 0 or 255 bytes, so that the page shows no markers.
std::string plain_pattern(std::size_t length);
