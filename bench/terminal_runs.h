// Measurements 1 to 4: page changes, typed-ahead page changes, a typed byte and opening a
// large file, each in a fresh run of the program in the benchmark's terminal, and the start-up
// time of every one of those runs.
//
// A key's time runs from the write of the key to the first and to the last byte of the output
// it caused: the output counts as complete once the expected page (or, for a typed byte, any
// output) is on the screen and nothing more came for the pace's idle gap. Start-up runs from
// the child's execve to the last byte of the first screen. A series of keys stops at the first
// key whose output does not complete; that key and the ones not sent count as incomplete.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bench/figures.h"
#include "bench/programs.h"
#include "bench/pty_session.h"

// How long to wait: the idle gap that ends a burst and the longest wait for one.
struct Pace {
    int idle_ms = 30;
    int start_idle_ms = 100;
    int timeout_ms = 5000;
};

constexpr Pace NATIVE_PACE{30, 100, 5000};

// A file of pages in the work folder and its bytes.
struct PageFile {
    std::string file;
    std::vector<std::uint8_t> data;
};

// What the runs share: the folder, the environment, the keys and the files with their bytes.
struct BenchContext {
    std::string folder;
    std::vector<std::string> environment;
    TerminalKeys keys;
    std::string page_file;
    std::string typing_file;
    std::vector<std::uint8_t> page_data;
    // The pages of the key-by-key runs, random and text.
    std::array<PageFile, PAGE_KINDS> paired_pages;
    std::array<std::string, BIG_FILES> big_files;
    std::vector<std::uint8_t> big_data;
    int presses = 200;
    int typed = 50;
};

// Starts a program on a file of the folder, behind `wrapper` (a tracer) when one is given.
Session start_on_file(const Program& program, const BenchContext& context, const std::string& file,
                      const std::vector<std::string>& wrapper);

// The first screen a program shows (the editor's title screen, the peers' first page), timed
// from its execve, and its first page, timed from the key that leaves the title screen for the
// editor and from the execve for the peers.
struct FirstScreens {
    Burst first_screen;
    Burst first_page;
};

// Waits until the first page is shown.
FirstScreens reach_first_page(Session& session, const Program& program,
                              std::span<const std::uint8_t> data, const Pace& pace);

// Presses PgDn `count` times, each after the page before it is complete, the first to show page
// `first_page`. Without `go_on` (a series stopped before) nothing is pressed and every press
// counts as incomplete.
std::vector<Burst> press_page_down(Session& session, const Program& program,
                                   std::span<const std::uint8_t> data, int count, const Pace& pace,
                                   int first_page = 1, bool go_on = true);

// Puts the program into typing mode, then types `count` bytes "A", one at a time.
std::vector<Burst> type_bytes(Session& session, const Program& program, int count,
                              const Pace& pace);

// Measurement 1 once more, key by key, on the pages of `pages`: the editor and the two floor
// programs run at once, and every page's PgDn goes to each, one after the other, the first
// turning from page to page. A change in the machine's pace (another program's load, a CPU's
// clock) then touches all alike, where between turns of a few seconds it may not.
void measure_paired_run(const Program& editor, const Program& floor, const Program& coloured,
                        const BenchContext& context, const PageFile& pages, PairedFigures& figures);

// The first and the last CPU this process may run on; the same where it has one only.
std::pair<int, int> first_and_last_cpu();

// Keeps a process (0: this one) on one CPU.
void run_on_cpu(pid_t pid, int cpu);

// The benchmark on its first CPU and the programs it starts on its last, where it may run on
// two; `own` is the set it had, given back by end_pinning.
struct CpuPinning {
    cpu_set_t own;
    bool had_own = false; // whether `own` was read
    bool pinning = false; // whether the programs go onto program_cpu
    int program_cpu = -1;
};

// Puts the benchmark on its first CPU, where there is a second one for the programs.
CpuPinning start_pinning();

// Puts a started program onto the programs' CPU, where there is one.
void pin_program(const CpuPinning& pinning, pid_t pid);

// Gives the benchmark back the CPUs it had.
void end_pinning(const CpuPinning& pinning);

// One run of measurements 1 to 4 for a program, adding its samples to `figures`; the editor's
// windowed run leaves out measurement 4. False when the first page never came, in which case
// the run stops there.
bool measure_terminal_run(const Program& program, const BenchContext& context,
                          TerminalFigures& figures);
