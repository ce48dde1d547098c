// The text of "quorvel --help": what the program does, its keys, the backup copy, the file
// name rules, the environment and the exit statuses.
//
// One fixed text, no line longer than 79 columns, so that it reads on an 80-column terminal
// and pastes into the manual page's wording unchanged. The manual page (docs/quorvel.1) and
// the README say the same things at more length; keep the three in step.
#include "editor/usage.h"

namespace {

constexpr const char* USAGE = R"(Usage: quorvel [FILE]
       quorvel --help | --version

quorvel shows FILE as raw bytes, 2000 at a time, on an 80 x 25 colour text
screen, one byte per cell, and overwrites bytes in place. Every change is
written to the file the moment it is made: there is no undo and no save step.
Bytes 0 and 255 show as a blue and a green "0", every other byte as its code
page 437 glyph. A missing FILE is created empty. A title screen waits for one
key first; without FILE, an instructions screen follows and asks for the name.

Keys:
  a character key       write that byte at the cursor and move on (Enter 13,
                        Tab 9, Backspace 8, Esc 27)
  Alt-N, digits, Enter  write the byte of that decimal code, 0 to 255 (nothing
                        is echoed; the last three characters count)
  arrow keys            move the cursor; they stop at the screen's edges
  PgUp, PgDn            the previous or next page within the file
  Ctrl-PgDn             the next page, also past the end of the file
  Alt-C                 fill the whole page with 0 bytes
  Alt-B                 fill the whole page with 255 bytes
  End                   close the file and quit

Backup copy:
  On every run, before the file is opened, the command interpreter copies FILE
  to its name up to the first "." followed by ".BAK": DATA.TXT -> DATA.BAK,
  README -> README.BAK, and OLD.DIR/LIST.TXT -> OLD.BAK (the first "." counts,
  also in a directory). An existing backup is overwritten, so it holds the file
  as it was before this run. Name and backup name together may take at most
  124 characters of copy command; a longer one ends with "Illegal function
  call" before the file is opened.

File names:
  FILE follows PC name rules. Letters on the command line are raised to upper
  case, and each part of the name is matched case-insensitively to an existing
  file; a new file is created under the upper-case name. These fail with "Bad
  file name": a base name of 9 or more characters with an extension
  (ABCDEFGHI.TXT), a second "." in one part (A.TAR.GZ), a part that begins with
  a dot (.profile), a "*" or "?" in the last part, and any of " + , : ; < = >
  [ ] | or a control character. A file named --help or --version is reachable
  as ./--help.

Environment:
  COMSPEC  the command interpreter that makes the backup copy; without it, the
           bundled quorvel-command. COMSPEC=/bin/true skips the backup in
           effect.

Exit status:
  0    after End
  1    after a failure report, a break (Ctrl-C at the file-name prompt), or
       SIGHUP, SIGINT or SIGTERM from outside
  255  after a low-level fault (a crash inside the program)
)";

} // namespace

std::string usage_text() {
    return USAGE;
}
