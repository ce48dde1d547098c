// Handing back the memory that start-up used and the run no longer needs.
//
// Start-up reaches deeper into the stack than the editing loop ever does (the terminfo library
// reads an entry into a buffer of 32 KiB on the stack) and leaves freed blocks on the heap (the
// entry itself, the strings it was looked up by). Both stay the process's memory until they are
// given back to the kernel; the pages come back, zeroed, when they are used again.
#pragma once

// Gives back the heap's free pages and the stack's pages below the caller's frame. Call it from
// a shallow frame, once start-up is done; nothing fails (a page that cannot be given back stays).
void hand_back_spare_memory();
