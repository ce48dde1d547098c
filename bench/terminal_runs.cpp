// Driving the programs through the keys of measurements 1 to 4 and collecting the samples.
//
// Every program gets the same keys from the same terminfo entry. The editor's typed bytes go
// into a file of their own, so that the page file keeps the bytes the page checks expect.
#include "terminal_runs.h"

#include <string>

#include "page_floor.h"
#include "test_files.h"

namespace {

constexpr long EDITOR_PAGE = 2000;

WaitRule page_rule(const Program& program, std::span<const std::uint8_t> data, long page,
                   int idle_ms, int timeout_ms) {
    WaitRule rule;
    rule.expect = page_expectation(program, data, page);
    rule.min_fraction = page_match_fraction(program);
    rule.idle_ms = idle_ms;
    rule.timeout_ms = timeout_ms;
    return rule;
}

void add_floor_samples(const Program& program, const BenchContext& context,
                       const std::vector<Burst>& bursts, TerminalFigures& figures) {
    if (program.layout != Layout::EDITOR) {
        return;
    }
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        auto start = static_cast<std::size_t>(EDITOR_PAGE) * (i + 1);
        if (!bursts[i].complete || start + EDITOR_PAGE > context.page_data.size()) {
            continue;
        }
        std::span<const std::uint8_t> page(context.page_data.data() + start, EDITOR_PAGE);
        double floor = static_cast<double>(floor_total(page_floor(page)));
        figures.floor_bytes.push_back(floor);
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

// Measurement 1: PgDn one at a time.
void measure_page_changes(const Program& program, const BenchContext& context,
                          TerminalFigures& figures) {
    Clock::time_point started = Clock::now();
    Session session = start_on_file(program, context, context.page_file, {});
    if (reach_first_page(session, program, context.page_data, started, NATIVE_PACE).complete) {
        std::vector<Burst> bursts =
            press_page_down(session, program, context.page_data, context.presses, NATIVE_PACE);
        add_bursts(bursts, figures.page_bytes, figures.page_seconds, figures.incomplete);
        add_floor_samples(program, context, bursts, figures);
    } else {
        ++figures.incomplete;
    }
    end_session(session, program.quit_keys, 2000);
    if (session.exited) {
        figures.page_user_seconds.push_back(cpu_seconds(session.usage.ru_utime) / context.presses);
        figures.page_system_seconds.push_back(cpu_seconds(session.usage.ru_stime) /
                                              context.presses);
    }
}

// Measurement 2: all PgDn typed ahead in one write.
void measure_typeahead(const Program& program, const BenchContext& context,
                       TerminalFigures& figures) {
    Clock::time_point started = Clock::now();
    Session session = start_on_file(program, context, context.page_file, {});
    if (reach_first_page(session, program, context.page_data, started, NATIVE_PACE).complete) {
        std::string keys;
        for (int i = 0; i < context.presses; ++i) {
            keys += program.page_down;
        }
        WaitRule rule = page_rule(program, context.page_data, context.presses, 100, 60000);
        Clock::time_point pressed = Clock::now();
        send_keys(session, keys);
        Burst burst = read_burst(session, pressed, rule);
        add_bursts({burst}, figures.typeahead_bytes, figures.typeahead_seconds, figures.incomplete);
    } else {
        ++figures.incomplete;
    }
    end_session(session, program.quit_keys, 2000);
}

// Measurement 3: single typed bytes.
void measure_typing(const Program& program, const BenchContext& context, TerminalFigures& figures) {
    write_whole_file(context.folder + "/" + context.typing_file, context.page_data);
    Clock::time_point started = Clock::now();
    Session session = start_on_file(program, context, context.typing_file, {});
    if (reach_first_page(session, program, context.page_data, started, NATIVE_PACE).complete) {
        std::vector<Burst> bursts = type_bytes(session, program, context.typed, NATIVE_PACE);
        add_bursts(bursts, figures.typed_bytes, figures.typed_seconds, figures.incomplete);
    } else {
        ++figures.incomplete;
    }
    end_session(session, program.quit_keys, 2000);
}

// Measurement 4: the first page of each large file and the peak memory after it.
void measure_opening(const Program& program, const BenchContext& context,
                     TerminalFigures& figures) {
    using Samples = std::vector<double> TerminalFigures::*;
    static constexpr std::array<std::array<Samples, 2>, BIG_FILES> SAMPLES = {{
        {&TerminalFigures::open_1g_seconds, &TerminalFigures::open_1g_kib},
        {&TerminalFigures::open_3g_seconds, &TerminalFigures::open_3g_kib},
    }};
    for (int file = 0; file < BIG_FILES; ++file) {
        Clock::time_point started = Clock::now();
        Session session = start_on_file(program, context, context.big_files[file], {});
        Burst burst = reach_first_page(session, program, context.big_data, started, NATIVE_PACE);
        if (burst.complete) {
            (figures.*SAMPLES[file][0]).push_back(burst.seconds);
            (figures.*SAMPLES[file][1])
                .push_back(static_cast<double>(peak_memory_kib(session.pid)));
        } else {
            ++figures.incomplete;
        }
        end_session(session, program.quit_keys, 2000);
    }
}

} // namespace

Session start_on_file(const Program& program, const BenchContext& context, const std::string& file,
                      const std::vector<std::string>& wrapper) {
    std::vector<std::string> argv = wrapper;
    argv.push_back(program.path);
    argv.push_back(file);
    return start_session(argv, context.environment, context.folder);
}

Burst reach_first_page(Session& session, const Program& program, std::span<const std::uint8_t> data,
                       Clock::time_point started, const Pace& pace) {
    WaitRule rule = page_rule(program, data, 0, pace.start_idle_ms, pace.timeout_ms * 4);
    if (!program.has_title_screen) {
        return read_burst(session, started, rule);
    }
    WaitRule title = rule;
    title.expect = title_expectation();
    title.min_fraction = 1.0;
    if (!read_burst(session, started, title).complete) {
        return {};
    }
    rule.idle_ms = pace.idle_ms;
    Clock::time_point pressed = Clock::now();
    send_keys(session, TITLE_KEY);
    return read_burst(session, pressed, rule);
}

std::vector<Burst> press_page_down(Session& session, const Program& program,
                                   std::span<const std::uint8_t> data, int count,
                                   const Pace& pace) {
    std::vector<Burst> bursts;
    for (int page = 1; page <= count; ++page) {
        WaitRule rule = page_rule(program, data, page, pace.idle_ms, pace.timeout_ms);
        Clock::time_point pressed = Clock::now();
        send_keys(session, program.page_down);
        bursts.push_back(read_burst(session, pressed, rule));
    }
    return bursts;
}

std::vector<Burst> type_bytes(Session& session, const Program& program, int count,
                              const Pace& pace) {
    WaitRule settle;
    settle.min_bytes = 0;
    settle.idle_ms = pace.start_idle_ms;
    settle.timeout_ms = pace.timeout_ms;
    if (!program.typing_prelude.empty()) {
        send_keys(session, program.typing_prelude);
        read_burst(session, Clock::now(), settle);
    }
    std::vector<Burst> bursts;
    for (int i = 0; i < count; ++i) {
        WaitRule rule;
        rule.idle_ms = pace.idle_ms;
        rule.timeout_ms = pace.timeout_ms;
        if (program.layout == Layout::EDITOR && i < MODEL_COLS) {
            rule.expect = {{0, i, U"A"}};
        }
        Clock::time_point pressed = Clock::now();
        send_keys(session, "A");
        bursts.push_back(read_burst(session, pressed, rule));
    }
    return bursts;
}

void measure_terminal_run(const Program& program, const BenchContext& context,
                          TerminalFigures& figures) {
    measure_page_changes(program, context, figures);
    measure_typeahead(program, context, figures);
    measure_typing(program, context, figures);
    measure_opening(program, context, figures);
}
