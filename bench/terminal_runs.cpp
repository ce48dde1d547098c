// Driving the programs through the keys of measurements 1 to 4 and collecting the samples.
//
// Every program gets the same keys from the same terminfo entry. The editor's typed bytes go
// into a file of their own, so that the page file keeps the bytes the page checks expect.
#include "bench/terminal_runs.h"

#include <sched.h>

#include <algorithm>
#include <string>

#include "bench/page_floor.h"
#include "bench/test_files.h"

namespace {

// The bytes of one full screen, 25 rows of 80, so page n starts at byte 2000 * n of the file.
constexpr long EDITOR_PAGE = 2000;

// Builds the rule by which read_burst judges that `page`, counted from 0, has been shown. The
// expectation comes from `data`, so this must hold the same bytes as the file the program has
// open.
WaitRule page_rule(const Program& program, std::span<const std::uint8_t> data, long page,
                   int idle_ms, int timeout_ms) {
    WaitRule rule;
    rule.expect = page_expectation(program, data, page);
    rule.min_fraction = page_match_fraction(program);
    rule.idle_ms = idle_ms;
    rule.timeout_ms = timeout_ms;
    return rule;
}

// Pairs each complete burst with the floor for the page it showed. The bursts must be in press
// order from the first PgDn, because the page is derived from the index alone.
void add_floor_samples(const Program& program, const BenchContext& context,
                       const std::vector<Burst>& bursts, TerminalFigures& figures) {
    if (program.layout != Layout::EDITOR) {
        return;
    }
    // A windowed terminal shows the page's first rows only.
    auto shown = static_cast<std::size_t>(std::min(program.page_rows, MODEL_ROWS) * MODEL_COLS);
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        // Page 0 was on the screen before the first key, so burst 0 shows page 1, at byte 2000.
        // With 4000 bytes of data that page still fits, while burst 1 would start at 4000 and is
        // skipped.
        auto start = static_cast<std::size_t>(EDITOR_PAGE) * (i + 1);
        if (!bursts[i].complete || start + EDITOR_PAGE > context.page_data.size()) {
            continue;
        }
        std::span<const std::uint8_t> page(context.page_data.data() + start, shown);
        double floor = static_cast<double>(floor_total(page_floor(page)));
        figures.floor_bytes.push_back(floor);
        // How many times the floor's bytes the program wrote: 300 bytes against a floor of 200
        // gives 1.5.
        figures.floor_ratio.push_back(static_cast<double>(bursts[i].bytes) / floor);
    }
}

double cpu_seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Adds the complete bursts to a pair of sample lists and counts the others.
void add_bursts(const std::vector<Burst>& bursts, std::vector<double>& bytes,
                std::vector<double>& seconds, int& incomplete) {
    for (const Burst& burst : bursts) {
        if (!burst.complete) {
            ++incomplete;
            continue;
        }
        bytes.push_back(static_cast<double>(burst.bytes));
        seconds.push_back(burst.seconds);
    }
}

// Starts the program on a file and waits for its first page; false (counted) when it never
// came. Every start gives a start-up sample.
bool start_to_first_page(const Program& program, const BenchContext& context,
                         const std::string& file, std::span<const std::uint8_t> data,
                         Session& session, TerminalFigures& figures, Burst* first_page = nullptr) {
    // The session is replaced even when the page never comes, so the caller has to end it whatever
    // this returns.
    session = start_on_file(program, context, file, {});
    FirstScreens screens = reach_first_page(session, program, data, NATIVE_PACE);
    // The first screen may be a title, so a start-up sample can be added although the first page
    // then fails and counts as incomplete.
    if (screens.first_screen.complete) {
        figures.startup_seconds.push_back(screens.first_screen.seconds);
    }
    if (first_page != nullptr) {
        *first_page = screens.first_page;
    }
    if (!screens.first_page.complete) {
        ++figures.incomplete;
    }
    return screens.first_page.complete;
}

