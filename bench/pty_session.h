// One program run in a pseudo-terminal of 80 x 25 (or fewer rows) that the benchmark plays.
//
// The benchmark writes keys to the master side and reads every byte the program writes, at
// once (non-blocking, poll), counting the bytes and feeding them to the terminal model. Times
// are on the monotonic clock; a burst's time runs from a given start (the key, or the moment
// the child process called execve) to the moment its first and its last byte were read.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "bench/figures.h"
#include "bench/screen_model.h"

using Clock = std::chrono::steady_clock;

struct Session {
    pid_t pid = -1;
    int master = -1;
    // Taken by the child right before its execve, so that start-up excludes forkpty.
    Clock::time_point exec_at;
    ScreenModel screen;
    long total_bytes = 0;
    bool hung_up = false;
    bool exited = false;
    rusage usage{};
};

// A text that must stand on the screen at a place (0-based row and column).
struct ExpectedText {
    int row = 0;
    int col = 0;
    std::u32string text;
};

// When a burst of output counts as complete: the expected texts are on the screen (at least
// `min_fraction` of their characters), at least `min_bytes` arrived, and nothing more came
// for `idle_ms` after the last byte. `timeout_ms` bounds the wait.
struct WaitRule {
    std::vector<ExpectedText> expect;
    double min_fraction = 1.0;
    long min_bytes = 1;
    int idle_ms = 30;
    int timeout_ms = 10000;
};

struct Burst {
    long bytes = 0;
    double first_seconds = 0;
    double seconds = 0;
    bool complete = false;
};

// A process's memory from /proc/PID/smaps_rollup, in KiB; -1 where a field is missing.
// `private_kib` is Private_Clean + Private_Dirty: the pages no other process maps, so a shared
// library's pages count only while no other process maps them; `private_dirty_kib` is the part
// the process wrote itself, which does not depend on other processes.
struct MemoryUse {
    long rss_kib = -1;
    long pss_kib = -1;
    long private_kib = -1;
    long private_dirty_kib = -1;
};

// Starts a program (argv[0] a path) in a new pseudo-terminal of `cols` x `rows` with exactly this
// environment, in the folder `cwd`. Returns a session whose pid is -1 when forkpty fails. The
// screen model keeps 80 columns and 25 rows: what a wider or higher terminal shows beyond them
// is counted in bytes but not kept.
Session start_session(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& cwd, int rows = MODEL_ROWS, int cols = MODEL_COLS);

// Writes keys to the program's terminal in one write.
void send_keys(Session& session, std::string_view keys);

// Reads the program's output until the rule says the burst is complete or the time is up;
// `since` is the moment the burst's time counts from.
Burst read_burst(Session& session, Clock::time_point since, const WaitRule& rule);

// The share of the expected characters that stand on the screen.
double expected_fraction(const ScreenModel& screen, const std::vector<ExpectedText>& expect);

// Reads the text of a /proc/PID/smaps_rollup file.
MemoryUse parse_smaps_rollup(std::string_view text);

// The memory of a running process now; all fields -1 when it cannot be read.
MemoryUse memory_use(pid_t pid);

// Reads the text of a /proc/PID/smaps file into the private memory of each group of mappings,
// in this order: the program's own file (`program_file`, its base name) as code, read-only data
// and data, the heap, the stack, each shared library (by its name up to ".so"; the loader as
// "ld.so"), other files, other anonymous mappings. An anonymous mapping that starts where a
// file's writable mapping ends is that file's .bss and counts with its data. Groups without
// private memory are left out.
std::vector<MappingMemory> parse_smaps(std::string_view text, std::string_view program_file);

// Where a group of parse_smaps stands in its order: the program's own mappings, the heap and the
// stack first (0 to 4), the libraries (6), then other files (7) and anonymous mappings (8).
int mapping_group_rank(const std::string& group);

// The private memory of a running process by group of mappings now; empty when it cannot be
// read.
std::vector<MappingMemory> memory_by_mapping(pid_t pid, const std::string& program_path);

// Sends each quit key in turn until the program ends, then ends it by signal if it is still
// running after `grace_ms`, and collects its status and resource use.
void end_session(Session& session, const std::vector<std::string>& quit_keys, int grace_ms);

double seconds_between(Clock::time_point from, Clock::time_point to);
