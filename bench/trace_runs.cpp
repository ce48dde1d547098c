// Running a program under strace or callgrind through a fixed script of keys.
//
// A script is the first page, then either N PgDn or the typing prelude and N typed bytes; its
// base run stops before the N keys. The tracers write to files of the benchmark's folder, never
// to the terminal, so the program's screen is the same as without them, only slower.
#include "bench/trace_runs.h"

#include <climits>
#include <cstdlib>
#include <fstream>

#include "bench/test_files.h"

namespace {

// One pace for each tracer. The callgrind values are larger in every position because a program
// runs far slower under callgrind than under strace. Too tight a pace would make a run count as
// incomplete, and its figures would be dropped.
constexpr Pace STRACE_PACE{60, 300, 20000};
constexpr Pace CALLGRIND_PACE{300, 1000, 60000};

enum class Script { PAGES, TYPING };

// An empty list counts as complete, so a base run without bursts is not taken for a failure.
bool all_complete(const std::vector<Burst>& bursts) {
    for (const Burst& burst : bursts) {
        if (!burst.complete) {
            return false;
        }
    }
    return true;
}

// Runs one script behind the wrapper; false when a page or an echo did not come.
bool run_script(const Program& program, const BenchContext& context,
                const std::vector<std::string>& wrapper, Script script, int count,
                const Pace& pace) {
    const std::string& file = script == Script::PAGES ? context.page_file : context.typing_file;
    // The typing file is written afresh before every run, whichever script follows, so bytes typed
    // in an earlier run cannot change the starting content of the next. It has to happen before
    // the program opens the file.
    write_whole_file(context.folder + "/" + context.typing_file, context.page_data);
    Session session = start_on_file(program, context, file, wrapper);
    bool complete = reach_first_page(session, program, context.page_data, pace).first_page.complete;
    // Keys are sent only once the first page has come. After a failed start both branches are
    // skipped and the result stays false.
    if (complete && script == Script::PAGES) {
        complete = all_complete(press_page_down(session, program, context.page_data, count, pace));
    } else if (complete) {
        complete = all_complete(type_bytes(session, program, count, pace));
    }
    // The session is ended after a failed run too. This must come before the callers read the
    // tracer's file, since callgrind writes its totals when the program exits.
    end_session(session, program.quit_keys, pace.timeout_ms);
    return complete;
}

// strace -y prints the resolved path of a descriptor, so a benchmark folder reached through a
// symbolic link would otherwise match no line of the log. Where the path cannot be resolved it is
// used as given.
std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Counts the script's file calls under strace; false when the run did not complete.
bool traced_calls(const Program& program, const BenchContext& context, const TraceTools& tools,
                  Script script, int count, FileCalls& calls) {
    // Program, script and count are all in the name, so the base run and the run with keys keep
    // separate logs, such as "-pages-0.log" beside "-pages-20.log".
    std::string log = context.folder + "/strace-" + program.name +
                      (script == Script::PAGES ? "-pages-" : "-typing-") + std::to_string(count) +
                      ".log";
    // -f also follows child processes and threads, -y adds the path to each descriptor, and %desc
    // limits the log to calls that deal with descriptors. The closing "--" keeps strace from
    // taking the program's own options as its own.
    std::vector<std::string> wrapper = {tools.strace, "-f", "-qq",         "-y", "-o",
                                        log,          "-e", "trace=%desc", "--"};
    bool complete = run_script(program, context, wrapper, script, count, STRACE_PACE);
    const std::string& file = script == Script::PAGES ? context.page_file : context.typing_file;
    // The counts are filled in even after an incomplete run, so callers must look at the result
    // before using them.
    calls = count_file_calls(log, real_path(context.folder + "/" + file));
    return complete;
}

// Gives -1 both for an incomplete run and for an output file without a total. Every run uses the
// same output file, so the total is read here, before the next run replaces it.
long long counted_instructions(const Program& program, const BenchContext& context,
                               const TraceTools& tools, int count) {
    std::string out = context.folder + "/callgrind.out";
    std::vector<std::string> wrapper = {tools.valgrind, "--tool=callgrind",
                                        "--callgrind-out-file=" + out,
                                        "--log-file=" + context.folder + "/valgrind.log"};
    bool complete = run_script(program, context, wrapper, Script::PAGES, count, CALLGRIND_PACE);
    return complete ? callgrind_total(out) : -1;
}

long total_calls(const FileCalls& calls) {
    return calls.reads + calls.writes + calls.seeks + calls.other;
}

// With 45 reads in a run of 20 keys and 5 in its base run, this gives (45 - 5) / 20 = 2.0. The
// cast comes before the division to keep fractions, and count must not be 0.
double per_key(long with_keys, long without, int count) {
    return static_cast<double>(with_keys - without) / count;
}

// Each script needs both its runs: if the base run fails, the second is not started and neither
// figure is added. Pages and typing are independent, so one pair can add figures while the other
// adds none.
void measure_calls(const Program& program, const BenchContext& context, const TraceTools& tools,
                   int count, TraceFigures& figures) {
    FileCalls base;
    FileCalls pages;
    if (traced_calls(program, context, tools, Script::PAGES, 0, base) &&
        traced_calls(program, context, tools, Script::PAGES, count, pages)) {
        figures.reads_per_page.push_back(per_key(pages.reads, base.reads, count));
        figures.calls_per_page.push_back(per_key(total_calls(pages), total_calls(base), count));
    }
    FileCalls prelude;
    FileCalls typed;
    if (traced_calls(program, context, tools, Script::TYPING, 0, prelude) &&
        traced_calls(program, context, tools, Script::TYPING, count, typed)) {
        figures.writes_per_byte.push_back(per_key(typed.writes, prelude.writes, count));
        figures.calls_per_byte.push_back(per_key(total_calls(typed), total_calls(prelude), count));
    }
}

// The name of the call on a strace line and the rest after "(", or false for other lines.
bool split_call(const std::string& line, std::string& name, std::string& rest) {
    // With -f a line starts with the process id and blanks; their number varies.
    std::size_t start = line.find_first_not_of("0123456789");
    // In "1234  read(3</tmp/a>, ..." the first non-digit is the blank at 4, and start moves on to
    // the "r" at 6. A line without a process id goes back to position 0.
    if (start != std::string::npos && start > 0 && line[start] == ' ') {
        start = line.find_first_not_of(' ', start);
    } else {
        start = 0;
    }
    if (start == std::string::npos) {
        return false;
    }
    std::size_t open = line.find('(', start);
    // A call interrupted by another process is logged in two parts. The first has the name and
    // descriptor and is counted; the "<... read resumed>" part is dropped here so that the call
    // does not count twice. Lines with "---" report signals.
    if (open == std::string::npos || line.compare(start, 1, "<") == 0 ||
        line.compare(start, 3, "---") == 0) {
        return false;
    }
    name = line.substr(start, open - start);
    rest = line.substr(open + 1);
    return true;
}

enum class CallKind { READ, WRITE, SEEK, OTHER };

struct NamedCall {
    const char* name;
    CallKind kind;
};

// Names must match exactly. Calls not listed, such as close or fstat, become OTHER and still enter
// the total per key.
constexpr NamedCall FILE_CALLS[] = {
    {"read", CallKind::READ},      {"pread64", CallKind::READ}, {"readv", CallKind::READ},
    {"preadv", CallKind::READ},    {"preadv2", CallKind::READ}, {"write", CallKind::WRITE},
    {"pwrite64", CallKind::WRITE}, {"writev", CallKind::WRITE}, {"pwritev", CallKind::WRITE},
    {"pwritev2", CallKind::WRITE}, {"lseek", CallKind::SEEK},
};

CallKind call_kind(const std::string& name) {
    for (const NamedCall& call : FILE_CALLS) {
        if (name == call.name) {
            return call.kind;
        }
    }
    return CallKind::OTHER;
}

} // namespace

