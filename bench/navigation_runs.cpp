// The find and go-to measurements: the editor driven in the benchmark's terminal, grep run
// straight on the file.
//
// The find file is text: lines of 79 random lower-case letters, the one upper-case pattern
// 1000 bytes before its end, so that grep counts one line and the editor finds one match. It
// is read once before the runs, so that both search it from the page cache.
#include "bench/navigation_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "bench/figures.h"
#include "bench/report.h"
#include "bench/test_files.h"

extern char** environ;

namespace {

constexpr const char* FIND_FILE = "FIND1G.DAT";
constexpr const char* UNDO_FILE = "UNDO.DAT";
constexpr const char* PATTERN = "QuorvelNeedle-17";
constexpr long long FIND_FILE_SIZE = GIB;
constexpr long long PATTERN_FROM_END = 1000;
constexpr long long PAGE = 2000;
constexpr const char* FAR_OFFSET = "0x7FFF0000";
constexpr int FIND_TIMEOUT_MS = 120000;
const std::string ALT_F = "\033f";
const std::string ALT_G = "\033g";
const std::string ALT_C = "\033c";
const std::string ALT_P = "\033p";
const std::string ALT_U = "\033u";
const std::string CTRL_PGDN = "\033[6;5~";

// One MiB of the find file: lines of 79 random lower-case letters.
std::vector<std::uint8_t> text_block() {
    std::vector<std::uint8_t> block = random_bytes(1 << 20, 17);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] =
            (i + 1) % MODEL_COLS == 0 ? '\n' : static_cast<std::uint8_t>('a' + block[i] % 26);
    }
    return block;
}

// Where the pattern stands on its page: row and column from 0.
int pattern_row() {
    return static_cast<int>((FIND_FILE_SIZE - PATTERN_FROM_END) % PAGE / MODEL_COLS);
}

int pattern_col() {
    return static_cast<int>((FIND_FILE_SIZE - PATTERN_FROM_END) % PAGE % MODEL_COLS);
}

std::u32string wide(const std::string& text) {
    return std::u32string(text.begin(), text.end());
}

// Reads the output of the keys just sent until it rests.
void settle(Session& session) {
    WaitRule rule;
    rule.min_bytes = 0;
    rule.idle_ms = 100;
    rule.timeout_ms = 5000;
    read_burst(session, Clock::now(), rule);
}

// Enter, timed until the expected texts show, with the find's long timeout.
Burst timed_enter(Session& session, std::vector<ExpectedText> expect) {
    WaitRule rule;
    rule.expect = std::move(expect);
    rule.idle_ms = NATIVE_PACE.idle_ms;
    rule.timeout_ms = FIND_TIMEOUT_MS;
    const Clock::time_point pressed = Clock::now();
    send_keys(session, "\r");
    return read_burst(session, pressed, rule);
}

// The time grep takes to count the pattern's lines in the file, from its start to its exit;
// NaN when it does not run or finds no line.
double time_grep(const std::string& folder) {
    const std::string path = folder + "/" + FIND_FILE;
    std::vector<std::string> words = {"grep", "-c", "-F", "-a", PATTERN, path};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) {
        return NAN;
    }
    const double seconds = seconds_between(start, Clock::now());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : NAN;
}

// Reads the whole file once, so that its pages are in the cache.
void read_into_cache(const std::string& path) {
    const int handle = open(path.c_str(), O_RDONLY);
    if (handle < 0) {
        return;
    }
    std::vector<char> block(1 << 20);
    while (read(handle, block.data(), block.size()) > 0) {
    }
    close(handle);
}

// hexedit's search: "/", the pattern in hex, then Enter timed until its status line gives the
// match's offset ("---  NAME       --0x...": the offset at column 14 plus the name's length).
void measure_hexedit_find(const Program& hexedit, const BenchContext& context,
                          const std::vector<std::uint8_t>& start, NavigationFigures& figures) {
    Session session = start_on_file(hexedit, context, FIND_FILE, {});
    if (reach_first_page(session, hexedit, start, NATIVE_PACE).first_page.complete) {
        send_keys(session, "/");
        settle(session);
        std::string hex;
        for (unsigned char c : std::string(PATTERN)) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", c);
            hex += pair;
        }
        send_keys(session, hex);
        settle(session);
        char offset[16];
        std::snprintf(offset, sizeof offset, "0x%llX", FIND_FILE_SIZE - PATTERN_FROM_END);
        const int column = 14 + static_cast<int>(std::string_view(FIND_FILE).size());
        const Burst burst = timed_enter(session, {{MODEL_ROWS - 1, column, wide(offset)}});
        if (burst.complete) {
            figures.hexedit_seconds.push_back(burst.seconds);
        } else {
            ++figures.incomplete;
            figures.notes.push_back("hexedit's search did not complete; its status line: " +
                                    row_text(session.screen, MODEL_ROWS - 1, 0, MODEL_COLS));
        }
    } else {
        ++figures.incomplete;
    }
    end_session(session, hexedit.quit_keys, 2000);
}

