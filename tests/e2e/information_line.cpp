// The information line as the pane shows it, waited for like every other check.
#include "tests/e2e/information_line.h"

#include "tests/e2e/expectations.h"

::testing::AssertionResult information_reads(const TmuxSession& session, const std::string& text,
                                             int row, bool colours) {
    // Declared outside the lambda so that the failure message can print what the last poll found.
    std::string differences;
    const Reading reading = pane_reading(session, colours);
    const bool matched = wait_until([&] {
        // Captures afresh on each poll; a pane still shorter than `row` counts as a difference, so
        // a resize under way is waited out.
        differences = information_differences(capture_pane(session), row, text, reading);
        return differences.empty();
    });
    if (matched) {
        return ::testing::AssertionSuccess();
    }
    // The report is made after the last poll, so its screen may be newer than the differences.
    return ::testing::AssertionFailure()
           << "information line on row " << row << ", expected \"" << text << "\":\n"
           << differences << session_report(session);
}
