// The console's part in ending the program: its end step and its teletype writer.
#pragma once

#include "system/failure.h"

// Puts the console's end step into the restoring list and its teletype writer into the
// termination, and notes the console flags there.
void install_console_end_step();

// The console's end step: the key wait when the code asks for it (not 0, neither standard
// input nor output redirected), then restore_screen and the terminal given back.
void console_end_step(FailureCode code);
