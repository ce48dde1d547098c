// Measurement 7: the value panel's cost. The editor runs in three terminals at once on the same
// page file: 80 x 25, where it shows neither the information line nor the panel; 80 x 26, with
// the line under the page; 120 x 40, with the line as wide as the terminal and the panel right of
// the page. Every page's PgDn goes to each in turn, and then cursor keys to the one at 120 x 40.
//
// The screen model keeps 80 x 25 cells only, so a key's output counts as complete once bytes
// came and then nothing more for the pace's idle gap; its time runs from the key to its last
// byte, as in measurement 1.
#pragma once

#include "bench/figures.h"
#include "bench/programs.h"
#include "bench/terminal_runs.h"

// The cursor keys pressed at 120 x 40 after the pages: Right along the first row, then Down.
constexpr int PANEL_RIGHT_MOVES = 60;
constexpr int PANEL_DOWN_MOVES = 20;

// One run of measurement 7 on the pages of `pages`, adding its samples to `figures`.
void measure_panel_run(const Program& editor, const BenchContext& context, const PageFile& pages,
                       PanelFigures& figures);
