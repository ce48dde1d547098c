// The raw figures the benchmark collects for each program, before they become medians.
//
// Times are in seconds, sizes in bytes, memory in KiB. Per-key figures hold one sample per
// key over all runs; per-run figures one sample per run; start-up one per program start. The
// CPU time per PgDn is the whole run's (start-up and end included) divided by its presses. A
// burst that did not complete (its page never came, or no byte came) is counted in
// `incomplete` and not used as a sample.
#pragma once

#include <array>
#include <string>
#include <vector>

constexpr int BIG_FILES = 2;
// The rows of the terminal that the figures are judged in.
constexpr int FULL_ROWS = 25;
constexpr long long GIB = 1LL << 30;
constexpr std::array<long long, BIG_FILES> BIG_FILE_SIZES = {GIB, 3 * GIB};

// A process's private memory in one group of its mappings (the program's code, its heap, a
// library with its .bss ...), in KiB: Private_Clean and Private_Dirty of /proc/PID/smaps.
struct MappingMemory {
    std::string mapping;
    long clean_kib = 0;
    long dirty_kib = 0;
};

// PgDn are pressed this many times (or all the presses, when fewer) before the private memory of
// measurement 1 is read.
constexpr int MEMORY_AFTER_PRESSES = 100;

struct TerminalFigures {
    std::vector<double> page_bytes;
    std::vector<double> page_first_seconds;
    std::vector<double> page_seconds;
    std::vector<double> page_user_seconds;
    std::vector<double> page_system_seconds;
    std::vector<double> floor_bytes;
    std::vector<double> floor_ratio;
    // Private memory after MEMORY_AFTER_PRESSES PgDn, one sample a run, and its mappings.
    std::vector<double> paged_private_kib;
    std::vector<std::vector<MappingMemory>> paged_mappings;
    std::vector<double> typeahead_seconds;
    std::vector<double> typeahead_bytes;
    std::vector<double> typed_bytes;
    std::vector<double> typed_seconds;
    std::vector<double> startup_seconds;
    std::array<std::vector<double>, BIG_FILES> open_seconds;
    std::array<std::vector<double>, BIG_FILES> open_private_kib;
    std::array<std::vector<double>, BIG_FILES> open_dirty_kib;
    std::array<std::vector<double>, BIG_FILES> open_pss_kib;
    std::array<std::vector<double>, BIG_FILES> open_rss_kib;
    int incomplete = 0;
};

// PgDn in the editor, the floor program and the coloured floor program, all running at once and
// pressed in turn, key by key: one sample of each per page, and their ratios page by page.
struct PairedFigures {
    std::vector<double> editor_seconds;
    std::vector<double> floor_seconds;
    std::vector<double> coloured_seconds;
    std::vector<double> ratios;          // the editor's time over the floor program's
    std::vector<double> coloured_ratios; // the editor's over the coloured floor program's
    std::vector<double> colours_cost;    // the coloured floor program's over the bare one's
    int incomplete = 0;
};

// The page files the key-by-key runs are made on: random bytes, whose frames cross the
// pseudo-terminal's read of 4096 bytes, and text, whose frames stay under it.
enum PageKind { RANDOM_PAGES, TEXT_PAGES, PAGE_KINDS };

// The value panel, measured key by key on the same pages in three terminals at once: 80 x 25
// (no line, no panel), 80 x 26 (the line under the page) and 120 x 40 (the line and the panel
// right of the page). One sample per page of each, and of the cursor moves at 120 x 40.
struct PanelFigures {
    std::vector<double> full_seconds;  // PgDn at 80 x 25, key to last byte
    std::vector<double> line_seconds;  // ... at 80 x 26
    std::vector<double> panel_seconds; // ... at 120 x 40
    std::vector<double> ratios;        // 120 x 40 over 80 x 25, page by page
    std::vector<double> line_bytes;    // bytes per PgDn at 80 x 26
    std::vector<double> panel_page_bytes;
    std::vector<double> panel_bytes; // 120 x 40 less 80 x 26: what the panel adds
    std::vector<double> move_bytes;  // a cursor key (Right, Down) at 120 x 40
    int incomplete = 0;
};

struct TraceFigures {
    std::vector<double> reads_per_page;
    std::vector<double> calls_per_page;
    std::vector<double> writes_per_byte;
    std::vector<double> calls_per_byte;
    std::vector<double> instructions_per_page;
};

struct CopyFigures {
    std::vector<double> editor_seconds;
    std::vector<double> cp_seconds;
    std::vector<double> editor_overwrite_seconds;
    std::vector<double> cp_overwrite_seconds;
    bool editor_copies_correct = true;
    long long sparse_source_bytes = -1;
    long long sparse_editor_bytes = -1;
    long long sparse_cp_bytes = -1;
    bool editor_sparse_correct = true;
};

struct ProgramFigures {
    std::string name;
    bool present = false;
    bool reads_whole_file = false;
    int rows = FULL_ROWS;
    bool is_floor = false; // the floor program, no peer
    long page_bytes = 0;
    TerminalFigures terminal;
    TraceFigures trace;
};

// Everything one benchmark run produced, with what is needed to describe it.
struct BenchResults {
    // The editor first, then the peers, then the editor's windowed run (rows below 25) and the
    // floor program.
    std::vector<ProgramFigures> programs;
    CopyFigures copy;
    bool copy_measured = false;
    std::array<PairedFigures, PAGE_KINDS> paired;
    bool paired_measured = false;
    std::array<PanelFigures, PAGE_KINDS> panel;
    bool panel_measured = false;
    // The third program of the key-by-key runs: the coloured floor program, or (--against)
    // another build of the editor, in which case no bound is judged on them.
    std::string paired_third = "coloured floor program";
    bool trace_measured = false;
    std::array<std::string, BIG_FILES> big_file_names;
    int runs = 0;
    int presses = 0;
    int typed = 0;
    std::vector<std::string> about;
    std::vector<std::string> notes;
};
