// Fuzz target: the page view over arbitrary file contents, lengths, pages and key buffers.
//
// Input: known_length (4 bytes), page (4 bytes; when its top bit is set, one of the pages
// around the last 32-bit position), the key buffer's length (1 byte), then the file's bytes.
// The screen, the visible cursor and the key buffer's length must come out as the editing
// model of the reliability tests draws them, and the view may end the program only with
// "Overflow", only where a cell's position does not fit in 32 bits.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/screen.h"
#include "editor/edit_state.h"
#include "editor/page_view.h"
#include "system/channel.h"
#include "tests/fuzz/fuzz_host.h"
#include "tests/reliability/edit_model.h"

namespace {

constexpr std::int64_t LAST_PAGE = 1073742; // holds position 2,147,483,647

const std::string& file_path() {
    static const std::string path = [] {
        std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("quorvel-fuzz-page-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        return (folder / "PAGE.BIN").string();
    }();
    return path;
}

std::uint32_t word_at(const std::uint8_t* data) {
    return std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
           std::uint32_t(data[3]) << 24;
}

void write_whole(const std::string& bytes) {
    FILE* file = std::fopen(file_path().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Compares the console with the model's screen; aborts on the first difference.
void check_screen(const EditModel& model, std::size_t buffer_length) {
    const ConsoleState& state = console();
    for (int index = 0; index < SCREEN_CELLS; ++index) {
        const ScreenCell& cell = state.cells[static_cast<std::size_t>(index)];
        const ModelCell& expected = model.cells[static_cast<std::size_t>(index)];
        if (cell.code != expected.code || cell.attribute != expected.attribute) {
            std::abort();
        }
    }
    if (state.cursor_row != model.text_row || state.cursor_col != model.text_col ||
        edit_state().key_buffer.size() != buffer_length) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9 || size > 9 + 6000) {
        return 0;
    }
    std::int64_t known_length = word_at(data) & 0x7FFFFFFF;
    std::uint32_t page_word = word_at(data + 4);
    std::int64_t page = (page_word & 0x80000000u) != 0 ? LAST_PAGE - 1 + page_word % 4
                                                       : 1 + page_word % (LAST_PAGE + 1);
    std::size_t buffer_length = 1 + data[8] % 64;
    std::string bytes(reinterpret_cast<const char*>(data + 9), size - 9);
    write_whole(bytes);

    reset_fuzz_run();
    EditModel model;
    model.file = bytes;
    model.page = page;
    model.known_length = known_length;
    redraw_model_page(model);
    try {
        setup_text_screen();
        select_screen_memory();
        open_binary(file_path(), EDIT_CHANNEL);
        EditState& state = edit_state();
        state = EditState{};
        state.page = page;
        state.known_length = known_length;
        state.key_buffer = std::string(buffer_length, 'k');
        show_page(state, state.key_buffer);
        if (model.end != ModelEnd::RUNNING) {
            std::abort();
        }
        check_screen(model, buffer_length);
    } catch (const FuzzExit& exit) {
        if (model.end != ModelEnd::FAILED || exit.code != ERR_OVERFLOW) {
            std::abort();
        }
    }
    close_all_channels();
    return 0;
}
