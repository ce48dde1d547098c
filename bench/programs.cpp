// The program table, the shared environment, dhex's key file and the page expectations.
//
// hexedit at 80 x 25 shows 24 rows of 16 bytes from row 1, each row starting with its offset
// as 8 upper-case hex digits; dhex shows 23 rows of 16 bytes from row 2, the offset right-
// aligned in 8 columns; bvi 24 rows of 16 bytes from row 1 like hexedit, but its PgDn moves on
// 23 rows only; the editor shows 2000 bytes, one per cell.
#include "bench/programs.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "bench/page_floor.h"

// term.h defines macros with common names; it comes last and only here.
#include <curses.h>
#include <term.h>

namespace {

// A peer's page as page_expectation and bench_programs need it: first_row is the 0-based screen
// row of the first data row, rows the data rows shown, step_rows the rows one PgDn moves, and
// offset_format the printf format of the offset at the left of a row.
struct PeerLayout {
    Layout layout;
    int first_row;
    int rows;
    int step_rows;
    int bytes_per_row;
    const char* offset_format;
};

// rows and step_rows differ for bvi alone: its page holds 24 * 16 = 384 bytes, but one PgDn moves
// 23 * 16 = 368, so the last row of one page is the first of the next.
constexpr std::array<PeerLayout, 3> PEER_LAYOUTS = {{
    {Layout::HEXEDIT, 0, 24, 24, 16, "%08X"},
    {Layout::DHEX, 1, 23, 23, 16, "%8X"},
    {Layout::BVI, 0, 24, 23, 16, "%08X"},
}};

constexpr long EDITOR_PAGE_BYTES = 2000;

const PeerLayout& peer_layout(Layout layout) {
    for (const PeerLayout& peer : PEER_LAYOUTS) {
        if (peer.layout == layout) {
            return peer;
        }
    }
    // Reached for Layout::EDITOR, which has no entry; page_expectation deals with that layout
    // before it asks for a peer's.
    return PEER_LAYOUTS[0];
}

// The string capabilities of the benchmark's terminal, each empty where the entry has none.
std::vector<std::string> terminfo_strings(const std::vector<const char*>& names) {
    // Sized up front, so that values[i] belongs to names[i] even when some capabilities are
    // missing; callers pair the two by index.
    std::vector<std::string> values(names.size());
    int error = 0;
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // With a non-null error pointer, setupterm reports a missing entry through its result instead
    // of printing a message and ending the benchmark.
    if (setupterm(BENCH_TERM, null_fd, &error) == OK) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            char* value = tigetstr(names[i]);
            // tigetstr gives a null pointer for a capability the entry lacks and (char*)-1 for a
            // name that is no string capability; neither may be read as text.
            if (value != nullptr && value != reinterpret_cast<char*>(-1)) {
                values[i] = value;
            }
        }
        // The strings belong to the entry freed here; the copies in values outlive it.
        del_curterm(cur_term);
    }
    close(null_fd);
    return values;
}

// The first executable of this name on PATH; empty when there is none.
std::string find_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // start may equal the size, when PATH ends in a colon; that last folder is empty and is
    // skipped below.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        // For the last folder end is npos, and substr cuts the huge count down to the rest of the
        // string.
        std::string folder = folders.substr(start, end - start);
        std::string candidate = folder + "/" + name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return {};
}

// Widens each byte through unsigned char, so that a negative char does not turn into a huge code.
std::u32string ascii_text(const char* text) {
    std::u32string result;
    for (const char* c = text; *c != '\0'; ++c) {
        result += static_cast<char32_t>(static_cast<unsigned char>(*c));
    }
    return result;
}

// The offset as the peer prints it: 384 is 180 in hex, so "%08X" gives "00000180" and "%8X" gives
// "180" after five spaces.
std::u32string offset_text(const char* format, long offset) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long>(offset));
    return ascii_text(text);
}

Program named_program(const std::string& name, const std::string& path, Layout layout) {
    Program program;
    program.name = name;
    program.path = path;
    program.layout = layout;
    return program;
}

// Two lower-case digits per byte with a space between: ESC [ 6 ~ becomes "1b 5b 36 7e". An empty
// string gives an empty text. The longest piece, a space and two digits, fills pair with its final
// zero.
std::string hex_bytes(const std::string& keys) {
    std::string text;
    char pair[4];
    for (char c : keys) {
        std::snprintf(pair, sizeof pair, text.empty() ? "%02x" : " %02x",
                      static_cast<unsigned char>(c));
        text += pair;
    }
    return text;
}

} // namespace

