// quorvel-bench: measures quorvel against hexedit, dhex and bvi and prints the table.
//
// Usage: quorvel-bench [--quorvel PATH] [--command PATH] [--floor PATH] [--runs N]
//        [--presses N] [--typed N] [--trace-runs N] [--trace-keys N] [--window-rows N]
//        [--folder DIR] [--out FILE] [--skip-copy] [--skip-trace] [--skip-navigation]
//        [--skip-panel] [--only-navigation] [--only-key-by-key] [--only-panel] [--keep]
//        [--text-pages]
//        [--against PATH]
// Each run measures every program in turn, the order rotating from run to run, quorvel once
// more in a terminal of 80 x N rows (--window-rows, 24; 25 or more leaves it out), and the
// floor programs (bench/floor, --floor) for their page changes; after the turns, quorvel and the
// floor programs run side by side for their PgDn, key by key, on random and on text pages. The
// files live in a new folder under DIR (default: $TMPDIR or /tmp), removed at the end unless
// --keep. --text-pages makes the page file of the turns text instead of random bytes, so that
// every program's page is a frame of fewer than the 4096 bytes that a pseudo-terminal hands its
// reader at once. --against PATH puts another build of the editor in the coloured floor
// program's place in the key-by-key runs, so that two builds are compared page by page. Then the
// value panel's cost, key by key in terminals of 80 x 25, 80 x 26 and 120 x 40 (--skip-panel
// leaves it out). --only-key-by-key runs the key-by-key runs alone, for a quick look at a change;
// --only-panel the value panel's runs alone.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/about.h"
#include "bench/copy_runs.h"
#include "bench/navigation_runs.h"
#include "bench/panel_runs.h"
#include "bench/programs.h"
#include "bench/report.h"
#include "bench/terminal_runs.h"
#include "bench/test_files.h"
#include "bench/trace_runs.h"

