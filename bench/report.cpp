// Medians, the figure table, the copy table and the target verdicts, as Markdown.
//
// Every figure is the median of its samples over all runs. quorvel's ratio to a peer is
// quorvel's median divided by the peer's; below 1 means quorvel has less of it.
#include "bench/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>

#include "bench/pty_session.h"

namespace {

// Stands for a figure with no samples, no program or no usable divisor. Being NaN, it passes
// through every product and quotient in this file unchanged: number() prints it as "-", at_most()
// and exactly_one() count it as not met, and best_peer() skips it. Zero would not do, because it
// would win each "at most" target.
constexpr double NOT_MEASURED = std::numeric_limits<double>::quiet_NaN();

// One line of a figure table. `value` is a pointer to a member of Summary, so figure_table() reads
// the same figure from each program with `summary.*row.value`, and a new line in a table needs
// only a new entry here. The member must be a double, which is why counts are kept as doubles too.
// `digits` applies to the figures; the ratio columns have 3 decimals whatever it says.
struct Row {
    const char* section;
    const char* label;
    double Summary::*value;
    int digits;
};

// Printed in this order. The first field is the measurement's number, the same one that opens the
// texts of the verdicts ("1: ...", "4: ..."); it is blank for a line that belongs to no single
// measurement. The labels go into the Markdown as they are, so a "|" in one would split its cell.
constexpr Row ROWS[] = {
    {"1", "PgDn: terminal bytes per page", &Summary::page_bytes, 0},
    {"1", "PgDn: file bytes shown per page", &Summary::shown_bytes, 0},
    {"1", "PgDn: terminal bytes per file byte shown", &Summary::bytes_per_shown, 3},
    {"1", "PgDn: key to first byte of the redraw (ms)", &Summary::page_first_ms, 3},
    {"1", "PgDn: key to last byte of the redraw (ms)", &Summary::page_ms, 3},
    {"1", "PgDn: user CPU per PgDn, start-up included (ms)", &Summary::page_user_ms, 3},
    {"1", "PgDn: system CPU per PgDn, start-up included (ms)", &Summary::page_system_ms, 3},
    {"1", "PgDn: floor of the page (bytes)", &Summary::floor_bytes, 0},
    {"1", "PgDn: terminal bytes / floor", &Summary::floor_ratio, 3},
    {"1", "PgDn: private memory after the first 100 (KiB)", &Summary::paged_private_kib, 0},
    {"2", "PgDn typed ahead: key to last byte of the final page (ms)", &Summary::typeahead_ms, 2},
    {"2", "PgDn typed ahead: terminal bytes", &Summary::typeahead_bytes, 0},
    {"2", "PgDn typed ahead: full redraws sent", &Summary::full_redraws, 2},
    {"3", "typed byte: terminal bytes", &Summary::typed_bytes, 0},
    {"3", "typed byte: key to echo (ms)", &Summary::typed_ms, 3},
    {"4", "start-up: execve to the first screen drawn (ms)", &Summary::startup_ms, 2},
    {"4", "1 GiB file: to the first page (ms)", &Summary::open_1g_ms, 2},
    {"4", "1 GiB file: private memory after it (KiB)", &Summary::open_1g_private_kib, 0},
    {"4", "1 GiB file: of it written by the program (Private_Dirty, KiB)",
     &Summary::open_1g_dirty_kib, 0},
    {"4", "1 GiB file: PSS (KiB)", &Summary::open_1g_pss_kib, 0},
    {"4", "1 GiB file: RSS (KiB)", &Summary::open_1g_rss_kib, 0},
    {"4", "3 GiB file: to the first page (ms)", &Summary::open_3g_ms, 2},
    {"4", "3 GiB file: private memory after it (KiB)", &Summary::open_3g_private_kib, 0},
    {"4", "3 GiB file: of it written by the program (Private_Dirty, KiB)",
     &Summary::open_3g_dirty_kib, 0},
    {"4", "3 GiB file: PSS (KiB)", &Summary::open_3g_pss_kib, 0},
    {"4", "3 GiB file: RSS (KiB)", &Summary::open_3g_rss_kib, 0},
    {"6", "file reads per page view", &Summary::reads_per_page, 2},
    {"6", "file system calls per page view", &Summary::calls_per_page, 2},
    {"6", "file writes per typed byte", &Summary::writes_per_byte, 2},
    {"6", "file system calls per typed byte", &Summary::calls_per_byte, 2},
    {"6", "instructions per page view (callgrind)", &Summary::instructions_per_page, 0},
    {"", "bursts that did not complete (not used)", &Summary::incomplete, 0},
};

// The figures of the editor's run in a smaller terminal, shown beside those at 80 x 25.
constexpr Row WINDOW_ROWS[] = {
    {"1", "PgDn: terminal bytes per page", &Summary::page_bytes, 0},
    {"1", "PgDn: file bytes shown per page", &Summary::shown_bytes, 0},
    {"1", "PgDn: floor of the rows shown (bytes)", &Summary::floor_bytes, 0},
    {"1", "PgDn: terminal bytes / floor", &Summary::floor_ratio, 3},
    {"1", "PgDn: key to first byte of the redraw (ms)", &Summary::page_first_ms, 3},
    {"1", "PgDn: key to last byte of the redraw (ms)", &Summary::page_ms, 3},
    {"2", "PgDn typed ahead: key to last byte of the final page (ms)", &Summary::typeahead_ms, 2},
    {"2", "PgDn typed ahead: full redraws sent", &Summary::full_redraws, 2},
    {"3", "typed byte: terminal bytes", &Summary::typed_bytes, 0},
    {"3", "typed byte: key to echo (ms)", &Summary::typed_ms, 3},
    {"", "bursts that did not complete (not used)", &Summary::incomplete, 0},
};

// The floor program's figures, beside the editor's.
constexpr Row FLOOR_ROWS[] = {
    {"1", "PgDn: terminal bytes per page", &Summary::page_bytes, 0},
    {"1", "PgDn: key to first byte of the redraw (ms)", &Summary::page_first_ms, 3},
    {"1", "PgDn: key to last byte of the redraw (ms)", &Summary::page_ms, 3},
    {"1", "PgDn: user CPU per PgDn, start-up included (ms)", &Summary::page_user_ms, 3},
    {"1", "PgDn: system CPU per PgDn, start-up included (ms)", &Summary::page_system_ms, 3},
    {"1", "PgDn: private memory after the first 100 (KiB)", &Summary::paged_private_kib, 0},
    {"", "bursts that did not complete (not used)", &Summary::incomplete, 0},
};

// Indexed by the same `kind` as the arrays of paired and panel figures, so the order here must
// match theirs. If PAGE_KINDS grows without a name being added, the missing entries are null
// pointers, and building a std::string from one is undefined behaviour.
constexpr const char* PAGE_KIND_NAMES[PAGE_KINDS] = {"random pages", "text pages"};

// The editor's PgDn key by key, at most this many times the coloured floor program's.
constexpr double PAIRED_BOUND = 1.10;
// The bounds are also spelled out in the texts of the verdicts ("<= 300", "<= 1.10"), which are
// not built from these constants: a changed bound needs its text changed as well.
constexpr double MEMORY_BOUND_KIB = 300;
// The value panel: PgDn at 120 x 40 beside PgDn at 80 x 25, its bytes per PgDn, and the bytes of
// a cursor key while it is shown.
constexpr double PANEL_TIME_BOUND = 1.2;
// In bytes, compared with the panel's own share of a page's output, not with all the bytes that
// the PgDn sends.
constexpr double PANEL_PAGE_BYTES_BOUND = 700;
// Compared with all the terminal bytes of one cursor key, the panel's included.
constexpr double PANEL_MOVE_BYTES_BOUND = 300;

// Gives a table cell: number(0.12345, 3) is "0.123". Infinity gets the same "-" as NaN, since a
// quotient formed without ratio(), such as those in summarise(), can have a zero divisor.
std::string number(double value, int digits) {
    if (std::isnan(value) || std::isinf(value)) {
        return "-";
    }
    // snprintf cuts a longer text to fit and still ends it with a null, so a huge value loses
    // digits but cannot overrun the array.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// A zero or unmeasured divisor gives NaN, so the cell shows "-" instead of an infinite ratio. An
// unmeasured `value` needs no test, as NaN divided by a number stays NaN.
double ratio(double value, double other) {
    return other == 0 || std::isnan(other) ? NOT_MEASURED : value / other;
}

// The smallest figure among the peers that have it; `all_peers` false leaves out a peer that
// reads the whole file when it opens it.
double best_peer(const std::vector<Summary>& summaries, double Summary::*value,
                 bool all_peers = true) {
    // Starting from NaN means "none found yet", and the loop starts at 1 because entry 0 is the
    // editor itself. With no usable peer the result stays NaN, and a target built on it is
    // reported as not met.
    double best = NOT_MEASURED;
    for (std::size_t i = 1; i < summaries.size(); ++i) {
        double figure = summaries[i].*value;
        bool counted = all_peers || !summaries[i].reads_whole_file;
        // The test is written `!(figure >= best)` and not `figure < best` because any comparison
        // with NaN is false: this form accepts the first figure while `best` is still NaN. Peers
        // with 5, NaN and 3 take `best` from NaN to 5, skip the second and end at 3.
        if (summaries[i].present && counted && !std::isnan(figure) && !(figure >= best)) {
            best = figure;
        }
    }
    return best;
}

// The name must match exactly. An entry that is not present is passed over, so null covers both an
// unknown program and one that was not run. The pointer leads into `summaries` and is good only
// while that vector is neither changed nor destroyed.
const Summary* find_summary(const std::vector<Summary>& summaries, const std::string& name) {
    for (const Summary& summary : summaries) {
        if (summary.name == name && summary.present) {
            return &summary;
        }
    }
    return nullptr;
}

// A value equal to the bound meets the target. When either side is unmeasured the verdict is still
// made, as not met with "-" in the table, so a missing peer shows up as "no" and does not silently
// drop the target.
Verdict at_most(const std::string& target, double value, double bound) {
    return {target, value, bound, !std::isnan(value) && !std::isnan(bound) && value <= bound};
}

// For counts that should be one per action but are medians of averages or may be slightly off:
// 0.96 and 1.04 are met, 0.94 and 1.06 are not. The table shows 1.000 as the bound, not the
// tolerance.
Verdict exactly_one(const std::string& target, double value) {
    return {target, value, 1.0, !std::isnan(value) && std::fabs(value - 1.0) < 0.05};
}

// Without hexedit among the present programs the bound becomes NaN, so each target that is set
// against it comes out as not met.
double hexedit_figure(const std::vector<Summary>& summaries, double Summary::*value) {
    const Summary* hexedit = find_summary(summaries, "hexedit");
    return hexedit != nullptr ? hexedit->*value : NOT_MEASURED;
}

// Needs a non-empty `summaries` with the editor first. Each entry names one member that is read
// from both the editor and hexedit, so the two sides of a target cannot come from different
// figures.
void judge_opening(const std::vector<Summary>& summaries, std::vector<Verdict>& verdicts) {
    struct Bound {
        const char* target;
        double Summary::*value;
    };
    static constexpr Bound BOUNDS[] = {
        {"4: start-up, execve to the title screen (ms) <= hexedit's to its first screen",
         &Summary::startup_ms},
        {"4: 1 GiB first page (ms) <= hexedit's", &Summary::open_1g_ms},
        {"4: 3 GiB first page (ms) <= hexedit's", &Summary::open_3g_ms},
        {"4: 1 GiB private memory (KiB) <= hexedit's", &Summary::open_1g_private_kib},
        {"4: 3 GiB private memory (KiB) <= hexedit's", &Summary::open_3g_private_kib},
    };
    for (const Bound& bound : BOUNDS) {
        verdicts.push_back(at_most(bound.target, summaries[0].*bound.value,
                                   hexedit_figure(summaries, bound.value)));
    }
}

void judge_copy(const CopyFigures& copy, std::vector<Verdict>& verdicts) {
    double editor = median(copy.editor_seconds);
    double cp = median(copy.cp_seconds);
    // A wrong copy has no time worth judging: its time is replaced by NaN, so a fast but faulty
    // copy cannot meet the target. copy_table() still prints the measured time, with the
    // correctness on a line of its own.
    if (!copy.editor_copies_correct) {
        editor = NOT_MEASURED;
    }
    // The bound moves with cp's median on the same machine: if cp takes 2.0 s, the editor may take
    // up to 2.2 s.
    verdicts.push_back(at_most("5: backup copy of 1 GiB (s) <= 1.1 x cp", editor, 1.1 * cp));
    // The sparse copy is checked by its own flag, apart from the timed one. Its bound is what the
    // source file allocates, not what cp's copy does, so cp's figure is only shown in the table.
    double kept =
        copy.editor_sparse_correct ? static_cast<double>(copy.sparse_editor_bytes) : NOT_MEASURED;
    verdicts.push_back(at_most("5: sparse copy allocates (bytes) <= the source", kept,
                               static_cast<double>(copy.sparse_source_bytes)));
}

// Writes the heading and the alignment rule together, since Markdown needs as many cells in the
// one as in the other. For n programs there are 2 + n + (n - 1) columns, 7 for three programs;
// figure_table() must add its cells in this same order.
void table_header(std::string& text, const std::vector<Summary>& summaries) {
    text += "| | figure |";
    std::string rule = "|---|---|";
    for (const Summary& summary : summaries) {
        text += " " + summary.name + " |";
        rule += "---:|";
    }
    // The first entry is the numerator of each ratio column, so the order in which a caller passes
    // the programs decides which way round the ratios read.
    for (std::size_t i = 1; i < summaries.size(); ++i) {
        text += " " + summaries[0].name + " / " + summaries[i].name + " |";
        rule += "---:|";
    }
    text += "\n" + rule + "\n";
}

std::string figure_table(const std::vector<Summary>& summaries, std::span<const Row> rows) {
    std::string text;
    table_header(text, summaries);
    for (const Row& row : rows) {
        text += std::string("| ") + row.section + " | " + row.label + " |";
        for (const Summary& summary : summaries) {
            // A program that was not run gets "-" whatever its members hold, and through ratio()
            // so does its ratio column.
            double value = summary.present ? summary.*row.value : NOT_MEASURED;
            text += ' ';
            text += number(value, row.digits) + " |";
        }
        for (std::size_t i = 1; i < summaries.size(); ++i) {
            double value = summaries[0].present ? summaries[0].*row.value : NOT_MEASURED;
            double peer = summaries[i].present ? summaries[i].*row.value : NOT_MEASURED;
            text += ' ';
            text += number(ratio(value, peer), 3) + " |";
        }
        text += "\n";
    }
    return text;
}

std::string copy_table(const CopyFigures& copy) {
    double editor = median(copy.editor_seconds);
    double cp = median(copy.cp_seconds);
    double source = static_cast<double>(copy.sparse_source_bytes);
    double editor_sparse = static_cast<double>(copy.sparse_editor_bytes);
    double cp_sparse = static_cast<double>(copy.sparse_cp_bytes);
    std::string text = "| | figure | quorvel-command | cp | quorvel-command / cp |\n"
                       "|---|---|---:|---:|---:|\n";
    text += "| 5 | copy of a 1 GiB file of random data (s) | " + number(editor, 3) + " | " +
            number(cp, 3) + " | " + number(ratio(editor, cp), 3) + " |\n";
    // A separate set of samples, for copies onto a target that already exists. They are shown
    // here, but judge_copy() sets no target on them.
    double editor_over = median(copy.editor_overwrite_seconds);
    double cp_over = median(copy.cp_overwrite_seconds);
    text += "| 5 | the same over the target of the copy before (s) | " + number(editor_over, 3) +
            " | " + number(cp_over, 3) + " | " + number(ratio(editor_over, cp_over), 3) + " |\n";
    text += "| 5 | sparse 1 GiB file (source allocates " + number(source, 0) +
            " bytes): the copy allocates (bytes) | " + number(editor_sparse, 0) + " | " +
            number(cp_sparse, 0) + " | " + number(ratio(editor_sparse, cp_sparse), 3) + " |\n";
    text += std::string("| 5 | copies identical to the source | ") +
            (copy.editor_copies_correct && copy.editor_sparse_correct ? "yes" : "NO") +
            " | yes | |\n";
    return text;
}

// Measurement 1 key by key beside the floor programs, on each kind of page: each one's median
// and the medians of the pages' ratios, which a change of pace between pages leaves alone.
std::string paired_table(const std::array<PairedFigures, PAGE_KINDS>& paired,
                         const std::string& third) {
    std::string text = "| | figure | quorvel | floor program | " + third +
                       " | quorvel / floor program | quorvel / " + third + " | " + third +
                       " / floor program |\n|---|---|---:|---:|---:|---:|---:|---:|\n";
    // The ratio columns are medians of per-page ratios and need not equal the quotient of the
    // times beside them. With editor times 2, 4, 9 and floor times 1, 4, 3 the medians are 4 and
    // 3, a quotient of 1.33, while the page ratios 2, 1, 3 have the median 2. The factor 1000
    // turns seconds into milliseconds.
    for (int kind = 0; kind < PAGE_KINDS; ++kind) {
        const PairedFigures& figures = paired[static_cast<std::size_t>(kind)];
        text += std::string("| 1 | PgDn key by key on ") + PAGE_KIND_NAMES[kind] +
                ", all three running: key to last byte of the redraw (ms); the ratios are the "
                "medians of the pages' ratios | " +
                number(1000 * median(figures.editor_seconds), 3) + " | " +
                number(1000 * median(figures.floor_seconds), 3) + " | " +
                number(1000 * median(figures.coloured_seconds), 3) + " | " +
                number(median(figures.ratios), 3) + " | " +
                number(median(figures.coloured_ratios), 3) + " | " +
                number(median(figures.colours_cost), 3) + " |\n";
        // One count fills all three program columns, because a ratio exists only for a page that
        // was timed in the programs being compared. With no such page the medians above print as
        // "-" and this line shows 0.
        const std::string pages = std::to_string(figures.ratios.size());
        text += std::string("| 1 | ") + PAGE_KIND_NAMES[kind] + ": pages measured in all three | " +
                pages + " | " + pages + " | " + pages + " | | | |\n";
        text += std::string("| | ") + PAGE_KIND_NAMES[kind] +
                ": runs that stopped at a page that did not complete | " +
                std::to_string(figures.incomplete) + " | | | | | |\n";
    }
    return text;
}

// Measurement 7: the value panel's time and bytes, the time as the median of the pages' ratios.
std::string panel_table(const std::array<PanelFigures, PAGE_KINDS>& panel) {
    std::string text = "| | figure | 80 x 25 | 80 x 26 | 120 x 40 | 120 x 40 / 80 x 25 |\n"
                       "|---|---|---:|---:|---:|---:|\n";
    for (int kind = 0; kind < PAGE_KINDS; ++kind) {
        const PanelFigures& figures = panel[static_cast<std::size_t>(kind)];
        const std::string pages = PAGE_KIND_NAMES[kind];
        text += "| 7 | PgDn key by key on " + pages +
                ", all three running: key to last byte (ms) | " +
                number(1000 * median(figures.full_seconds), 3) + " | " +
                number(1000 * median(figures.line_seconds), 3) + " | " +
                number(1000 * median(figures.panel_seconds), 3) + " | " +
                number(median(figures.ratios), 3) + " |\n";
        // The 80 x 25 cell is left blank because no byte figures are taken from that terminal
        // here; the bytes are compared between 80 x 26 and 120 x 40.
        text += "| 7 | " + pages + ": terminal bytes per PgDn | | " +
                number(median(figures.line_bytes), 0) + " | " +
                number(median(figures.panel_page_bytes), 0) + " | |\n";
        // The median of its own samples, so it need not equal the difference of the two medians on
        // the line above. This is the figure that judge_panel() holds against its byte bound.
        text += "| 7 | " + pages + ": the panel's bytes per PgDn (120 x 40 less 80 x 26) | | | " +
                number(median(figures.panel_bytes), 0) + " | |\n";
        text += "| 7 | " + pages + ": terminal bytes per cursor key (Right, Down) | | | " +
                number(median(figures.move_bytes), 0) + " | |\n";
        // Two counts share one cell, separated by a semicolon: "200; 1" means 200 pages measured
        // and one run that stopped early.
        text += "| | " + pages + ": pages measured; runs that stopped early | " +
                std::to_string(figures.ratios.size()) + "; " + std::to_string(figures.incomplete) +
                " | | | |\n";
    }
    return text;
}

// The verdicts on the value panel's cost.
void judge_panel(const std::array<PanelFigures, PAGE_KINDS>& panel,
                 std::vector<Verdict>& verdicts) {
    // Adds three verdicts for each kind of page, so a kind that does badly is not hidden by the
    // other. All three use medians that panel_table() prints too, so each verdict can be checked
    // against the table.
    for (int kind = 0; kind < PAGE_KINDS; ++kind) {
        const PanelFigures& figures = panel[static_cast<std::size_t>(kind)];
        const std::string pages = PAGE_KIND_NAMES[kind];
        verdicts.push_back(at_most(
            "7: PgDn on " + pages + " at 120 x 40 with the panel / at 80 x 25, key by key <= 1.2",
            median(figures.ratios), PANEL_TIME_BOUND));
        verdicts.push_back(at_most("7: the panel's bytes per PgDn on " + pages + " <= 700",
                                   median(figures.panel_bytes), PANEL_PAGE_BYTES_BOUND));
        verdicts.push_back(
            at_most("7: bytes per cursor key with the panel shown on " + pages + " <= 300",
                    median(figures.move_bytes), PANEL_MOVE_BYTES_BOUND));
    }
}

// The breakdown of each program's private memory after the PgDn, by group of mappings: clean +
// dirty KiB, from the run whose total is the median.
std::string mapping_table(const std::vector<const Summary*>& summaries) {
    // Gathers the union of the groups over all programs, each once, since programs differ in the
    // libraries they map and a line must exist if any of them has the group.
    std::vector<std::string> groups;
    for (const Summary* summary : summaries) {
        for (const MappingMemory& mapping : summary->paged_mappings) {
            if (std::find(groups.begin(), groups.end(), mapping.mapping) == groups.end()) {
                groups.push_back(mapping.mapping);
            }
        }
    }
    // The sort has to be stable because different groups can share a rank, as all libraries do:
    // those keep the order in which they were first met, program by program, and the table comes
    // out the same for the same input.
    std::stable_sort(groups.begin(), groups.end(), [](const std::string& a, const std::string& b) {
        return mapping_group_rank(a) < mapping_group_rank(b);
    });
    std::string text = "| private memory after the first 100 PgDn, KiB clean + dirty |";
    std::string rule = "|---|";
    for (const Summary* summary : summaries) {
        text += " " + summary->name + " |";
        rule += "---:|";
    }
    text += "\n" + rule + "\n";
    for (const std::string& group : groups) {
        text += "| " + group + " |";
        for (const Summary* summary : summaries) {
            const auto& mappings = summary->paged_mappings;
            // parse_smaps() leaves out groups without private memory, so a group that one program
            // lacks is normal here and is shown as "-".
            auto found = std::find_if(mappings.begin(), mappings.end(),
                                      [&](const MappingMemory& m) { return m.mapping == group; });
            text += found == mappings.end() ? std::string(" - |")
                                            : " " + std::to_string(found->clean_kib) + " + " +
                                                  std::to_string(found->dirty_kib) + " |";
        }
        text += "\n";
    }
    text += "| total |";
    for (const Summary* summary : summaries) {
        // Sums the program's own list and not the printed cells, which gives the same total
        // because each group of the list has a line. With 40 clean and 260 dirty the cell reads
        // "40 + 260 = 300".
        long clean = 0;
        long dirty = 0;
        for (const MappingMemory& mapping : summary->paged_mappings) {
            clean += mapping.clean_kib;
            dirty += mapping.dirty_kib;
        }
        text += " " + std::to_string(clean) + " + " + std::to_string(dirty) + " = " +
                std::to_string(clean + dirty) + " |";
    }
    return text + "\n";
}

// The mappings of the sample whose total is the median (the lower of the two middle ones).
std::vector<MappingMemory> median_mappings(const TerminalFigures& terminal) {
    // totals[i] and paged_mappings[i] must come from the same sample, and there must be at least
    // as many mapping lists as totals; the index found below is used on both.
    const std::vector<double>& totals = terminal.paged_private_kib;
    if (totals.empty()) {
        return {};
    }
    // Sorts positions and not the totals themselves, because a sorted copy of the totals would
    // lose the link to the mapping lists.
    std::vector<std::size_t> order(totals.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return totals[a] < totals[b]; });
    // A list of mappings cannot be averaged, so one real sample is picked. Totals 310, 290, 300,
    // 305 sort to positions 1, 2, 3, 0; (4 - 1) / 2 is 1, which picks position 2 with 300.
    // median() gives 302.5 for the same totals, so with an even number of runs the table's total
    // can differ from the figure table's.
    return terminal.paged_mappings[order[(order.size() - 1) / 2]];
}

// Prints each value and bound with 3 decimals, though the comparison was made on the full doubles:
// a value just above its bound can look equal to it and still say "no".
std::string verdict_table(const std::vector<Verdict>& verdicts) {
    std::string text = "| target | quorvel | bound | met |\n|---|---:|---:|---|\n";
    for (const Verdict& verdict : verdicts) {
        text += "| " + verdict.target + " | " + number(verdict.value, 3) + " | " +
                number(verdict.bound, 3) + " | " + (verdict.met ? "yes" : "no") + " |\n";
    }
    return text;
}

} // namespace

