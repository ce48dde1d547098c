// The shared fixture of the editor's tests: working directory, opened file, key scripts and
// screen pictures.
#include "tests/editor/editor_fixture.h"

#include <array>
#include <csignal>
#include <utility>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/view_window.h"
#include "editor/edit_state.h"
#include "editor/editing_loop.h"
#include "editor/information_line.h"
#include "system/channel.h"

namespace {

// Puts the editor into a known state over a real file, queues scripted keys and turns console
// cells into text a test can compare. SetUp must run first, since files are written and opened by
// name in the temporary directory it enters. A test then opens a file, queues keys and runs the
// editing loop, and reads the result from the pictures, the cursor or the information line. All of
// these work on the one program-wide state behind edit_state() and console().
struct KeyName {
    std::string_view name;
    KeyString key;
};

// The size must equal the number of entries: a spare one would have an empty name, which matches
// every script without shortening it, so type_keys would never end. Each name ends in ">", so none
// is a prefix of another and the order is free.
constexpr std::array<KeyName, 28> KEY_NAMES = {{
    {"<Up>", {KeyKind::SCAN, SCAN_UP}},
    {"<Down>", {KeyKind::SCAN, SCAN_DOWN}},
    {"<Left>", {KeyKind::SCAN, SCAN_LEFT}},
    {"<Right>", {KeyKind::SCAN, SCAN_RIGHT}},
    {"<PgUp>", {KeyKind::SCAN, SCAN_PGUP}},
    {"<PgDn>", {KeyKind::SCAN, SCAN_PGDN}},
    {"<C-PgDn>", {KeyKind::SCAN, SCAN_CTRL_PGDN}},
    {"<C-PgUp>", {KeyKind::SCAN, SCAN_CTRL_PGUP}},
    {"<End>", {KeyKind::SCAN, SCAN_END}},
    {"<Home>", {KeyKind::SCAN, SCAN_HOME}},
    {"<F1>", {KeyKind::SCAN, SCAN_F1}},
    {"<A-c>", {KeyKind::SCAN, SCAN_ALT_C}},
    {"<A-b>", {KeyKind::SCAN, SCAN_ALT_B}},
    {"<A-n>", {KeyKind::SCAN, SCAN_ALT_N}},
    {"<A-x>", {KeyKind::SCAN, SCAN_ALT_X}},
    {"<A-g>", {KeyKind::SCAN, SCAN_ALT_G}},
    {"<A-f>", {KeyKind::SCAN, SCAN_ALT_F}},
    {"<A-p>", {KeyKind::SCAN, SCAN_ALT_P}},
    {"<A-u>", {KeyKind::SCAN, SCAN_ALT_U}},
    {"<A-r>", {KeyKind::SCAN, SCAN_ALT_R}},
    {"<A-i>", {KeyKind::SCAN, SCAN_ALT_I}},
    {"<A-w>", {KeyKind::SCAN, SCAN_ALT_W}},
    {"<ret>", {KeyKind::CHARACTER, 13}},
    {"<bs>", {KeyKind::CHARACTER, 8}},
    {"<tab>", {KeyKind::CHARACTER, 9}},
    {"<esc>", {KeyKind::CHARACTER, 27}},
    {"<lt>", {KeyKind::CHARACTER, '<'}},
    {"<dropped>", {KeyKind::DROPPED, 0}},
}};

char picture_char(const ScreenCell& cell) {
    if (cell.attribute == GREY) {
        return static_cast<char>(cell.code);
    }
    if (cell.code == '0' && cell.attribute == BLUE) {
        return '~';
    }
    if (cell.code == '0' && cell.attribute == GREEN) {
        return '^';
    }
    return '?';
}

std::string picture_of(const ConsoleState& state) {
    std::string text;
    for (int index = 0; index < SCREEN_CELLS; ++index) {
        text += picture_char(state.cells[static_cast<std::size_t>(index)]);
        // The line break follows the last column, so with 80 columns row 2 starts at index 81, the
        // stride picture_row relies on.
        if (index % SCREEN_COLS == SCREEN_COLS - 1) {
            text += '\n';
        }
    }
    return text;
}

} // namespace

void EditorTest::SetUp() {
    previous_directory = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    reset_program_state_with_screen();
}

void EditorTest::TearDown() {
    close_all_channels();
    // Leaves the directory while dir still exists, as members are destroyed only after TearDown.
    std::filesystem::current_path(previous_directory);
}

void open_edit_file(const std::string& name, const std::string& bytes) {
    write_file(name, bytes);
    EditState& state = edit_state();
    state.file_name = name;
    state.key_buffer = std::string(1, 'k');
    // The file has to be written before this, and both lengths below are taken from the opened
    // channel.
    open_binary(name, EDIT_CHANNEL);
    state.known_length = file_length(EDIT_CHANNEL);
    state.disk_length = whole_length(EDIT_CHANNEL);
    state.page = 1;
    state.cursor_row = 1;
    state.cursor_col = 1;
}

void start_on_file(const std::string& name, const std::string& bytes) {
    open_edit_file(name, bytes);
    restart_page(edit_state(), edit_state().key_buffer);
}

void type_keys(std::string_view script) {
    while (!script.empty()) {
        bool named = false;
        for (const KeyName& entry : KEY_NAMES) {
            if (script.starts_with(entry.name)) {
                type_key(entry.key);
                script.remove_prefix(entry.name.size());
                named = true;
                break;
            }
        }
        if (named) {
            continue;
        }
        // A failed assertion returns from this function only: keys queued so far stay queued and
        // the calling test goes on. A literal "<" is written <lt>.
        ASSERT_NE(script[0], '<') << "unknown key name in " << script;
        type_text(script.substr(0, 1));
        script.remove_prefix(1);
    }
}

std::string picture_row(int row) {
    return picture().substr(static_cast<std::size_t>(row - 1) * (SCREEN_COLS + 1), SCREEN_COLS);
}

std::string row_of(std::string_view text) {
    std::string row(text);
    // Text longer than a row is cut here as well as shorter text padded.
    row.resize(SCREEN_COLS, ' ');
    return row;
}

std::string picture() {
    return picture_of(console());
}

std::string presented_picture() {
    return picture_of(memory_host().last_presented);
}

std::string visible_cursor() {
    const ConsoleState& state = console();
    if (!state.cursor_visible) {
        return "off";
    }
    int col = state.cursor_col > SCREEN_COLS ? SCREEN_COLS : state.cursor_col;
    return std::to_string(state.cursor_row) + "," + std::to_string(col);
}

std::string letters(std::size_t count) {
    std::string bytes;
    for (std::size_t index = 0; index < count; ++index) {
        // Starts again at A after 26 letters, so the byte at offset 2082 is C (2082 % 26 = 2).
        bytes += static_cast<char>('A' + index % 26);
    }
    return bytes;
}

void with_file_size_limit(rlim_t limit, const std::function<void()>& body) {
    // By default the signal would kill the test process; ignored, it lets the write return an
    // error.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again.
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    try {
        body();
    } catch (...) {
        // The limit goes back before the signal's default action does, here and on the normal
        // path, so no write meets the low limit with the signal deadly.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, SIG_DFL);
        throw;
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, SIG_DFL);
}

ProgramExit run_with_file_size_limit(rlim_t limit, const std::function<void()>& body) {
    ProgramExit exit{};
    with_file_size_limit(limit, [&] { exit = run_until_exit(body); });
    return exit;
}

std::string shown_information_text(const EditState& state, int width) {
    show_information_line(state);
    return fitted_information_line(console(), width).text;
}
