// The options, and the text of "quorvel --help": what the program does, its options and keys,
// the backup copy, the file name rules, the environment and the exit statuses.
//
// One fixed text, no line longer than 79 columns, so that it reads on an 80-column terminal
// and pastes into the manual page's wording unchanged. The manual page (docs/quorvel.1) and
// the README say the same things at more length; keep the three in step.
#include "editor/usage.h"

#include <array>

namespace {

// The options a first word can be. "--" only ends the options, so the tail starts after it.
struct OptionWord {
    std::string_view word;
    StartAction action;
    int tail_offset;
};

constexpr std::array<OptionWord, 5> OPTION_WORDS = {{
    {"-h", StartAction::HELP, 1},
    {"--help", StartAction::HELP, 1},
    {"-V", StartAction::VERSION, 1},
    {"--version", StartAction::VERSION, 1},
    {"--", StartAction::EDIT, 2},
}};

constexpr const char* USAGE_LINES = R"(Usage: quorvel [--] [FILE]
       quorvel -h | --help | -V | --version
)";

constexpr const char* USAGE_BODY = R"(
quorvel shows FILE as raw bytes, 2000 at a time, on an 80 x 25 colour text
screen, one byte per cell, and overwrites bytes in place. Every change is
written to the file the moment it is made: there is no undo and no save step.
Bytes 0 and 255 show as a blue and a green "0", every other byte as its code
page 437 glyph. A missing FILE is created empty. A title screen waits for one
key first; without FILE, an instructions screen follows and asks for the name.

A terminal smaller than 80 x 25 shows a window onto the screen that follows
the cursor, down to 20 x 3; a smaller one shows only a notice. A terminal of 26
rows or more shows an information line under the page: the file name, the
page, the cursor's offset from 0 (hex and decimal), the byte there and the
file's length on disk, or why the backup copy failed until the first key.

Options (only the first word can be one):
  -h, --help            print this text and exit
  -V, --version         print the version and exit
  --                    end the options: the words after it are the name,
                        even one that begins with "-" (quorvel -- -odd edits
                        -ODD)
  Any other first word that begins with "-" is a usage error (exit status 2);
  a file of such a name is also reached as ./-name.

Keys:
  a character key       write that byte at the cursor and move on (Enter 13,
                        Tab 9, Backspace 8, Esc 27)
  Alt-N, digits, Enter  write the byte of that decimal code, 0 to 255 (nothing
                        is echoed; the last three characters count)
  arrow keys            move the cursor; they stop at the screen's edges
  PgUp, PgDn            the previous or next page within the file
  Ctrl-PgDn             the next page, also past the end of the file
  Alt-C                 fill the whole page with 0 bytes
  Alt-B                 fill the whole page with 255 bytes (shown as green
                        "0"s, whatever the instructions screen says)
  End                   close the file and quit

Backup copy:
  On every run, before the file is opened, the command interpreter copies FILE
  to its name up to the first "." followed by ".BAK": DATA.TXT -> DATA.BAK,
  README -> README.BAK, and OLD.DIR/LIST.TXT -> OLD.BAK (the first "." counts,
  also in a directory, so ./NAME and ../NAME share the hidden backup .BAK).
  When the copy works, it holds the file as it was before this run. When it
  fails (a new file, a directory that cannot be written, a backup name the
  copy refuses), there is no new backup and an older one stays as it was.
  Name and backup name together may take at most 124 characters of copy
  command; a longer one ends with "Illegal function call" before the file is
  opened.

File names:
  FILE follows PC name rules. Letters on the command line are raised to upper
  case, and each part of the name is matched case-insensitively to an existing
  file; a new file is created under the upper-case name. These fail with "Bad
  file name": a base name of 9 or more characters with an extension
  (ABCDEFGHI.TXT), a second "." in one part (A.TAR.GZ), a part that begins with
  a dot (.profile), a "*" or "?" in the last part, and any of " + , : ; < = >
  [ ] | or a control character.

Environment:
  COMSPEC  the command interpreter that makes the backup copy; without it, the
           bundled quorvel-command. COMSPEC=/bin/true skips the backup in
           effect.

Exit status:
  0    after End, -h or -V
  1    after a failure report, a break (Ctrl-C at the file-name prompt), or
       SIGHUP, SIGINT or SIGTERM from outside
  2    a usage error: an unknown option
  255  after a low-level fault (a crash inside the program)

The manual page says more: man quorvel (installed), or man -l docs/quorvel.1
in the source tree.
)";

} // namespace

// A first word that is no option and does not begin with "-" is the tail's first word, as
// is the word after "--".
StartRequest read_options(int argc, char** argv) {
    if (argc < 2) {
        return {StartAction::EDIT, 1};
    }
    const std::string_view first = argv[1];
    for (const OptionWord& option : OPTION_WORDS) {
        if (first == option.word) {
            return {option.action, option.tail_offset};
        }
    }
    return {first.starts_with('-') ? StartAction::USAGE_ERROR : StartAction::EDIT, 1};
}

std::string usage_text() {
    return std::string(USAGE_LINES) + USAGE_BODY;
}

std::string usage_error_text(std::string_view word) {
    std::string text = "quorvel: unknown option '";
    text += word;
    text += "'\n";
    text += USAGE_LINES;
    text += "To edit a file of that name: quorvel -- ";
    text += word;
    text += "\nTry 'quorvel --help' for more information.\n";
    return text;
}
