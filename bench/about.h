// The description of a benchmark run that heads its report: when, on what machine, which
// versions of the programs, and how the figures were taken.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "bench/programs.h"

// The heading lines of the report (Markdown); `started` is when the measurements began.
std::vector<std::string> describe_run(std::time_t started, const std::vector<Program>& programs,
                                      int runs, int presses, int typed, int trace_runs,
                                      int trace_keys);
