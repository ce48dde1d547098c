// The find (Alt-F forwards, Alt-P backwards); its search over blocks of the file is in
// find_scan.h.
#pragma once

#include <cstdint>

struct EditState;

// Tells how far a long find has come, `done` of `total` positions ("finding 42%  Esc stops"),
// and shows it at once, at every terminal size: at exactly 25 rows on the last row, as a
// question is.
void show_find_progress(std::int64_t done, std::int64_t total);

// Alt-F: asks for what to find (an empty answer finds the last bytes again) and goes to the
// first match after the editor's cursor, going on from the start of the file up to the cursor
// when there is none after it ("wrapped"); tells the progress of a long search and stops on Esc.
void find_bytes(EditState& state);

// Alt-P: the same backwards: the last match before the editor's cursor, then on from the end of
// the file back to the cursor.
void find_bytes_backwards(EditState& state);