namespace {

constexpr std::size_t PAGE_FILE_BYTES = 1 << 20;
constexpr long long NEEDED_FREE_BYTES = 4 * GIB;

struct Options {
    std::string editor = QUORVEL_BENCH_EDITOR;
    std::string floor = QUORVEL_BENCH_FLOOR;
    std::string command;
    std::string against;
    int runs = 5;
    int presses = 200;
    int typed = 50;
    int trace_runs = 3;
    int trace_keys = 20;
    int window_rows = 24;
    std::string folder;
    std::string out;
    bool copy = true;
    bool trace = true;
    bool navigation = true;
    bool panel = true;
    bool only_navigation = false;
    bool only_key_by_key = false;
    bool only_panel = false;
    bool keep = false;
    bool text_pages = false;
};

bool is_executable(const std::string& path) {
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

std::string absolute_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Reads the options; false (after a message) when one is not understood.
bool read_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        bool has_value = i + 1 < argc;
        int* number = option == "--runs"          ? &options.runs
                      : option == "--presses"     ? &options.presses
                      : option == "--typed"       ? &options.typed
                      : option == "--trace-runs"  ? &options.trace_runs
                      : option == "--trace-keys"  ? &options.trace_keys
                      : option == "--window-rows" ? &options.window_rows
                                                  : nullptr;
        std::string* text = option == "--quorvel"   ? &options.editor
                            : option == "--floor"   ? &options.floor
                            : option == "--command" ? &options.command
                            : option == "--folder"  ? &options.folder
                            : option == "--out"     ? &options.out
                            : option == "--against" ? &options.against
                                                    : nullptr;
        if (option == "--skip-copy") {
            options.copy = false;
        } else if (option == "--skip-trace") {
            options.trace = false;
        } else if (option == "--skip-navigation") {
            options.navigation = false;
        } else if (option == "--skip-panel") {
            options.panel = false;
        } else if (option == "--only-navigation") {
            options.only_navigation = true;
        } else if (option == "--only-key-by-key") {
            options.only_key_by_key = true;
        } else if (option == "--only-panel") {
            options.only_panel = true;
        } else if (option == "--keep") {
            options.keep = true;
        } else if (option == "--text-pages") {
            options.text_pages = true;
        } else if (number != nullptr && has_value) {
            *number = std::max(1, std::atoi(argv[++i]));
        } else if (text != nullptr && has_value) {
            *text = argv[++i];
        } else {
            std::cerr << "quorvel-bench: unknown option or missing value: " << option << "\n";
            return false;
        }
    }
    // The programs run in the work folder, so a relative path would not find them there.
    options.editor = absolute_path(options.editor);
    if (options.command.empty()) {
        std::size_t slash = options.editor.rfind('/');
        std::string folder = slash == std::string::npos ? "." : options.editor.substr(0, slash);
        options.command = folder + "/quorvel-command";
    }
    options.command = absolute_path(options.command);
    if (options.folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        options.folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    return true;
}

// Writes the page file (text with --text-pages) and the sparse large files; false when one
// cannot be written.
bool make_terminal_files(BenchContext& context, bool text_pages) {
    std::string folder = context.folder + "/";
    context.paired_pages[RANDOM_PAGES] = {"RND.DAT", random_bytes(PAGE_FILE_BYTES, 1)};
    context.paired_pages[TEXT_PAGES] = {"TXT.DAT", text_bytes(PAGE_FILE_BYTES, 1)};
    const PageFile& pages = context.paired_pages[text_pages ? TEXT_PAGES : RANDOM_PAGES];
    context.page_file = pages.file;
    context.page_data = pages.data;
    context.typing_file = "TYPE.DAT";
    context.big_files = {"BIG1.DAT", "BIG3.DAT"};
    context.big_data = random_bytes(PAGE_FILE_BYTES, 2);
    bool written = true;
    for (const PageFile& kind : context.paired_pages) {
        written = written && write_whole_file(folder + kind.file, kind.data);
    }
    for (int file = 0; file < BIG_FILES; ++file) {
        written = written && write_sparse_file(folder + context.big_files[file],
                                               BIG_FILE_SIZES[file], context.big_data, {0});
    }
    return written;
}

void progress(const std::string& text) {
    std::cerr << "quorvel-bench: " << text << std::endl;
}

void run_terminal_measures(const std::vector<Program>& programs, const BenchContext& context,
                           const Options& options, BenchResults& results) {
    std::vector<bool> given_up(programs.size(), false);
    for (int run = 0; run < options.runs; ++run) {
        for (std::size_t turn = 0; turn < programs.size(); ++turn) {
            std::size_t index = (turn + static_cast<std::size_t>(run)) % programs.size();
            if (!results.programs[index].present || given_up[index]) {
                continue;
            }
            progress("run " + std::to_string(run + 1) + "/" + std::to_string(options.runs) + ": " +
                     programs[index].name);
            // A program that does not show its first page would make every later run wait out
            // the same time-outs; it is measured no further.
            if (!measure_terminal_run(programs[index], context, results.programs[index].terminal)) {
                given_up[index] = true;
                results.notes.push_back(
                    programs[index].name + " did not show its first page in run " +
                    std::to_string(run + 1) + ": left out of the runs after it");
            }
        }
    }
}

// The floor program with these options: its index, programs.size() when it is not there.
std::size_t floor_index(const std::vector<Program>& programs,
                        const std::vector<std::string>& options) {
    std::size_t index = 0;
    while (index < programs.size() &&
           !(programs[index].page_only && programs[index].options == options)) {
        ++index;
    }
    return index;
}

// Measurement 1 key by key beside the two floor programs, on random and on text pages, once a
// run each.
void run_paired_measures(const std::vector<Program>& programs, const BenchContext& context,
                         const Options& options, BenchResults& results) {
    const std::size_t floor = floor_index(programs, {});
    const std::size_t coloured = floor_index(programs, {"--colours"});
    if (floor == programs.size() || coloured == programs.size() || !results.programs[0].present ||
        !results.programs[floor].present) {
        return;
    }
    Program other = programs[coloured];
    if (!options.against.empty()) {
        other = programs[0];
        other.name = "quorvel at " + options.against;
        other.path = absolute_path(options.against);
        results.paired_third = other.name;
    }
    static constexpr const char* KIND_NAMES[PAGE_KINDS] = {"random", "text"};
    for (int run = 0; run < options.runs; ++run) {
        for (int kind = 0; kind < PAGE_KINDS; ++kind) {
            progress("paired run " + std::to_string(run + 1) + "/" + std::to_string(options.runs) +
                     ": " + programs[0].name + " and the floor programs, key by key, " +
                     KIND_NAMES[kind] + " pages");
            measure_paired_run(programs[0], programs[floor], other, context,
                               context.paired_pages[kind], results.paired[kind]);
        }
    }
    results.paired_measured = true;
}

// Measurement 7, the value panel, on random and on text pages, once a run each.
void run_panel_measures(const Program& editor, const BenchContext& context, const Options& options,
                        BenchResults& results) {
    static constexpr const char* KIND_NAMES[PAGE_KINDS] = {"random", "text"};
    for (int run = 0; run < options.runs; ++run) {
        for (int kind = 0; kind < PAGE_KINDS; ++kind) {
            progress("panel run " + std::to_string(run + 1) + "/" + std::to_string(options.runs) +
                     ": " + editor.name + " at 80 x 25, 80 x 26 and 120 x 40, " + KIND_NAMES[kind] +
                     " pages");
            measure_panel_run(editor, context, context.paired_pages[kind], results.panel[kind]);
        }
    }
    results.panel_measured = true;
}

void run_copy_measures(const BenchContext& context, const Options& options, BenchResults& results) {
    CopyContext copy{context.folder,      options.command, "/usr/bin/cp",
                     context.environment, "COPY1G.DAT",    "SPARSE.DAT"};
    if (!is_executable(options.command)) {
        results.notes.push_back("measurement 5 left out: no " + options.command);
        return;
    }
    if (free_bytes(context.folder) < NEEDED_FREE_BYTES || !make_copy_sources(copy, GIB)) {
        results.notes.push_back("measurement 5 left out: not enough free disk space in " +
                                options.folder);
        return;
    }
    for (int run = 0; run < options.runs; ++run) {
        progress("copy run " + std::to_string(run + 1) + "/" + std::to_string(options.runs));
        measure_copy_run(copy, run, results.copy);
    }
    results.copy_measured = true;
}

void run_trace_measures(const std::vector<Program>& programs, const BenchContext& context,
                        const Options& options, BenchResults& results) {
    TraceTools tools{is_executable("/usr/bin/strace") ? "/usr/bin/strace" : "",
                     is_executable("/usr/bin/valgrind") ? "/usr/bin/valgrind" : ""};
    if (tools.strace.empty() || tools.valgrind.empty()) {
        results.notes.push_back("measurement 6 is partial: strace or valgrind is missing");
    }
    for (int run = 0; run < options.trace_runs; ++run) {
        for (std::size_t turn = 0; turn < programs.size(); ++turn) {
            std::size_t index = (turn + static_cast<std::size_t>(run)) % programs.size();
            if (!results.programs[index].present || programs[index].rows != FULL_ROWS ||
                programs[index].page_only) {
                continue;
            }
            progress("trace run " + std::to_string(run + 1) + "/" +
                     std::to_string(options.trace_runs) + ": " + programs[index].name);
            measure_trace_run(programs[index], context, tools, options.trace_keys,
                              results.programs[index].trace);
        }
    }
    results.trace_measured = true;
}

// The find and go-to measurements of the editor, as a section of their own.
std::string run_navigation_measures(const std::vector<Program>& programs,
                                    const BenchContext& context, const Options& options) {
    Program hexedit;
    for (const Program& program : programs) {
        if (program.layout == Layout::HEXEDIT && access(program.path.c_str(), X_OK) == 0) {
            hexedit = program;
        }
    }
    NavigationFigures figures;
    if (free_bytes(context.folder) < 2 * GIB || !make_find_file(context)) {
        return "\nFind and go-to left out: not enough free disk space in " + options.folder + "\n";
    }
    for (int run = 0; run < options.runs; ++run) {
        progress("find and go-to run " + std::to_string(run + 1) + "/" +
                 std::to_string(options.runs));
        measure_navigation_run(programs[0], hexedit, context, options.presses, figures);
    }
    return navigation_markdown(figures);
}

void start_results(const std::vector<Program>& programs, const Options& options,
                   BenchResults& results) {
    results.runs = options.runs;
    results.presses = options.presses;
    results.typed = options.typed;
    for (const Program& program : programs) {
        ProgramFigures figures;
        figures.name = program.name;
        figures.present = is_executable(program.path);
        figures.reads_whole_file = program.reads_whole_file;
        figures.rows = program.rows;
        figures.is_floor = program.page_only;
        figures.page_bytes = program.page_bytes;
        if (!figures.present) {
            results.notes.push_back(program.name + " is missing (" + program.path +
                                    "): its figures are left out");
        }
        results.programs.push_back(figures);
    }
}

// Makes the folder, the peers' home and the files; false (after a message) on failure.
bool prepare_context(const Options& options, BenchContext& context) {
    context.keys = terminal_keys();
    context.presses = options.presses;
    context.typed = options.typed;
    context.folder = make_work_folder(options.folder);
    if (context.folder.empty() || context.keys.page_down.empty()) {
        std::cerr << "quorvel-bench: cannot make a folder in " << options.folder
                  << " or read the keys of " << BENCH_TERM << "\n";
        return false;
    }
    hold_bench_locale();
    std::string home = context.folder + "/home";
    mkdir(home.c_str(), 0755);
    write_dhex_keys(home);
    context.environment = bench_environment(home, "/bin/true");
    if (!make_terminal_files(context, options.text_pages)) {
        std::cerr << "quorvel-bench: cannot write the files in " << context.folder << "\n";
        return false;
    }
    return true;
}

} // namespace

