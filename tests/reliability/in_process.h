// The editor run inside the test process, on the in-memory screen and keyboard, and its
// comparison with the model.
//
// A run opens a real file in a fresh temporary directory as channel 1, gives EditState its
// first values and shows page 1, as start-up does after the title screen; keys then go
// through poll_key and dispatch_key, and decimal code entry takes its digits from the same
// scripted keyboard. The end of the program arrives as a ProgramExit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/reliability/edit_model.h"
#include "tests/support/test_run.h"

struct InProcessRun {
    TempDir dir;
    std::filesystem::path file;
    std::optional<ProgramExit> exit;
};

// Writes the file, opens it and shows its first page.
void start_in_process(InProcessRun& run, const std::string& file_bytes);

// Shows the page the editor is on again, as a page key does (for a file changed behind it).
void redraw_in_process(InProcessRun& run);

// Types keys and lets the editing loop handle each of them, until the keys run out or the
// program ends.
void type_in_process(InProcessRun& run, const std::vector<KeyString>& keys);

// What differs between the run and the model (the screen, both cursors, the editor's state,
// the file, how the program ended), empty when nothing does.
std::string in_process_difference(const InProcessRun& run, const EditModel& model);

// The same without the file, for a file that is no longer where it was opened.
std::string in_process_screen_difference(const InProcessRun& run, const EditModel& model);
