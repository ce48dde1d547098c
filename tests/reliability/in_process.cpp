// The in-process run of the editor and the comparison of its state with the model.
//
// The screen compared is the console's cell memory while the editor runs, and the screen last
// presented (the one the key wait showed) after a failure. Call-site cells of a report match
// any hexadecimal digit or the colon.
#include "tests/reliability/in_process.h"

#include <cctype>
#include <sstream>

#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/editing_loop.h"
#include "editor/page_view.h"
#include "system/channel.h"
#include "tests/reliability/key_script.h"
#include "tests/support/memory_host.h"

namespace {

// A call-site cell is judged by its code alone, so its attribute may differ from the model's
// without being reported. Other cells must agree in both code and attribute.
bool cell_matches(const ScreenCell& actual, const ModelCell& expected) {
    if (expected.is_call_site) {
        return std::isxdigit(actual.code) != 0 || actual.code == ':';
    }
    return actual.code == expected.code && actual.attribute == expected.attribute;
}

std::string console_text(const ConsoleState& state) {
    std::string text;
    for (int index = 0; index < SCREEN_CELLS; ++index) {
        std::uint8_t code = state.cells[static_cast<std::size_t>(index)].code;
        // Codes outside 32 to 126 become a dot, so a control code such as 10 in a cell cannot
        // break the rows of the printed screen.
        text += code >= 32 && code < 127 ? static_cast<char>(code) : '.';
        if (index % SCREEN_COLS == SCREEN_COLS - 1) {
            text += '\n';
        }
    }
    return text;
}

// The cells that differ (the first few), then both screens.
std::string screen_difference(const ConsoleState& state, const EditModel& model) {
    std::ostringstream out;
    int differences = 0;
    for (int index = 0; index < SCREEN_CELLS; ++index) {
        // One index serves both arrays, which relies on the console and the model laying out their
        // cells row by row with the same width.
        const ScreenCell& actual = state.cells[static_cast<std::size_t>(index)];
        const ModelCell& expected = model.cells[static_cast<std::size_t>(index)];
        // The count goes up only for a cell that fails to match, and it keeps rising after the
        // fifth, so the total printed below is complete although only five cells are described.
        // With 80 columns, index 85 is reported as cell (2, 6).
        if (!cell_matches(actual, expected) && ++differences <= 5) {
            // The casts to int make the stream print numbers; a std::uint8_t would be written as a
            // character.
            out << "cell (" << index / SCREEN_COLS + 1 << ", " << index % SCREEN_COLS + 1
                << "): code " << int(actual.code) << " attribute " << int(actual.attribute)
                << ", model code " << int(expected.code) << " attribute " << int(expected.attribute)
                << "\n";
        }
    }
    // An empty string means equal, which lets callers join several differences and compare the
    // result with "".
    if (differences == 0) {
        return "";
    }
    out << differences << " cells differ\nscreen:\n"
        << console_text(state) << "model:\n"
        << model_screen_text(model);
    return out.str();
}

// The editor's state, the text cursor and the cells against the model.
std::string state_difference(const EditModel& model) {
    const EditState& state = edit_state();
    const ConsoleState& screen = console();
    std::ostringstream out;
    if (state.page != model.page || state.cursor_row != model.row ||
        state.cursor_col != model.col || state.known_length != model.known_length) {
        out << "editor: page " << state.page << " cursor (" << state.cursor_row << ", "
            << state.cursor_col << ") known_length " << state.known_length << "; model: page "
            << model.page << " cursor (" << model.row << ", " << model.col << ") known_length "
            << model.known_length << "\n";
    }
    // Columns are compared as stored, so a pending wrap at 81 differs from column 80. A hidden
    // cursor is a difference even when its position agrees.
    if (screen.cursor_row != model.text_row || screen.cursor_col != model.text_col ||
        !screen.cursor_visible) {
        out << "text cursor (" << screen.cursor_row << ", " << screen.cursor_col << ")"
            << (screen.cursor_visible ? "" : " hidden") << "; model (" << model.text_row << ", "
            << model.text_col << ")\n";
    }
    return out.str() + screen_difference(screen, model);
}

// How the program ended against how the model ended, and the screen a failure left.
std::string end_difference(const InProcessRun& run, const EditModel& model) {
    std::ostringstream out;
    // Called only once the model has stopped, so any end other than ENDED is FAILED and expects
    // status 1.
    int expected_status = model.end == ModelEnd::ENDED ? 0 : 1;
    if (!run.exit) {
        out << "the program is still running; the model ended"
            << (model.end == ModelEnd::FAILED ? " with " + model.message : std::string()) << "\n";
    } else if (run.exit->status != expected_status) {
        out << "exit status " << run.exit->status << ", expected " << expected_status
            << "; report: " << termination().report << "\n";
    }
    if (model.end == ModelEnd::FAILED) {
        // The message only has to occur somewhere in the report, which may hold other text around
        // it.
        if (termination().report.find(model.message) == std::string::npos) {
            out << "report \"" << termination().report << "\" lacks \"" << model.message << "\"\n";
        }
        out << screen_difference(memory_host().last_presented, model);
    }
    return out.str();
}

} // namespace

// The order matters: the file is written before it is opened, and its length is read through the
// open channel before the first page is drawn. A ProgramExit on the way is kept in run.exit for
// the later comparison.
void start_in_process(InProcessRun& run, const std::string& file_bytes) {
    reset_program_state();
    run.file = run.dir / "EDIT.BIN";
    run.exit.reset();
    write_file(run.file, file_bytes);
    try {
        setup_text_screen();
        select_screen_memory();
        open_binary(run.file.string(), EDIT_CHANNEL);
        EditState& state = edit_state();
        state.file_name = run.file.string();
        state.known_length = file_length(EDIT_CHANNEL);
        state.key_buffer = "\r";
        restart_page(edit_state(), edit_state().key_buffer);
    } catch (const ProgramExit& exit) {
        run.exit = exit;
    }
}

void redraw_in_process(InProcessRun& run) {
    try {
        show_page(edit_state(), edit_state().key_buffer);
    } catch (const ProgramExit& exit) {
        run.exit = exit;
    }
}

void type_in_process(InProcessRun& run, const std::vector<KeyString>& keys) {
    // Keys after the end are dropped, as apply_key does in the model, so both sides can be given
    // the same list.
    if (run.exit) {
        return;
    }
    for (const KeyString& key : keys) {
        type_key(key);
    }
    try {
        // The queue is checked before each poll, so the loop returns when the keys run out. An
        // exit leaves the loop at once, with the remaining keys undispatched.
        while (!memory_host().keys.empty()) {
            const KeyString key = poll_key();
            if (!is_empty(key)) {
                dispatch_key(edit_state(), key);
            }
        }
    } catch (const ProgramExit& exit) {
        run.exit = exit;
    }
}

std::string in_process_screen_difference(const InProcessRun& run, const EditModel& model) {
    if (model.end != ModelEnd::RUNNING) {
        return end_difference(run, model);
    }
    // The model is still running here, so any exit is a difference, even one with status 0.
    if (run.exit) {
        return "the program ended (status " + std::to_string(run.exit->status) +
               "): " + termination().report + "\n";
    }
    return state_difference(model);
}

// The file is compared whether or not the program has ended, so bytes written before a failure are
// checked too. A test that deletes the file uses the screen comparison alone.
std::string in_process_difference(const InProcessRun& run, const EditModel& model) {
    return in_process_screen_difference(run, model) + file_difference(run.file, model.file);
}