// Takes the samples by value because it sorts them, which leaves the caller's order alone; the
// pairing in median_mappings() depends on that order. No samples give NaN. The samples must not
// contain NaN themselves, as std::sort needs a consistent order. An even count gives the mean of
// the two middle ones: 1, 2, 3, 4 gives 2.5.
double median(std::vector<double> samples) {
    if (samples.empty()) {
        return NOT_MEASURED;
    }
    std::sort(samples.begin(), samples.end());
    std::size_t middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

// Reduces a program's samples to one number per figure. Times are kept in seconds in the samples
// and become milliseconds here, and a measurement without samples comes out as NaN without any
// test.
Summary summarise(const ProgramFigures& figures) {
    const TerminalFigures& terminal = figures.terminal;
    const TraceFigures& trace = figures.trace;
    Summary summary;
    summary.name = figures.name;
    summary.present = figures.present;
    summary.reads_whole_file = figures.reads_whole_file;
    summary.rows = figures.rows;
    summary.page_bytes = median(terminal.page_bytes);
    // A single number for the program and not a median. It is the divisor of the next line, where
    // a zero would give infinity or NaN, both printed as "-".
    summary.shown_bytes = static_cast<double>(figures.page_bytes);
    summary.bytes_per_shown = summary.page_bytes / summary.shown_bytes;
    summary.page_first_ms = 1000 * median(terminal.page_first_seconds);
    summary.page_ms = 1000 * median(terminal.page_seconds);
    summary.page_user_ms = 1000 * median(terminal.page_user_seconds);
    summary.page_system_ms = 1000 * median(terminal.page_system_seconds);
    summary.floor_bytes = median(terminal.floor_bytes);
    // Taken as the median of the per-sample ratios, unlike bytes_per_shown above and full_redraws
    // below, which divide one median by another. It may therefore differ from page_bytes /
    // floor_bytes as printed.
    summary.floor_ratio = median(terminal.floor_ratio);
    summary.paged_private_kib = median(terminal.paged_private_kib);
    summary.paged_mappings = median_mappings(terminal);
    summary.typeahead_ms = 1000 * median(terminal.typeahead_seconds);
    summary.typeahead_bytes = median(terminal.typeahead_bytes);
    // Expresses the typed-ahead output in units of one ordinary page: 6000 bytes in all with 2000
    // bytes per page count as 3 redraws. It is a measure of bytes, so it can be a fraction, and it
    // is NaN when either median is missing.
    summary.full_redraws = summary.typeahead_bytes / summary.page_bytes;
    summary.typed_bytes = median(terminal.typed_bytes);
    summary.typed_ms = 1000 * median(terminal.typed_seconds);
    summary.startup_ms = 1000 * median(terminal.startup_seconds);
    // Index 0 of the open_ arrays is the 1 GiB file and index 1 the 3 GiB file; the whole block
    // relies on that order.
    summary.open_1g_ms = 1000 * median(terminal.open_seconds[0]);
    summary.open_1g_private_kib = median(terminal.open_private_kib[0]);
    summary.open_1g_dirty_kib = median(terminal.open_dirty_kib[0]);
    summary.open_1g_pss_kib = median(terminal.open_pss_kib[0]);
    summary.open_1g_rss_kib = median(terminal.open_rss_kib[0]);
    summary.open_3g_ms = 1000 * median(terminal.open_seconds[1]);
    summary.open_3g_private_kib = median(terminal.open_private_kib[1]);
    summary.open_3g_dirty_kib = median(terminal.open_dirty_kib[1]);
    summary.open_3g_pss_kib = median(terminal.open_pss_kib[1]);
    summary.open_3g_rss_kib = median(terminal.open_rss_kib[1]);
    summary.reads_per_page = median(trace.reads_per_page);
    summary.calls_per_page = median(trace.calls_per_page);
    summary.writes_per_byte = median(trace.writes_per_byte);
    summary.calls_per_byte = median(trace.calls_per_byte);
    summary.instructions_per_page = median(trace.instructions_per_page);
    summary.incomplete = terminal.incomplete;
    return summary;
}

// Needs a non-empty `summaries` whose first entry is the editor; `floor` may be null. The verdicts
// are printed in the order they are added here. Within a measurement that ran, a missing figure
// gives an unmet verdict, while an optional measurement that did not run adds no lines at all.
std::vector<Verdict> judge_targets(const std::vector<Summary>& summaries, const Summary* floor,
                                   const BenchResults& results) {
    const Summary& editor = summaries[0];
    std::vector<Verdict> verdicts;
    // Judged key by key where that was measured: between the programs' turns the machine's pace
    // can change by as much as the bound allows. Where another build of the editor took the
    // coloured floor program's place there, nothing is judged on it.
    const bool against_floor = results.paired_third == "coloured floor program";
    // With the paired measurement present, the separate-run comparison in the else branch is not
    // used, even when the third program is another build and the loop therefore adds nothing. In
    // that case the table has no verdict on the time to the last byte.
    if (results.paired_measured) {
        for (int kind = 0; kind < PAGE_KINDS && against_floor; ++kind) {
            verdicts.push_back(at_most(
                std::string("1: PgDn key to last byte on ") + PAGE_KIND_NAMES[kind] +
                    ", key by key beside the coloured floor program: quorvel / coloured floor "
                    "program <= 1.10",
                median(results.paired[static_cast<std::size_t>(kind)].coloured_ratios),
                PAIRED_BOUND));
        }
    } else {
        // A floor program that is null or not present makes the bound NaN and the target unmet.
        // Otherwise a floor of 0.5 ms allows the editor 0.55 ms.
        const double floor_ms = floor != nullptr && floor->present ? floor->page_ms : NOT_MEASURED;
        verdicts.push_back(
            at_most("1: PgDn key to last byte (ms) <= 1.10 x the coloured floor program's",
                    editor.page_ms, PAIRED_BOUND * floor_ms));
    }
    verdicts.push_back(at_most("1: PgDn key to first byte (ms) <= the best peer's",
                               editor.page_first_ms,
                               best_peer(summaries, &Summary::page_first_ms)));
    verdicts.push_back(at_most("1: PgDn bytes / floor <= 1.2", editor.floor_ratio, 1.2));
    verdicts.push_back(at_most("1: private memory after the first 100 PgDn (KiB) <= 300",
                               editor.paged_private_kib, MEMORY_BOUND_KIB));
    verdicts.push_back(at_most("1: bytes per file byte shown <= 0.5 x the best peer's",
                               editor.bytes_per_shown,
                               0.5 * best_peer(summaries, &Summary::bytes_per_shown)));
    verdicts.push_back(
        at_most("2: full redraws for the typed-ahead PgDn <= 2", editor.full_redraws, 2));
    // The peer's best time is scaled to make the bound: a best peer at 10 ms allows the editor 2
    // ms. Without a measured peer the bound stays NaN and the target is not met.
    verdicts.push_back(at_most("2: time to the final page (ms) <= 0.2 x the best peer's",
                               editor.typeahead_ms,
                               0.2 * best_peer(summaries, &Summary::typeahead_ms)));
    verdicts.push_back(at_most("3: typed byte, echo time (ms) <= the best peer's", editor.typed_ms,
                               best_peer(summaries, &Summary::typed_ms)));
    verdicts.push_back(at_most("3: terminal bytes per typed byte <= 16", editor.typed_bytes, 16));
    judge_opening(summaries, verdicts);
    // These flags keep a measurement that was not run out of the verdicts; without them its empty
    // samples would appear as a row of unmet targets.
    if (results.copy_measured) {
        judge_copy(results.copy, verdicts);
    }
    if (results.panel_measured) {
        judge_panel(results.panel, verdicts);
    }
    if (results.trace_measured) {
        verdicts.push_back(at_most("6: instructions per page view <= 400000",
                                   editor.instructions_per_page, 400000));
        verdicts.push_back(exactly_one("6: file reads per page view = 1", editor.reads_per_page));
        verdicts.push_back(
            exactly_one("6: file writes per typed byte = 1", editor.writes_per_byte));
    }
    return verdicts;
}

// The key-by-key measurement as a report of its own. Its verdicts use the same ratios and
// PAIRED_BOUND as judge_targets(), so both reports agree; a change to the condition or the bound's
// text has to be made in both places.
std::string paired_report(const BenchResults& results) {
    std::string text = paired_table(results.paired, results.paired_third);
    std::vector<Verdict> verdicts;
    for (int kind = 0; kind < PAGE_KINDS && results.paired_third == "coloured floor program";
         ++kind) {
        verdicts.push_back(at_most(
            std::string("1: PgDn key to last byte on ") + PAGE_KIND_NAMES[kind] +
                ", key by key: quorvel / coloured floor program <= 1.10",
            median(results.paired[static_cast<std::size_t>(kind)].coloured_ratios), PAIRED_BOUND));
    }
    // With another build as the third program no verdict was added, and this leaves out a table
    // that would have a heading and no lines.
    if (!verdicts.empty()) {
        text += '\n' + verdict_table(verdicts);
    }
    return text;
}

// Uses the same table and judging functions as the full report, so the panel's figures and
// verdicts read the same in both.
std::string panel_report(const BenchResults& results) {
    std::vector<Verdict> verdicts;
    judge_panel(results.panel, verdicts);
    return panel_table(results.panel) + '\n' + verdict_table(verdicts);
}

// Splits the programs into groups, then appends the tables and ends with the verdicts and notes.
// The editor's full-size entry must come before the peers in `results.programs`, because the first
// summary is treated as the editor in every ratio and target.
std::string report_markdown(const BenchResults& results) {
    std::vector<Summary> summaries;
    std::vector<Summary> windowed;
    std::vector<Summary> floors;
    // The conditional expression picks the vector itself, not a copy, so push_back adds to the
    // chosen group. is_floor is tested first: a floor program goes to `floors` whatever its number
    // of rows. The order of the programs is kept within each group.
    for (const ProgramFigures& figures : results.programs) {
        (figures.is_floor            ? floors
         : figures.rows == FULL_ROWS ? summaries
                                     : windowed)
            .push_back(summarise(figures));
    }
    std::string text;
    for (const std::string& line : results.about) {
        text += line + "\n";
    }
    text += '\n';
    text += figure_table(summaries, ROWS);
    for (const Summary& summary : summaries) {
        if (summary.present && summary.reads_whole_file) {
            text += "\n" + summary.name +
                    " reads the whole file when it opens it: its start-up, first-page and memory "
                    "figures are shown, but no target is measured against them.\n";
        }
    }
    for (const Summary& window : windowed) {
        if (!summaries.empty() && window.present) {
            // The blank line ends the table before it; without it Markdown would read the next
            // table's heading as further rows of the last one.
            text += '\n';
            // The smaller terminal comes first here, so the ratio column reads window / full size.
            // The floor tables below put the full-size editor first and read editor / floor.
            text += figure_table({window, summaries[0]}, WINDOW_ROWS);
        }
    }
    for (const Summary& floor : floors) {
        if (!summaries.empty() && floor.present) {
            text += '\n';
            text += figure_table({summaries[0], floor}, FLOOR_ROWS);
        }
    }
    if (results.paired_measured) {
        text += '\n';
        text += paired_table(results.paired, results.paired_third);
    }
    // Holds pointers into `summaries` and `floors`, so neither vector may grow from here on: a
    // reallocation would leave the pointers dangling. The runs in smaller terminals are not
    // included.
    std::vector<const Summary*> with_mappings;
    for (const std::vector<Summary>* group : {&summaries, &floors}) {
        for (const Summary& summary : *group) {
            if (summary.present && !summary.paged_mappings.empty()) {
                with_mappings.push_back(&summary);
            }
        }
    }
    if (!with_mappings.empty()) {
        text += '\n';
        text += mapping_table(with_mappings);
    }
    if (results.panel_measured) {
        text += '\n';
        text += panel_table(results.panel);
    }
    if (results.copy_measured) {
        text += '\n';
        text += copy_table(results.copy);
    }
    text += '\n';
    // The floor program is looked up by this exact name, the same text that judge_targets() and
    // paired_report() compare with paired_third. If it is not found or not present, null is passed
    // on, which matters only when the paired measurement was not run.
    text += verdict_table(
        judge_targets(summaries, find_summary(floors, "coloured floor program"), results));
    if (!results.notes.empty()) {
        text += "\n";
        for (const std::string& note : results.notes) {
            text += "- " + note + "\n";
        }
    }
    return text;
}
