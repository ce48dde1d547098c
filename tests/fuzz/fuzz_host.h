// The in-memory terminal and the test seam for the fuzz targets.
//
// The console's host operations work on a key queue here (the end of the queue is the end of
// input) and show nothing. Every end of the program throws FuzzExit instead of exiting, and
// report text goes nowhere, so one process can run the program's code on input after input.
#pragma once

#include <deque>

#include "console/keyboard.h"
#include "system/failure.h"

struct FuzzExit {
    int status;
    FailureCode code;
};

// The keys the next terminal_read_key calls deliver.
std::deque<KeyString>& fuzz_keys();

// A fresh termination (ends throw FuzzExit, reports are dropped), channel table, console
// state and key queue for the next input.
void reset_fuzz_run();