// The result is filled by position, so the capability names must stand in the order of the fields
// of TerminalKeys. A key the entry lacks stays empty.
TerminalKeys terminal_keys() {
    std::vector<std::string> keys = terminfo_strings({"knp", "kend", "kf10", "kcuf1", "kcud1"});
    return {keys[0], keys[1], keys[2], keys[3], keys[4]};
}

std::vector<Program> bench_programs(const std::string& editor, const TerminalKeys& keys) {
    const std::string& pgdn = keys.page_down;
    Program quorvel = named_program("quorvel", editor, Layout::EDITOR);
    quorvel.has_title_screen = true;
    quorvel.page_bytes = EDITOR_PAGE_BYTES;
    quorvel.page_step = EDITOR_PAGE_BYTES;
    quorvel.page_down = pgdn;
    quorvel.quit_keys = {keys.end};
    Program hexedit = named_program("hexedit", find_in_path("hexedit"), Layout::HEXEDIT);
    hexedit.page_down = pgdn;
    hexedit.typing_prelude = "\t";
    hexedit.quit_keys = {"\x03"};
    Program dhex = named_program("dhex", find_in_path("dhex"), Layout::DHEX);
    dhex.page_down = pgdn;
    dhex.typing_prelude = "\t";
    // The strings of quit_keys go out one by one, and end_session reads the output after each, so
    // "n" is sent after dhex has had time to react to F10.
    dhex.quit_keys = {keys.f10, "n"};
    // Tab puts bvi's cursor into its text column and R starts its replace mode, in which each
    // typed key overwrites one byte and moves on, as in the others' text columns.
    Program bvi = named_program("bvi", find_in_path("bvi"), Layout::BVI);
    bvi.reads_whole_file = true;
    bvi.page_down = pgdn;
    bvi.typing_prelude = "\tR";
    // Escape leaves the replace mode that the typing prelude entered; without it ":q!" would be
    // typed as data.
    bvi.quit_keys = {"\x1b", ":q!\r"};
    // The loop goes over pointers so that it changes the programs themselves, before they are
    // copied into the result. The sizes come to 384 and 384 bytes (page and step) for hexedit, 368
    // and 368 for dhex, 384 and 368 for bvi.
    for (Program* peer : {&hexedit, &dhex, &bvi}) {
        const PeerLayout& layout = peer_layout(peer->layout);
        peer->page_bytes = static_cast<long>(layout.rows) * layout.bytes_per_row;
        peer->page_step = static_cast<long>(layout.step_rows) * layout.bytes_per_row;
    }
    return {quorvel, hexedit, dhex, bvi};
}

// Layout::EDITOR makes page_expectation compare the floor program's cells just as it does the
// editor's; has_title_screen stays false.
Program floor_program(const std::string& path, const TerminalKeys& keys, bool coloured) {
    Program floor =
        named_program(coloured ? "coloured floor program" : "floor program", path, Layout::EDITOR);
    if (coloured) {
        floor.options = {"--colours"};
    }
    floor.page_bytes = EDITOR_PAGE_BYTES;
    floor.page_step = EDITOR_PAGE_BYTES;
    floor.page_down = keys.page_down;
    floor.page_only = true;
    floor.quit_keys = {keys.end};
    return floor;
}

// For 24 rows the page has 23 and page_bytes is 23 * 80 = 1840, while page_step is copied from the
// editor and stays 2000: a PgDn still moves a full page. The lower bound of 2 leaves at least one
// row for the page.
Program windowed_editor(const Program& editor, int rows) {
    Program windowed = editor;
    windowed.name = editor.name + " 80 x " + std::to_string(rows);
    windowed.rows = std::clamp(rows, 2, MODEL_ROWS);
    windowed.page_rows = windowed.rows < MODEL_ROWS ? windowed.rows - 1 : MODEL_ROWS;
    windowed.page_bytes = static_cast<long>(windowed.page_rows) * MODEL_COLS;
    return windowed;
}

// execve takes a program's path as it is, so the PATH given here does not decide which peer is
// started; find_in_path has done that with the benchmark's own PATH.
std::vector<std::string> bench_environment(const std::string& home, const std::string& comspec) {
    return {"PATH=/usr/bin:/bin",
            "HOME=" + home,
            std::string("TERM=") + BENCH_TERM,
            std::string("LANG=") + BENCH_LOCALE,
            std::string("LC_ALL=") + BENCH_LOCALE,
            "COMSPEC=" + comspec};
}

namespace {

// The file mappings of the benchmark itself, by their start addresses and ends.
std::map<unsigned long, unsigned long> file_mappings() {
    std::map<unsigned long, unsigned long> mappings;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        unsigned long start = 0;
        unsigned long end = 0;
        int path_at = 0;
        // %n does not count in sscanf's result, hence the test for 2. For a mapping without a path
        // it stores the line's length, which the size test rejects; names like [heap] fail the
        // test for '/'.
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &path_at) >= 2 &&
            path_at > 0 && static_cast<std::size_t>(path_at) < line.size() &&
            line[static_cast<std::size_t>(path_at)] == '/') {
            mappings[start] = end;
        }
    }
    return mappings;
}

} // namespace

