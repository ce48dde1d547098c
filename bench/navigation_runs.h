// Measurements of finding one's way: the editor's find (Alt-F) of a pattern at the end of a
// cached 1 GiB file against `grep -c -F -a` on the same file (and hexedit's search, where
// hexedit is there), the find backwards (Alt-P) from that match round the whole file to it
// again against grep too, the go-to (Alt-G) on the 3 GiB sparse file against PgDn there, and
// the undo (Alt-U) of a filled page against the page key from a filled page on a file of text.
//
// The find is timed from the Enter that starts it to the last byte of the match's page; grep
// from its start to its exit. The go-to to the next page ("+2000") draws the same pages as
// PgDn, so the two series compare one to one; one go-to far into the file (0x7FFF0000) is
// timed too. The find backwards is timed from its Enter to "wrapped" on the last row, and the
// undo from Alt-U to the page drawn again from the file, and Ctrl-PgDn from a filled page to
// the next page drawn: both turn a screen of markers into text. The editor's peak memory in the
// find run is its largest resident set.
#pragma once

#include <string>
#include <vector>

#include "bench/programs.h"
#include "bench/terminal_runs.h"

struct NavigationFigures {
    std::vector<double> find_seconds;
    std::vector<double> find_back_seconds;
    std::vector<double> grep_seconds;
    std::vector<double> hexedit_seconds;
    std::vector<double> find_peak_kib;
    std::vector<double> go_to_seconds;
    std::vector<double> page_down_seconds;
    std::vector<double> far_go_to_seconds;
    std::vector<double> undo_seconds;
    std::vector<double> undo_page_down_seconds;
    int incomplete = 0;
    std::vector<std::string> notes;
};

// Writes the 1 GiB file of text lines with the pattern near its end into the folder; false
// when it cannot be written.
bool make_find_file(const BenchContext& context);

// One run of the find and go-to measurements for the editor (and of the search for hexedit,
// when `hexedit` has a path), adding to `figures`.
void measure_navigation_run(const Program& editor, const Program& hexedit,
                            const BenchContext& context, int presses, NavigationFigures& figures);

// The figures as a section of the report: medians and the ratio to grep and to PgDn.
std::string navigation_markdown(const NavigationFigures& figures);
