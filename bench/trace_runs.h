// Measurement 6: file system calls per page view and per typed byte (strace), and instructions
// per page view (valgrind's callgrind).
//
// Each figure is the difference between a run with N keys and the same run without them,
// divided by N, so that start-up and ending cancel out. Only calls on the edited file count:
// strace -y names each descriptor's file, and a call whose first argument is the file's
// descriptor is the file's.
#pragma once

#include <string>

#include "bench/figures.h"
#include "bench/programs.h"
#include "bench/terminal_runs.h"

struct TraceTools {
    std::string strace;
    std::string valgrind;
};

// The calls on one file in an strace log written with -f -y.
struct FileCalls {
    long reads = 0;
    long writes = 0;
    long seeks = 0;
    long other = 0;
};

FileCalls count_file_calls(const std::string& log_path, const std::string& file_path);

// The total instructions (Ir) in a callgrind output file; -1 when it has none.
long long callgrind_total(const std::string& out_path);

// One run of measurement 6 for a program with `count` keys, adding to `figures`.
void measure_trace_run(const Program& program, const BenchContext& context, const TraceTools& tools,
                       int count, TraceFigures& figures);