// Measurement 1: PgDn one at a time; false when the first page never came.
bool measure_page_changes(const Program& program, const BenchContext& context,
                          TerminalFigures& figures) {
    Session session;
    bool shown = start_to_first_page(program, context, context.page_file, context.page_data,
                                     session, figures);
    if (shown) {
        // The presses are split in two so that memory is read after the same number of pages for
        // each program, however long the series is.
        const int before_memory = std::min(context.presses, MEMORY_AFTER_PRESSES);
        std::vector<Burst> bursts =
            press_page_down(session, program, context.page_data, before_memory, NATIVE_PACE);
        // back() needs at least one burst, so the first part must contain at least one press.
        if (bursts.back().complete) {
            const std::vector<MappingMemory> mappings =
                memory_by_mapping(session.pid, program.path);
            long total = 0;
            for (const MappingMemory& mapping : mappings) {
                total += mapping.clean_kib + mapping.dirty_kib;
            }
            // A sum of 0 gives no sample. The two lists grow together, so an index means the same
            // run in both, which lets the report find the mappings that belong to the median.
            if (total > 0) {
                figures.paged_private_kib.push_back(static_cast<double>(total));
                figures.paged_mappings.push_back(mappings);
            }
        }
        const bool go_on = bursts.back().complete;
        // Continues with the page after the memory reading: after 8 presses the next key expects
        // page 9. When the first part failed, go_on is false and the remaining presses come back
        // as incomplete bursts without a key being sent.
        std::vector<Burst> rest =
            press_page_down(session, program, context.page_data, context.presses - before_memory,
                            NATIVE_PACE, before_memory + 1, go_on);
        // The parts are joined before any sample is taken, since add_floor_samples reads page
        // numbers off the positions in the whole series.
        bursts.insert(bursts.end(), rest.begin(), rest.end());
        add_bursts(bursts, figures.page_bytes, figures.page_seconds, figures.incomplete);
        for (const Burst& burst : bursts) {
            if (burst.complete) {
                figures.page_first_seconds.push_back(burst.first_seconds);
            }
        }
        add_floor_samples(program, context, bursts, figures);
    }
    end_session(session, program.quit_keys, 2000);
    // The usage is read after end_session and only if the program exited. It is divided by the
    // number of presses, so 0.5 s over 50 presses counts as 10 ms a page.
    if (shown && session.exited) {
        figures.page_user_seconds.push_back(cpu_seconds(session.usage.ru_utime) / context.presses);
        figures.page_system_seconds.push_back(cpu_seconds(session.usage.ru_stime) /
                                              context.presses);
    }
    return shown;
}

// Measurement 2: all PgDn typed ahead in one write.
void measure_typeahead(const Program& program, const BenchContext& context,
                       TerminalFigures& figures) {
    Session session;
    if (start_to_first_page(program, context, context.page_file, context.page_data, session,
                            figures)) {
        std::string keys;
        for (int i = 0; i < context.presses; ++i) {
            keys += program.page_down;
        }
        // Only the last page is expected, as a program may skip drawing the pages between. The one
        // burst therefore holds the bytes and the time of the whole series, not of a single page.
        WaitRule rule = page_rule(program, context.page_data, context.presses, 100, 60000);
        Clock::time_point pressed = Clock::now();
        send_keys(session, keys);
        Burst burst = read_burst(session, pressed, rule);
        add_bursts({burst}, figures.typeahead_bytes, figures.typeahead_seconds, figures.incomplete);
    }
    end_session(session, program.quit_keys, 2000);
}

// Measurement 3: single typed bytes.
void measure_typing(const Program& program, const BenchContext& context, TerminalFigures& figures) {
    // Written anew before each run, so that bytes typed into the file by an earlier program or run
    // do not change what the first page should look like.
    write_whole_file(context.folder + "/" + context.typing_file, context.page_data);
    Session session;
    if (start_to_first_page(program, context, context.typing_file, context.page_data, session,
                            figures)) {
        std::vector<Burst> bursts = type_bytes(session, program, context.typed, NATIVE_PACE);
        add_bursts(bursts, figures.typed_bytes, figures.typed_seconds, figures.incomplete);
    }
    end_session(session, program.quit_keys, 2000);
}