// Prints the report, writes it where --out says, removes the work folder unless it is kept;
// the program's exit status.
int finish_run(const std::string& report, const Options& options, const BenchContext& context) {
    std::cout << report;
    if (!options.out.empty()) {
        std::ofstream(options.out) << report;
    }
    if (!options.keep) {
        remove_folder(context.folder);
    }
    return 0;
}

int main(int argc, char** argv) {
    Options options;
    BenchContext context;
    if (!read_options(argc, argv, options) || !prepare_context(options, context)) {
        return 2;
    }
    std::time_t started = std::time(nullptr);
    std::vector<Program> programs = bench_programs(options.editor, context.keys);
    if (options.window_rows < FULL_ROWS) {
        programs.push_back(windowed_editor(programs[0], options.window_rows));
    }
    if (options.only_navigation) {
        const std::string report = run_navigation_measures(programs, context, options);
        return finish_run(report, options, context);
    }
    programs.push_back(floor_program(absolute_path(options.floor), context.keys, false));
    programs.push_back(floor_program(absolute_path(options.floor), context.keys, true));
    BenchResults results;
    start_results(programs, options, results);
    // The editor was usually just built: until its pages are written back, they count as its
    // private dirty memory.
    sync();
    if (options.only_key_by_key || options.only_panel) {
        if (options.only_panel) {
            run_panel_measures(programs[0], context, options, results);
        } else {
            run_paired_measures(programs, context, options, results);
        }
        const std::string report =
            options.only_panel ? panel_report(results) : paired_report(results);
        return finish_run(report, options, context);
    }
    run_terminal_measures(programs, context, options, results);
    run_paired_measures(programs, context, options, results);
    if (options.panel && results.programs[0].present) {
        run_panel_measures(programs[0], context, options, results);
    }
    if (options.copy) {
        run_copy_measures(context, options, results);
    }
    if (options.trace) {
        run_trace_measures(programs, context, options, results);
    }
    results.about = describe_run(started, programs, options.runs, options.presses, options.typed,
                                 options.trace_runs, options.trace_keys);
    std::string report = report_markdown(results);
    if (options.navigation) {
        report += run_navigation_measures(programs, context, options);
    }
    return finish_run(report, options, context);
}
