// The editor's fixed screen texts, written out once for the tests that check them.
//
// Kept apart from the program's own tables on purpose: a test that compared the program with
// its own copy could not notice a changed word.
#pragma once

#include <string_view>

inline constexpr std::string_view TITLE_LINES[] = {
    " *** QUORVEL",
    " VERSION 1.2",
    " (C) The quorvel developers. Free to use, copy and change.",
};

inline constexpr std::string_view INSTRUCTION_LINES[] = {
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

inline constexpr std::string_view FILE_NAME_PROMPT_TEXT = "FILE NAME (W/ EXTENTION)? ";