void hold_bench_locale() {
    // The mappings are taken before and after the load, and those whose start address is new are
    // touched, so files mapped earlier are left alone.
    const std::map<unsigned long, unsigned long> before = file_mappings();
    // Kept for the run: the benchmark's own locale stays "C".
    if (newlocale(LC_ALL_MASK, BENCH_LOCALE, nullptr) == nullptr) {
        return;
    }
    const auto page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
    for (const auto& [start, end] : file_mappings()) {
        if (before.count(start) == 0) {
            for (unsigned long at = start; at < end; at += page) {
                // Reading one byte brings in its whole page; volatile keeps the compiler from
                // dropping a read whose value is unused.
                static_cast<void>(*reinterpret_cast<const volatile char*>(at));
            }
        }
    }
}

void write_dhex_keys(const std::string& home) {
    static constexpr std::array<std::array<const char*, 2>, 20> NAMED = {{
        {"KEYF1", "kf1"},   {"KEYF2", "kf2"},     {"KEYF3", "kf3"},        {"KEYF4", "kf4"},
        {"KEYF5", "kf5"},   {"KEYF6", "kf6"},     {"KEYF7", "kf7"},        {"KEYF8", "kf8"},
        {"KEYF9", "kf9"},   {"KEYF10", "kf10"},   {"KEYBACKSPACE", "kbs"}, {"KEYDEL", "kdch1"},
        {"KEYUP", "kcuu1"}, {"KEYDOWN", "kcud1"}, {"KEYRIGHT", "kcuf1"},   {"KEYLEFT", "kcub1"},
        {"KEYPGUP", "kpp"}, {"KEYPGDOWN", "knp"}, {"KEYHOME", "khome"},    {"KEYEND", "kend"},
    }};
    std::vector<const char*> names;
    for (const auto& named : NAMED) {
        names.push_back(named[1]);
    }
    // The values come back in the order of NAMED, which lets the loop below join them by index. A
    // key without a capability is written with nothing after its colon.
    std::vector<std::string> values = terminfo_strings(names);
    std::ofstream file(home + "/.dhexrc");
    file << "KEYESC:1b\nKEYENTER:0d\nKEYTAB:09\n";
    for (std::size_t i = 0; i < NAMED.size(); ++i) {
        file << NAMED[i][0] << ':' << hex_bytes(values[i]) << '\n';
    }
}

std::vector<ExpectedText> page_expectation(const Program& program,
                                           std::span<const std::uint8_t> data, long page) {
    std::vector<ExpectedText> expect;
    if (program.layout == Layout::EDITOR) {
        long start = page * EDITOR_PAGE_BYTES;
        for (int row = 0; row < std::min(program.page_rows, MODEL_ROWS); ++row) {
            ExpectedText line{row, 0, {}};
            for (int col = 0; col < MODEL_COLS; ++col) {
                // Cells run in reading order: page 1, row 2, column 5 shows byte 2000 + 160 + 5 =
                // 2165. Past the end of data nothing is added, so the last line is cut short and
                // later ones are empty. A page wholly past the end expects nothing, which
                // expected_fraction counts as a full match.
                auto index = static_cast<std::size_t>(start + row * MODEL_COLS + col);
                if (index < data.size()) {
                    line.text += page_cell_char(data[index]);
                }
            }
            expect.push_back(line);
        }
        return expect;
    }
    const PeerLayout& layout = peer_layout(program.layout);
    // Pages start page_step apart, but the last row depends on the rows shown: page 2 of bvi
    // starts at 736 (000002E0) and its last row at 736 + 23 * 16 = 1104 (00000450).
    long first = page * program.page_step;
    long last = first + static_cast<long>(layout.rows - 1) * layout.bytes_per_row;
    expect.push_back({layout.first_row, 0, offset_text(layout.offset_format, first)});
    expect.push_back(
        {layout.first_row + layout.rows - 1, 0, offset_text(layout.offset_format, last)});
    return expect;
}

// On a full page of 2000 cells 1960 must match, so 40 may differ. A peer expects just two offsets
// of 8 characters, where one wrong digit can mean another page.
double page_match_fraction(const Program& program) {
    return program.layout == Layout::EDITOR ? 0.98 : 1.0;
}

std::vector<ExpectedText> title_expectation() {
    return {{0, 0, ascii_text(" *** QUORVEL")}};
}
