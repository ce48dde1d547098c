// The exit statuses of the two programs, in one place, as scripts see them.
//
// quorvel ends with 0 after End (and after --help or --version), 1 after a failure report, a
// break or a signal from outside, 2 for a usage error and 255 after a low-level fault.
// quorvel-command ends with 0 when its command did what was asked and 1 otherwise (a signal
// that ends it gives 128 + N, as a shell counts it).
#pragma once

constexpr int EXIT_AFTER_END = 0;
constexpr int EXIT_AFTER_FAILURE = 1;
constexpr int EXIT_USAGE_ERROR = 2;
constexpr int EXIT_AFTER_FAULT = 255;

constexpr int EXIT_COMMAND_DONE = 0;
constexpr int EXIT_COMMAND_FAILED = 1;