// Alt-P and an empty answer from the match: the same pattern backwards, through the whole file
// down to its start and round from its end to the match again, timed from Enter to "wrapped",
// which at 25 rows stands on the last row.
void measure_find_back(Session& session, NavigationFigures& figures) {
    send_keys(session, ALT_P);
    settle(session);
    const Burst burst = timed_enter(session, {{MODEL_ROWS - 1, 0, wide("wrapped")}});
    if (burst.complete) {
        figures.find_back_seconds.push_back(burst.seconds);
    } else {
        ++figures.incomplete;
    }
}

// The editor's find: Alt-F, the pattern, then Enter timed to the match's page.
void measure_find(const Program& editor, const BenchContext& context,
                  const std::vector<std::uint8_t>& start, NavigationFigures& figures) {
    Session session = start_on_file(editor, context, FIND_FILE, {});
    const FirstScreens screens = reach_first_page(session, editor, start, NATIVE_PACE);
    if (screens.first_page.complete) {
        send_keys(session, ALT_F);
        settle(session);
        send_keys(session, PATTERN);
        settle(session);
        const Burst burst = timed_enter(session, {{pattern_row(), pattern_col(), wide(PATTERN)}});
        if (burst.complete) {
            figures.find_seconds.push_back(burst.seconds);
            measure_find_back(session, figures);
        } else {
            ++figures.incomplete;
        }
    } else {
        ++figures.incomplete;
    }
    end_session(session, editor.quit_keys, 2000);
    if (session.exited) {
        figures.find_peak_kib.push_back(static_cast<double>(session.usage.ru_maxrss));
    }
}

// Alt-G and an answer, the Enter timed until the rule holds.
Burst go_to(Session& session, const std::string& answer, const WaitRule& rule) {
    send_keys(session, ALT_G);
    settle(session);
    send_keys(session, answer);
    settle(session);
    const Clock::time_point pressed = Clock::now();
    send_keys(session, "\r");
    return read_burst(session, pressed, rule);
}

// The go-to page by page and once far on, on the 3 GiB file, against PgDn on the same pages.
void measure_go_to(const Program& editor, const BenchContext& context, int presses,
                   NavigationFigures& figures) {
    const std::string& file = context.big_files[1];
    Session paging = start_on_file(editor, context, file, {});
    if (reach_first_page(paging, editor, context.big_data, NATIVE_PACE).first_page.complete) {
        for (const Burst& burst :
             press_page_down(paging, editor, context.big_data, presses, NATIVE_PACE)) {
            if (burst.complete) {
                figures.page_down_seconds.push_back(burst.seconds);
            } else {
                ++figures.incomplete;
            }
        }
    }
    end_session(paging, editor.quit_keys, 2000);
    Session going = start_on_file(editor, context, file, {});
    if (reach_first_page(going, editor, context.big_data, NATIVE_PACE).first_page.complete) {
        for (int page = 1; page <= presses; ++page) {
            WaitRule rule;
            rule.expect = page_expectation(editor, context.big_data, page);
            rule.min_fraction = page_match_fraction(editor);
            rule.idle_ms = NATIVE_PACE.idle_ms;
            rule.timeout_ms = NATIVE_PACE.timeout_ms;
            const Burst burst = go_to(going, "+2000", rule);
            if (!burst.complete) {
                ++figures.incomplete;
                break;
            }
            figures.go_to_seconds.push_back(burst.seconds);
        }
        // Far into the file's holes: a page of zero bytes, each shown as "0".
        WaitRule far;
        far.expect = {{0, 0, std::u32string(MODEL_COLS, U'0')}};
        far.idle_ms = NATIVE_PACE.idle_ms;
        far.timeout_ms = NATIVE_PACE.timeout_ms;
        const Burst burst = go_to(going, FAR_OFFSET, far);
        if (burst.complete) {
            figures.far_go_to_seconds.push_back(burst.seconds);
        } else {
            ++figures.incomplete;
        }
    }
    end_session(going, editor.quit_keys, 2000);
}

// The rule for a page of `data` (from 0) shown from the file.
WaitRule page_wait(const Program& editor, const std::vector<std::uint8_t>& data, int page) {
    WaitRule rule;
    rule.expect = page_expectation(editor, data, page);
    rule.min_fraction = page_match_fraction(editor);
    rule.idle_ms = NATIVE_PACE.idle_ms;
    rule.timeout_ms = NATIVE_PACE.timeout_ms;
    return rule;
}