// Measurement 4: the first page of each large file and the memory right after it.
void measure_opening(const Program& program, const BenchContext& context,
                     TerminalFigures& figures) {
    for (std::size_t file = 0; file < BIG_FILES; ++file) {
        Session session;
        Burst first_page;
        if (start_to_first_page(program, context, context.big_files[file], context.big_data,
                                session, figures, &first_page)) {
            // Memory is read before any further key and while the program still runs; after
            // end_session there would be no process to ask.
            MemoryUse use = memory_use(session.pid);
            figures.open_seconds[file].push_back(first_page.seconds);
            figures.open_private_kib[file].push_back(static_cast<double>(use.private_kib));
            figures.open_dirty_kib[file].push_back(static_cast<double>(use.private_dirty_kib));
            figures.open_pss_kib[file].push_back(static_cast<double>(use.pss_kib));
            figures.open_rss_kib[file].push_back(static_cast<double>(use.rss_kib));
        }
        end_session(session, program.quit_keys, 2000);
    }
}

} // namespace

// Looks only at the CPUs this process may use: with 2, 3 and 6 allowed it returns 2 and 6. A
// single allowed CPU comes back twice, and a failed query gives -1 twice, so equal numbers mean
// that there is no pair to split the work over.
std::pair<int, int> first_and_last_cpu() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return {-1, -1};
    }
    int first = -1;
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            first = first < 0 ? cpu : first;
            last = cpu;
        }
    }
    return {first, last};
}

// A pid of 0 means the caller itself. The CPU must be a real number from first_and_last_cpu, not
// its -1. A refusal by the system is ignored, and the process then keeps the CPUs it had.
void run_on_cpu(pid_t pid, int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(pid, sizeof one, &one);
}

// Saves the benchmark's own CPU set before narrowing it, so that end_pinning can put it back.
// Child processes inherit the set, so a program started after this call begins on the benchmark's
// CPU until pin_program moves it.
CpuPinning start_pinning() {
    CpuPinning pinning;
    CPU_ZERO(&pinning.own);
    pinning.had_own = sched_getaffinity(0, sizeof pinning.own, &pinning.own) == 0;
    const auto [bench_cpu, program_cpu] = first_and_last_cpu();
    // The programs on one CPU, the benchmark on another: each program then meets the same CPU,
    // which unpinned is left to chance (and the CPUs of a shared machine differ).
    pinning.pinning = pinning.had_own && bench_cpu != program_cpu;
    pinning.program_cpu = program_cpu;
    if (pinning.pinning) {
        run_on_cpu(0, bench_cpu);
    }
    return pinning;
}

void pin_program(const CpuPinning& pinning, pid_t pid) {
    // The check on pid matters because 0 would move the benchmark itself onto the programs' CPU.
    if (pinning.pinning && pid > 0) {
        run_on_cpu(pid, pinning.program_cpu);
    }
}

void end_pinning(const CpuPinning& pinning) {
    if (pinning.had_own) {
        sched_setaffinity(0, sizeof pinning.own, &pinning.own);
    }
}

namespace {

// Stops a series at its first incomplete burst: the keys after it are counted as incomplete
// too, rather than each waiting out its time-out.
bool stop_series(std::vector<Burst>& bursts, int count) {
    if (bursts.empty() || bursts.back().complete) {
        return false;
    }
    // Fills the series up to its full length with default bursts: if the third of 40 presses
    // fails, 37 are added. Callers can thus rely on `count` entries.
    bursts.resize(static_cast<std::size_t>(count));
    return true;
}

} // namespace