// The path must be spelled as strace prints it. A log that cannot be opened gives all zeros, just
// like a log without calls on the file.
FileCalls count_file_calls(const std::string& log_path, const std::string& file_path) {
    FileCalls calls;
    std::ifstream log(log_path);
    std::string line;
    std::string name;
    std::string rest;
    // The closing ">" is part of the marker, so "/tmp/a.txt" does not match a descriptor open on
    // "/tmp/a.txt.bak".
    std::string marker = "<" + file_path + ">";
    while (std::getline(log, line)) {
        if (!split_call(line, name, rest)) {
            continue;
        }
        // For "3</tmp/a>, ..." digits is 1 and the marker is compared from there. A first argument
        // that does not start with a number, such as AT_FDCWD in openat, gives 0 and is skipped.
        std::size_t digits = rest.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string::npos ||
            rest.compare(digits, marker.size(), marker) != 0) {
            continue;
        }
        switch (call_kind(name)) {
        case CallKind::READ:
            ++calls.reads;
            break;
        case CallKind::WRITE:
            ++calls.writes;
            break;
        case CallKind::SEEK:
            ++calls.seeks;
            break;
        case CallKind::OTHER:
            ++calls.other;
            break;
        }
    }
    return calls;
}

long long callgrind_total(const std::string& out_path) {
    std::ifstream out(out_path);
    std::string line;
    while (std::getline(out, line)) {
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
            // strtoll skips the blanks and stops after the first number, so "summary: 1200 30"
            // gives 1200, the cost of the first event. A line without a number gives 0, which
            // measure_trace_run rejects.
            return std::strtoll(line.c_str() + line.find(':') + 1, nullptr, 10);
        }
    }
    return -1;
}

// An empty tool path skips that tool's measurement and leaves its figures untouched. The count
// divides the differences, so it must be above 0.
void measure_trace_run(const Program& program, const BenchContext& context, const TraceTools& tools,
                       int count, TraceFigures& figures) {
    if (!tools.strace.empty()) {
        measure_calls(program, context, tools, count, figures);
    }
    if (!tools.valgrind.empty()) {
        long long base = counted_instructions(program, context, tools, 0);
        long long pages = counted_instructions(program, context, tools, count);
        // Both totals must be positive, since a -1 from a failed run would otherwise enter the
        // difference as if it were a count.
        if (base > 0 && pages > 0) {
            figures.instructions_per_page.push_back(static_cast<double>(pages - base) / count);
        }
    }
}