// On page after page of the text file: Alt-C, then Alt-U timed until the page comes back from
// the file; Alt-C again, then Ctrl-PgDn timed until the next page is drawn from the file. Both
// keys turn a screen of markers into a page of text, so the two series compare one to one.
void measure_undo(const Program& editor, const BenchContext& context, int presses,
                  NavigationFigures& figures) {
    const std::vector<std::uint8_t> data = text_block();
    Session session = start_on_file(editor, context, UNDO_FILE, {});
    if (reach_first_page(session, editor, data, NATIVE_PACE).first_page.complete) {
        for (int page = 0; page < presses; ++page) {
            send_keys(session, ALT_C);
            settle(session);
            Clock::time_point pressed = Clock::now();
            send_keys(session, ALT_U);
            const Burst undo = read_burst(session, pressed, page_wait(editor, data, page));
            send_keys(session, ALT_C);
            settle(session);
            pressed = Clock::now();
            send_keys(session, CTRL_PGDN);
            const Burst next = read_burst(session, pressed, page_wait(editor, data, page + 1));
            if (!undo.complete || !next.complete) {
                ++figures.incomplete;
                break;
            }
            figures.undo_seconds.push_back(undo.seconds);
            figures.undo_page_down_seconds.push_back(next.seconds);
        }
    }
    end_session(session, editor.quit_keys, 2000);
}

std::string milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1000);
    return text;
}

std::string ratio(double value, double base) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f x", value / base);
    return text;
}

} // namespace

bool make_find_file(const BenchContext& context) {
    const std::vector<std::uint8_t> block = text_block();
    const std::string path = context.folder + "/" + FIND_FILE;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = true;
    for (long long at = 0; at < FIND_FILE_SIZE; at += static_cast<long long>(block.size())) {
        written = written && std::fwrite(block.data(), 1, block.size(), file) == block.size();
    }
    written = written && std::fseek(file, FIND_FILE_SIZE - PATTERN_FROM_END, SEEK_SET) == 0 &&
              std::fputs(PATTERN, file) >= 0;
    written = std::fclose(file) == 0 && written;
    read_into_cache(path);
    FILE* undo = std::fopen((context.folder + "/" + UNDO_FILE).c_str(), "wb");
    if (undo == nullptr) {
        return false;
    }
    written = std::fwrite(block.data(), 1, block.size(), undo) == block.size() && written;
    return std::fclose(undo) == 0 && written;
}

void measure_navigation_run(const Program& editor, const Program& hexedit,
                            const BenchContext& context, int presses, NavigationFigures& figures) {
    const std::vector<std::uint8_t> start = text_block();
    const double grep = time_grep(context.folder);
    if (std::isnan(grep)) {
        figures.notes.push_back("grep did not run or did not find the pattern");
    } else {
        figures.grep_seconds.push_back(grep);
    }
    measure_find(editor, context, start, figures);
    if (!hexedit.path.empty()) {
        measure_hexedit_find(hexedit, context, start, figures);
    }
    measure_go_to(editor, context, presses, figures);
    measure_undo(editor, context, presses, figures);
}

std::string navigation_markdown(const NavigationFigures& figures) {
    const double find = median(figures.find_seconds);
    const double grep = median(figures.grep_seconds);
    const double go = median(figures.go_to_seconds);
    const double page = median(figures.page_down_seconds);
    std::string text = "\n## Find and go-to\n\n";
    text += "| measurement | median | against |\n|---|---|---|\n";
    text += "| Alt-F: a pattern 1000 bytes before the end of a cached 1 GiB file | " +
            milliseconds(find) + " | " + ratio(find, grep) + " grep (target at most 1.2 x) |\n";
    const double back = median(figures.find_back_seconds);
    text += "| Alt-P: the same pattern backwards from its match, round the whole file to it | " +
            milliseconds(back) + " | " + ratio(back, grep) + " grep (target at most 1.5 x) |\n";
    text += "| grep -c -F -a on the same file | " + milliseconds(grep) + " | |\n";
    if (!figures.hexedit_seconds.empty()) {
        const double hexedit = median(figures.hexedit_seconds);
        text += "| hexedit's search (/, the pattern in hex, Enter) on the same file | " +
                milliseconds(hexedit) + " | " + ratio(hexedit, grep) + " grep |\n";
    }
    char memory[48];
    std::snprintf(memory, sizeof memory, "%.1f MiB", median(figures.find_peak_kib) / 1024);
    text += std::string("| the editor's largest resident set in that run | ") + memory + " | |\n";
    text += "| Alt-G +2000 (the next page) on the 3 GiB sparse file | " + milliseconds(go) + " | " +
            ratio(go, page) + " PgDn |\n";
    text += "| PgDn on the same file and pages | " + milliseconds(page) + " | |\n";
    text += "| Alt-G " + std::string(FAR_OFFSET) + " on that file | " +
            milliseconds(median(figures.far_go_to_seconds)) + " | " +
            ratio(median(figures.far_go_to_seconds), page) + " PgDn |\n";
    const double undo = median(figures.undo_seconds);
    const double undo_page = median(figures.undo_page_down_seconds);
    text += "| Alt-U after Alt-C: the page back from a file of text | " + milliseconds(undo) +
            " | " + ratio(undo, undo_page) + " page key (target at most 1 x) |\n";
    text += "| the page key (Ctrl-PgDn) from a filled page to the next, on the same file | " +
            milliseconds(undo_page) + " | |\n";
    if (figures.incomplete > 0) {
        text += "\n" + std::to_string(figures.incomplete) + " waits did not complete.\n";
    }
    for (const std::string& note : figures.notes) {
        text += "\n" + note + "\n";
    }
    return text;
}
