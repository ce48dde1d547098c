// The value panel's cost, key by key in three terminals at once (panel_runs.h).
//
// The three editors run on one CPU and the benchmark on another where the machine has two, as
// in the key-by-key PgDn of measurement 1, and take their turns in an order that rotates from
// page to page, so that neither the CPU's pace nor the order favours one of them.
#include "bench/panel_runs.h"

#include <sched.h>

#include <array>
#include <string>

namespace {

constexpr int TERMINALS = 3;
// 80 x 25, 80 x 26, 120 x 40.
constexpr std::array<int, TERMINALS> COLS = {80, 80, 120};
constexpr std::array<int, TERMINALS> ROWS = {25, 26, 40};
constexpr int FULL = 0;
constexpr int LINE = 1;
constexpr int PANEL = 2;

// Output that came, and then nothing for the idle gap.
WaitRule any_output(int idle_ms) {
    WaitRule rule;
    rule.idle_ms = idle_ms;
    rule.timeout_ms = NATIVE_PACE.timeout_ms;
    return rule;
}

// Starts the editor on the page file in a terminal of cols x rows and leaves its title screen;
// false when the first page did not come.
bool start_on_pages(const Program& editor, const BenchContext& context, const std::string& file,
                    int cols, int rows, Session& session) {
    std::vector<std::string> argv = {editor.path};
    argv.insert(argv.end(), editor.options.begin(), editor.options.end());
    argv.push_back(file);
    session = start_session(argv, context.environment, context.folder, rows, cols);
    if (session.pid <= 0 ||
        !read_burst(session, session.exec_at, any_output(NATIVE_PACE.start_idle_ms)).complete) {
        return false;
    }
    const Clock::time_point pressed = Clock::now();
    send_keys(session, TITLE_KEY);
    return read_burst(session, pressed, any_output(NATIVE_PACE.start_idle_ms)).complete;
}

// Sends a key and reads what it caused.
Burst press(Session& session, const std::string& key) {
    const Clock::time_point pressed = Clock::now();
    send_keys(session, key);
    return read_burst(session, pressed, any_output(NATIVE_PACE.idle_ms));
}

// The cursor keys at 120 x 40, each one sample; false when one caused no output.
bool measure_moves(Session& session, const TerminalKeys& keys, PanelFigures& figures) {
    for (int move = 0; move < PANEL_RIGHT_MOVES + PANEL_DOWN_MOVES; ++move) {
        const Burst burst = press(session, move < PANEL_RIGHT_MOVES ? keys.right : keys.down);
        if (!burst.complete) {
            return false;
        }
        figures.move_bytes.push_back(static_cast<double>(burst.bytes));
    }
    return true;
}

} // namespace

void measure_panel_run(const Program& editor, const BenchContext& context, const PageFile& pages,
                       PanelFigures& figures) {
    std::array<Session, TERMINALS> sessions;
    const CpuPinning pinning = start_pinning();
    bool shown = true;
    for (int which = 0; which < TERMINALS && shown; ++which) {
        shown =
            start_on_pages(editor, context, pages.file, COLS[which], ROWS[which], sessions[which]);
        pin_program(pinning, sessions[which].pid);
    }
    const int presses =
        std::min<int>(context.presses, static_cast<int>(pages.data.size() / 2000) - 1);
    for (int page = 1; shown && page <= presses; ++page) {
        std::array<Burst, TERMINALS> bursts;
        for (int turn = 0; turn < TERMINALS && shown; ++turn) {
            const int which = (page + turn) % TERMINALS;
            bursts[which] = press(sessions[which], editor.page_down);
            shown = bursts[which].complete;
        }
        if (shown) {
            figures.full_seconds.push_back(bursts[FULL].seconds);
            figures.line_seconds.push_back(bursts[LINE].seconds);
            figures.panel_seconds.push_back(bursts[PANEL].seconds);
            figures.ratios.push_back(bursts[PANEL].seconds / bursts[FULL].seconds);
            figures.line_bytes.push_back(static_cast<double>(bursts[LINE].bytes));
            figures.panel_page_bytes.push_back(static_cast<double>(bursts[PANEL].bytes));
            figures.panel_bytes.push_back(
                static_cast<double>(bursts[PANEL].bytes - bursts[LINE].bytes));
        }
    }
    if (!shown || !measure_moves(sessions[PANEL], context.keys, figures)) {
        ++figures.incomplete;
    }
    for (Session& session : sessions) {
        if (session.pid > 0) {
            end_session(session, editor.quit_keys, 2000);
        }
    }
    end_pinning(pinning);
}
