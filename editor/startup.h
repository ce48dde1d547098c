// Start-up: the program's entry point once the platform is set up (the title screen, the
// file name, the backup copy, the open and the first page).
#pragma once

struct EditState;

// The program's entry point after the platform set-up: title screen, file name, backup copy,
// open, first page, editing loop. Never returns.
[[noreturn]] void start_editor(EditState& state);
