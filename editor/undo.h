// Undo and redo: every change of the run is noted before it is written, Alt-U writes a change's
// old bytes back and Alt-R its new ones again, each at once through the data channel.
//
// The record (change_record.h) lives in EditState; these operations take the file, the screen
// and the information line's messages into account. Offsets in messages count from 0, as the
// information line shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/change_record.h"

struct EditState;

// Notes the change a key is about to make, `new_bytes` written from `position` on, with the
// bytes there now and the lengths before it; the key writes them after this call. A change that
// cannot complete (past the channel's positions) is not noted. Where the old bytes cannot be
// read back (a device, a file opened for writing only) the change is counted but not held, and
// the line says once that it cannot be undone.
void note_change(EditState& state, ChangeKind kind, std::int64_t position,
                 std::string_view new_bytes);

// Alt-U: writes the last change's old bytes back (cutting the file where the change lengthened
// it and its length is still the one the change left), restores the known length and shows the
// change's page with both cursors on its first byte. With nothing to undo: the bell.
void undo_change(EditState& state);

// Alt-R: writes the change last taken back again, sets the known length it left and shows its
// page. With nothing to redo: the bell.
void redo_change(EditState& state);

// The information line's count of changes in effect: "no changes", "1 change", "3 changes".
std::string change_count_text(std::int64_t count);
