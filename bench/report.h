// Turning the collected samples into medians, the table and the verdict on each target.
//
// The table is Markdown: one row per figure, one column per program, then quorvel's figure as
// a ratio to each peer's. Times are shown in milliseconds, memory in KiB. A figure that could
// not be measured shows as "-". The editor's run in a smaller terminal has a table of its own,
// beside its figures at 80 x 25, and so has the floor program (its PgDn beside the editor's).
#pragma once

#include <string>
#include <vector>

#include "bench/figures.h"

// The median of the samples; NaN when there are none.
double median(std::vector<double> samples);

// One program's figures as medians.
struct Summary {
    std::string name;
    bool present = false;
    bool reads_whole_file = false;
    int rows = FULL_ROWS;
    double page_bytes = 0;
    double shown_bytes = 0;
    double bytes_per_shown = 0;
    double page_first_ms = 0;
    double page_ms = 0;
    double page_user_ms = 0;
    double page_system_ms = 0;
    double floor_bytes = 0;
    double floor_ratio = 0;
    double paged_private_kib = 0;
    // The mappings of the run whose private memory after the PgDn is the median.
    std::vector<MappingMemory> paged_mappings;
    double typeahead_ms = 0;
    double typeahead_bytes = 0;
    double full_redraws = 0;
    double typed_bytes = 0;
    double typed_ms = 0;
    double startup_ms = 0;
    double open_1g_ms = 0;
    double open_1g_private_kib = 0;
    double open_1g_dirty_kib = 0;
    double open_1g_pss_kib = 0;
    double open_1g_rss_kib = 0;
    double open_3g_ms = 0;
    double open_3g_private_kib = 0;
    double open_3g_dirty_kib = 0;
    double open_3g_pss_kib = 0;
    double open_3g_rss_kib = 0;
    double reads_per_page = 0;
    double calls_per_page = 0;
    double writes_per_byte = 0;
    double calls_per_byte = 0;
    double instructions_per_page = 0;
    double incomplete = 0;
};

Summary summarise(const ProgramFigures& figures);

// A target, quorvel's figure and the bound it must stay at or below.
struct Verdict {
    std::string target;
    double value = 0;
    double bound = 0;
    bool met = false;
};

// The verdict on every target; the first summary is quorvel's, the others the peers' (all in
// the terminal of 80 x 25); `floor` is the coloured floor program's, null when it did not run.
std::vector<Verdict> judge_targets(const std::vector<Summary>& summaries, const Summary* floor,
                                   const BenchResults& results);

// The key-by-key runs' table and their verdicts alone.
std::string paired_report(const BenchResults& results);

// The value panel's table and its verdicts alone.
std::string panel_report(const BenchResults& results);

// The whole report: what was run where, the table, the copy figures and the verdicts.
std::string report_markdown(const BenchResults& results);
