// The programs under measurement: quorvel and its peers, hexedit, dhex and bvi.
//
// Each is described by a plain record: how to start it on a file, the keys that end it, the
// keys that put it into typing mode, and where its page stands on the 80 x 25 screen, so that
// a measurement can wait until page k (0-based: the page after k PgDn) is really shown.
// Keys are taken from the terminfo entry of the terminal the benchmark plays. quorvel also runs
// once more in a terminal of 80 x 24, where it shows rows 1 to 23 of its page above its
// information line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bench/pty_session.h"

constexpr const char* BENCH_TERM = "xterm-256color";
// The locale every program runs in (LANG and LC_ALL).
constexpr const char* BENCH_LOCALE = "C.UTF-8";

enum class Layout { EDITOR, HEXEDIT, DHEX, BVI };

struct Program {
    std::string name;
    std::string path;
    std::vector<std::string> options; // words before the file's name
    Layout layout = Layout::EDITOR;
    bool has_title_screen = false;
    // The terminal's rows: 25, or fewer for the editor's windowed run, and the rows of the page
    // it shows (below 25 rows the editor's information line takes the last one).
    int rows = MODEL_ROWS;
    int page_rows = MODEL_ROWS;
    // bvi reads the whole file when it opens it; its memory and first screen are shown, but no
    // target is measured against them.
    bool reads_whole_file = false;
    // File bytes shown on one page, and how far one PgDn moves (bvi keeps one row of overlap).
    long page_bytes = 0;
    long page_step = 0;
    std::string page_down;
    // The floor program: only its page changes are measured, its figures in a table of their
    // own against which the editor's PgDn is bounded.
    bool page_only = false;
    std::string typing_prelude;
    std::vector<std::string> quit_keys;
};

// The key strings of the benchmark's terminal.
struct TerminalKeys {
    std::string page_down;
    std::string end;
    std::string f10;
    std::string right;
    std::string down;
};

TerminalKeys terminal_keys();

// The four programs; `editor` and the peers' paths as found. A path is empty when the
// program is missing. The editor comes first.
std::vector<Program> bench_programs(const std::string& editor, const TerminalKeys& keys);

// The floor program at `path` (bench/floor): pages of 2000 bytes written as bare glyphs, or,
// coloured, as the byte floor counts them (colour changes and one cursor move after the page).
Program floor_program(const std::string& path, const TerminalKeys& keys, bool coloured);

// The editor in a terminal of 80 x `rows` (below 25), its page on all rows but the last.
Program windowed_editor(const Program& editor, int rows);

// The environment every program runs with (the same for all): the terminal, a UTF-8 locale,
// a home of the benchmark's own and the command interpreter that the editor's backup uses.
std::vector<std::string> bench_environment(const std::string& home, const std::string& comspec);

// Loads BENCH_LOCALE into the benchmark and maps every page of its files (the character tables,
// the converters' cache), for the run. A page of a file counts as a process's private memory
// while no other process maps it: so whichever pages of the locale a program reads count as
// shared, for every program alike, as on a system where other processes use the locale, and
// not as private or shared by whether the shell that started the benchmark maps the locale.
// Nothing fails: a locale that cannot be loaded is left out.
void hold_bench_locale();

// Writes the key table that dhex asks for on its first run into `home`.
void write_dhex_keys(const std::string& home);

// What stands on the screen when page k of a file whose bytes begin with `data` is shown.
// For the editor it is every cell of the page that `data` covers on the rows of its terminal;
// for the peers the offsets of the first and last row of the page.
std::vector<ExpectedText> page_expectation(const Program& program,
                                           std::span<const std::uint8_t> data, long page);

// The share of the expected characters that must match: a little less than all for the editor,
// so that one glyph drawn differently does not stall the wait; all for the peers' offsets.
double page_match_fraction(const Program& program);

// What the editor's title screen shows once it waits for its key.
std::vector<ExpectedText> title_expectation();

// The key that leaves the editor's title screen.
constexpr const char* TITLE_KEY = "\r";
