// Measurement 5: the editor's backup copy (its command interpreter's COPY) against cp.
//
// Both copy the same 1 GiB file of random data in the benchmark's folder to a new target,
// which is removed (and the disk synced) before each copy, then once more over the target that
// copy left (as a backup made again would be); the order alternates by run. A sparse file of
// the same length, copied once by each, shows whether the holes stay holes.
#pragma once

#include <string>
#include <vector>

#include "bench/figures.h"

struct CopyContext {
    std::string folder;
    std::string command_path;
    std::string cp_path;
    std::vector<std::string> environment;
    std::string source;
    std::string sparse_source;
};

// Makes the two source files; false when the disk will not take them.
bool make_copy_sources(const CopyContext& context, long long size);

// One run: one copy by each, timed; on the first run also the correctness and sparse checks.
void measure_copy_run(const CopyContext& context, int run, CopyFigures& figures);
