// The information line as the pane shows it, waited for like every other check.
#include "information_line.h"

#include "expectations.h"

::testing::AssertionResult information_reads(const TmuxSession& session, const std::string& text,
                                             int row) {
    std::string shown;
    const bool matched = wait_until([&] {
        const PaneScreen screen = capture_pane(session);
        if (screen.height < row) {
            return false;
        }
        shown = row_text(screen, row);
        return shown == text && cell_at(screen, row, 1).style.reverse &&
               cell_at(screen, row, screen.width).style.reverse;
    });
    if (matched) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "information line on row " << row << " \"" << shown
                                         << "\", expected \"" << text << "\"\n"
                                         << session_report(session);
}