// The order of the arguments is wrapper, program, options, file. With an empty wrapper the program
// itself is the command; otherwise the wrapper is started and receives the rest as its arguments.
Session start_on_file(const Program& program, const BenchContext& context, const std::string& file,
                      const std::vector<std::string>& wrapper) {
    std::vector<std::string> argv = wrapper;
    argv.push_back(program.path);
    argv.insert(argv.end(), program.options.begin(), program.options.end());
    argv.push_back(file);
    return start_session(argv, context.environment, context.folder, program.rows);
}

FirstScreens reach_first_page(Session& session, const Program& program,
                              std::span<const std::uint8_t> data, const Pace& pace) {
    // Starting gets four times the time-out of a key press. The rule asks for page 0, the top of
    // the file.
    WaitRule rule = page_rule(program, data, 0, pace.start_idle_ms, pace.timeout_ms * 4);
    FirstScreens screens;
    if (!program.has_title_screen) {
        // Timed from exec_at and not from now, so the program's loading is part of the figure.
        // Without a title screen the same burst serves as first screen and first page.
        screens.first_screen = read_burst(session, session.exec_at, rule);
        screens.first_page = screens.first_screen;
        return screens;
    }
    WaitRule title = rule;
    title.expect = title_expectation();
    title.min_fraction = 1.0;
    screens.first_screen = read_burst(session, session.exec_at, title);
    // No key is sent to a title that never came. first_page stays a default burst, which
    // start_to_first_page counts as incomplete.
    if (!screens.first_screen.complete) {
        return screens;
    }
    rule.idle_ms = pace.idle_ms;
    // Behind a title screen the first page is timed from the key that dismisses it, so it leaves
    // out the start-up already held in first_screen.
    Clock::time_point pressed = Clock::now();
    send_keys(session, TITLE_KEY);
    screens.first_page = read_burst(session, pressed, rule);
    return screens;
}

// Sends one key per page and waits for each page before the next key. The page before `first_page`
// must be on the screen at the call, or the expectations are off by a page. The result has `count`
// entries in press order, also when the series stops early.
std::vector<Burst> press_page_down(Session& session, const Program& program,
                                   std::span<const std::uint8_t> data, int count, const Pace& pace,
                                   int first_page, bool go_on) {
    std::vector<Burst> bursts;
    if (!go_on) {
        bursts.resize(static_cast<std::size_t>(count));
        return bursts;
    }
    for (int press = 0; press < count && !stop_series(bursts, count); ++press) {
        const int page = first_page + press;
        WaitRule rule = page_rule(program, data, page, pace.idle_ms, pace.timeout_ms);
        // The clock is read before the key is sent, so the figure includes the sending and the
        // program's reaction.
        Clock::time_point pressed = Clock::now();
        send_keys(session, program.page_down);
        bursts.push_back(read_burst(session, pressed, rule));
    }
    stop_series(bursts, count);
    return bursts;
}

std::vector<Burst> type_bytes(Session& session, const Program& program, int count,
                              const Pace& pace) {
    WaitRule settle;
    // Some preludes may draw nothing, so no bytes are required here. Reading until the program is
    // quiet keeps the prelude's output out of the first typed byte's burst.
    settle.min_bytes = 0;
    settle.idle_ms = pace.start_idle_ms;
    settle.timeout_ms = pace.timeout_ms;
    if (!program.typing_prelude.empty()) {
        send_keys(session, program.typing_prelude);
        read_burst(session, Clock::now(), settle);
    }
    std::vector<Burst> bursts;
    for (int i = 0; i < count && !stop_series(bursts, count); ++i) {
        WaitRule rule;
        rule.idle_ms = pace.idle_ms;
        rule.timeout_ms = pace.timeout_ms;
        // Each typed byte should appear one cell further along row 0. This holds for the first 80
        // only; after column 79 no cell is named and the rule rests on its other conditions.
        if (program.layout == Layout::EDITOR && i < MODEL_COLS) {
            rule.expect = {{0, i, U"A"}};
        }
        Clock::time_point pressed = Clock::now();
        send_keys(session, "A");
        bursts.push_back(read_burst(session, pressed, rule));
    }
    stop_series(bursts, count);
    return bursts;
}

