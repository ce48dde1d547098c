// Start-up: the program's entry point once the platform is set up, run once per run.
//
// In a fixed order: the file name from the command tail, the text screen, the title screen
// and a key, the instructions screen and the file-name prompt when the tail was empty, the
// backup copy, the open as channel 1 with its length, page 1 with the editor's cursor on
// (1, 1) (or the page of +OFFSET with the cursor on its byte), and the editing loop. A file
// opened only to look (-R) gets no backup copy and is opened for reading only. The backup copy
// comes before the open, so it holds the file as it was before this run; the length is taken once,
// right after the open.
#include "editor/startup.h"

#include <array>
#include <string_view>

#include "console/keyboard.h"
#include "console/line_input.h"
#include "console/screen.h"
#include "editor/backup.h"
#include "editor/edit_state.h"
#include "editor/editing_loop.h"
#include "editor/go_to.h"
#include "editor/offset_word.h"
#include "editor/page_view.h"
#include "system/channel.h"
#include "system/command.h"
#include "system/spare_memory.h"

namespace {

constexpr std::array<std::string_view, 3> TITLE_SCREEN = {
    " *** QUORVEL",
    " VERSION " QUORVEL_TITLE_VERSION,
    " (C) The quorvel developers. Free to use, copy and change.",
};

constexpr std::array<std::string_view, 13> INSTRUCTIONS_SCREEN = {
    " ** INSTRUCTIONS",
    "  THE FILE OF YOUR CHOICE WILL BE DISPLAYED 2000 BYTES AT A TIME.",
    "  USE 'ALT-N' THEN TYPE A NUMBER FOR ANY ASCII CODE. YOU MAY USE THE",
    "  ARROW KEYS TO MOVE. ANY VALID 1 ASCII CODE CHARACTER YOU PRESS WILL",
    "  BE PUT ON THE SCREEN AND IN THE FILE YOU ARE EDITING. YOU MAY HOLD DOWN THE",
    "  'ALT' KEY AND USE THE NUMERIC KEYPAD TO TYPE IN A ASCII CODE. USE",
    "  'PgUp' AND 'PgDn' KEYS TO SWITCH PAGES. PRESS 'END' TO QUIT. PRESS 'ALT-C'",
    "  TO CLEAR A 2000 BYTE BLOCK, IT IS NECESSARY TO USE THIS WHEN CREATING A",
    "  NEW FILE. WHEN CREATING A NEW FILE USE 'CTRL-PgDn' INSTEAD OF 'PgDn'.",
    "  YOU CAN USE 'ALT-B' TO CLEAR A SCREEN WITH BLANKS INSTEAD OF NULLS.",
    "  ASCII 0, 32, 255 WILL APPEAR AS BLU '0', SPACE, AND GRN '0' RESPECTIVELY.",
    "",
    " * PRESS ANY KEY TO CONTINUE",
};

constexpr std::string_view FILE_NAME_PROMPT = "FILE NAME (W/ EXTENTION)? ";

template <std::size_t N>
void print_screen(const std::array<std::string_view, N>& lines) {
    for (std::string_view line : lines) {
        print_line(line);
    }
}

// The instructions, a key, then the name typed at the prompt, exactly as typed (it may be
// empty; the open refuses that later).
void ask_file_name(EditState& state) {
    print_screen(INSTRUCTIONS_SCREEN);
    present_unless_key_waiting();
    state.key_buffer = wait_key_char();
    clear_screen();
    state.key_buffer = read_line(FILE_NAME_PROMPT);
    clear_screen();
    state.file_name = state.key_buffer;
}

// Page 1, or with +OFFSET the page of that offset with the cursor on its byte; an offset whose
// page cannot be shown is told on the information line, and page 1 opens.
void open_first_page(EditState& state) {
    if (state.start_offset < 0) {
        restart_page(state, state.key_buffer);
    } else if (!position_can_be_shown(position_of(state.start_offset), state.known_length)) {
        state.line_message = offset_error_text(OffsetError::PAST_LARGEST);
        restart_page(state, state.key_buffer);
    } else {
        go_to_position(state, position_of(state.start_offset));
    }
}

// The last of start-up, kept with the editing loop's code (hot): once the spare memory, start-up's
// code among it, is handed back, nothing returns into start-up's code to map it again.
[[noreturn, gnu::noinline, gnu::hot]] void hand_back_and_edit(EditState& state) {
    hand_back_spare_memory();
    editing_loop(state);
}

} // namespace

// Every failure on the way ends the program through the failure report; start-up itself
// handles none.
void start_editor(EditState& state) {
    state.file_name = command_tail();
    setup_text_screen();
    select_screen_memory();
    print_screen(TITLE_SCREEN);
    // Every key writes into the file from the first page on: where the terminal has room for
    // the information line, it says which file the key leads to.
    if (!state.file_name.empty()) {
        set_information_line("any key opens " + shown_file_name(state.file_name));
    }
    present_unless_key_waiting();
    state.key_buffer = wait_key_char();
    set_information_line("");
    clear_screen();
    if (state.file_name.empty()) {
        ask_file_name(state);
    }
    if (state.read_only) {
        open_for_reading(state.file_name, EDIT_CHANNEL);
    } else {
        make_backup_copy(state, state.file_name);
        open_binary(state.file_name, EDIT_CHANNEL);
    }
    state.shown_name = shown_file_name(state.file_name);
    state.known_length = file_length(EDIT_CHANNEL);
    state.disk_length = whole_length(EDIT_CHANNEL);
    state.page = 1;
    open_first_page(state);
    hand_back_and_edit(state);
}