// Runs three programs side by side on the same pages and compares them page by page. The first
// page that fails in any of them ends the run, which counts as one incomplete however many pages
// were left; the pages completed before it are kept.
void measure_paired_run(const Program& editor, const Program& floor, const Program& coloured,
                        const BenchContext& context, const PageFile& pages,
                        PairedFigures& figures) {
    constexpr int PROGRAMS = 3;
    // start_to_first_page needs somewhere to put its start-up samples and failures; these are
    // dropped, so they do not mix with the paired figures.
    TerminalFigures unused;
    Session sessions[PROGRAMS];
    const Program* programs[PROGRAMS] = {&editor, &floor, &coloured};
    const CpuPinning pinning = start_pinning();
    bool shown = true;
    for (int which = 0; which < PROGRAMS && shown; ++which) {
        shown = start_to_first_page(*programs[which], context, pages.file, pages.data,
                                    sessions[which], unused);
        // Each program is moved once its first page has been waited for, so the key presses that
        // are compared all come after the move.
        pin_program(pinning, sessions[which].pid);
    }
    for (int page = 1; shown && page <= context.presses; ++page) {
        double seconds[PROGRAMS] = {};
        for (int turn = 0; turn < PROGRAMS && shown; ++turn) {
            // The order rotates with the page: page 1 runs 1, 2, 0, page 2 runs 2, 0, 1 and page 3
            // runs 0, 1, 2. Over three pages each program has each turn once, so being first or
            // last favours none of them.
            const int which = (page + turn) % PROGRAMS;
            const Program& program = *programs[which];
            WaitRule rule =
                page_rule(program, pages.data, page, NATIVE_PACE.idle_ms, NATIVE_PACE.timeout_ms);
            Clock::time_point pressed = Clock::now();
            send_keys(sessions[which], program.page_down);
            const Burst burst = read_burst(sessions[which], pressed, rule);
            shown = burst.complete;
            seconds[which] = burst.seconds;
        }
        // A page counts only when all three showed it, so the lists stay equally long and an index
        // means the same page in each. The numbers 0, 1 and 2 follow the order of `programs`: 6 ms
        // for the editor and 4 ms for the floor give a ratio of 1.5.
        if (shown) {
            figures.editor_seconds.push_back(seconds[0]);
            figures.floor_seconds.push_back(seconds[1]);
            figures.coloured_seconds.push_back(seconds[2]);
            figures.ratios.push_back(seconds[0] / seconds[1]);
            figures.coloured_ratios.push_back(seconds[0] / seconds[2]);
            figures.colours_cost.push_back(seconds[2] / seconds[1]);
        }
    }
    if (!shown) {
        ++figures.incomplete;
    }
    for (int which = 0; which < PROGRAMS; ++which) {
        // A failed start ends the first loop early, so some sessions may never have been started
        // and must be passed over.
        if (sessions[which].pid >= 0) {
            end_session(sessions[which], programs[which]->quit_keys, 2000);
        }
    }
    end_pinning(pinning);
}

bool measure_terminal_run(const Program& program, const BenchContext& context,
                          TerminalFigures& figures) {
    // The later measurements each start the program anew and would wait for the same first page,
    // so a failure here ends the run for this program.
    if (!measure_page_changes(program, context, figures)) {
        return false;
    }
    if (program.page_only) {
        return true;
    }
    measure_typeahead(program, context, figures);
    measure_typing(program, context, figures);
    // Large files are opened only in the full terminal of 25 rows; a smaller one gives no opening
    // figures.
    if (program.rows == MODEL_ROWS) {
        measure_opening(program, context, figures);
    }
    return true;
}
