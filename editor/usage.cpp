// The options, and the text of "quorvel --help": what the program does, its options and keys,
// the backup copy, the file name rules, the environment and the exit statuses.
//
// One fixed text, no line longer than 79 columns, so that it reads on an 80-column terminal
// and pastes into the manual page's wording unchanged. The manual page (docs/quorvel.1) and
// the README say the same things at more length; keep the three in step.
#include "editor/usage.h"

#include <array>

#include "editor/offset_word.h"

namespace {

// The options a word before the name can be, besides +OFFSET.
enum class OptionKind { HELP, VERSION, READ_ONLY, END_OF_OPTIONS };

// One accepted spelling of an option and what it means. Two spellings of the same option are two
// entries with the same kind, so read_options only has to look at the kind.
struct OptionWord {
    std::string_view word;
    OptionKind kind;
};

// The size must equal the number of entries. With a larger size the spare entries would hold an
// empty word and kind HELP, the first enumerator, so an empty argument would print the help.
// Spellings must differ from one another, because the search keeps the last match. A new option
// also needs its place in the usage text below.
constexpr std::array<OptionWord, 7> OPTION_WORDS = {{
    {"-h", OptionKind::HELP},
    {"--help", OptionKind::HELP},
    {"-V", OptionKind::VERSION},
    {"--version", OptionKind::VERSION},
    {"-R", OptionKind::READ_ONLY},
    {"--read-only", OptionKind::READ_ONLY},
    {"--", OptionKind::END_OF_OPTIONS},
}};

// Kept apart from the body because refused_word_text prints these lines too. The text starts right
// after the opening delimiter, so no blank line precedes "Usage:", and it ends in a newline, so
// callers append the next part directly.
constexpr const char* USAGE_LINES = R"(Usage: quorvel [-R] [+OFFSET] [--] [FILE]
       quorvel -h | --help | -V | --version
)";

// Begins with a newline, which puts the blank line between the usage lines and this body when
// usage_text joins them. A closing parenthesis followed directly by a double quote would end the
// raw string, so the wording must avoid that pair.
constexpr const char* USAGE_BODY = R"(
quorvel shows FILE as raw bytes, 2000 at a time, on an 80 x 25 colour text
screen, one byte per cell, and overwrites bytes in place. Every change is
written to the file the moment it is made: there is no save step, and undo
(Alt-U) writes the old bytes back just as fast.
Bytes 0 and 255 show as a blue and a green "0", every other byte as its code
page 437 glyph. A missing FILE is created empty. A title screen waits for one
key first; without FILE, an instructions screen follows and asks for the name.

A terminal smaller than 80 x 25 shows a window onto the screen that follows
the cursor, down to 20 x 3; a smaller one shows only a notice.

Options (before FILE, in any order):
  -h, --help            print this text and exit
  -V, --version         print the version and exit
  -R, --read-only       open FILE only to look: no backup copy, and every key
                        that would write (a character, Alt-N, Alt-C, Alt-B,
                        Alt-W, Alt-U, Alt-R) rings the bell; the information
                        line says read-only
  +OFFSET               open with the page that holds OFFSET (decimal, or hex
                        after 0x, counted from 0) and the cursor on its byte
  --                    end the options: the words after it are the name,
                        even one that begins with "-" (quorvel -- -odd edits
                        -ODD)
  Any other word there that begins with "-" is a usage error (exit status 2),
  as is a +OFFSET that is no offset; a file of such a name is also reached as
  ./-name.

Keys:
  a character key       write that byte at the cursor and move on (Enter 13,
                        Tab 9, Backspace 8, Esc 27, Ctrl with a letter its
                        control code: Ctrl-C writes 3 and does not stop it)
  Alt-N, digits, Enter  write the byte of that decimal code, 0 to 255 (nothing
                        is echoed; the last three characters count)
  arrow keys            move the cursor; they stop at the screen's edges
  PgUp, PgDn            the previous or next page within the file
  Ctrl-PgDn             the next page, also past the end of the file
  Alt-C                 fill the whole page with 0 bytes
  Alt-B                 fill the whole page with 255 bytes (shown as green
                        "0"s, whatever the instructions screen says)
  End                   close the file and quit
  Alt-G                 go to an offset, asked on the information line:
                        decimal, 0x hex, +N or -N from the cursor; Enter goes,
                        Esc cancels, Backspace takes back a character
  Alt-F                 find text (as the keys would write it) or, after #,
                        hex bytes (#4D5A, ?? for any byte: #4D5A??00) from
                        the byte after the cursor, then on from offset 0 up
                        to the cursor ("wrapped"); "not found" only when
                        nowhere. An empty answer finds the last bytes again;
                        Esc stops a long search
  Alt-P                 the same backwards: the last match before the
                        cursor, then on from the end of the file
  Alt-I                 switch the information line between the position and
                        the values at the cursor, little-endian, big-endian
  Alt-W                 write a value at the cursor, asked on the line, and
                        move past it as typed bytes do: #DEADBEEF (hex bytes),
                        or a type and a number: u32 0x401000, i16be -2, f64 1.5
                        (u8 i8 u16 i16 u32 i32 u64 i64 f32 f64 in either case,
                        "be" after the type for big-endian, "le" or nothing
                        for little-endian); out of range writes nothing
  Alt-U                 undo: write back the bytes the last change replaced
                        (a typed byte, an Alt-N byte, an Alt-W value, a filled
                        page), cut off what it added past the end; again and
                        again, back to the file as opened
  Alt-R                 redo what Alt-U took back; a new change ends that
  None of Alt-G, Alt-F, Alt-P, Alt-I, -R or +OFFSET writes the file. Undo and
  redo write at once, like typing; their record is kept in memory only (at
  least 1,000,000 changes, at most 64 MiB, the oldest dropped first): after a
  crash the backup copy is the way back.

Information line:
  Where the next typed byte goes: its offset from 0 (hex and decimal), page,
  row and column, read-only, the byte there and the length on disk, then the
  name and how many changes are in effect (3 changes); on 26 rows or more
  under the page, below 25 rows on the last row, not at exactly 25; as wide as
  the terminal. A narrow terminal drops parts from the right, the count first;
  the offset goes last.

Value panel:
  The value panel stands right of the page where 32 columns are free (112 or
  more), else under the page and its line where 8 rows are free (80 x 34 or
  more): the bytes around the cursor in hex, "--" past the end, and the values
  that start there (u8 to u64, i8 to i64, f32, f64, both byte orders, the byte
  in binary).

Backup copy:
  On every run, before the file is opened, the command interpreter copies FILE
  to its name up to the first "." followed by ".BAK": DATA.TXT -> DATA.BAK,
  README -> README.BAK, and OLD.DIR/LIST.TXT -> OLD.BAK (the first "." counts,
  also in a directory, so ./NAME and ../NAME get no backup: .BAK is refused).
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
       SIGHUP, SIGINT, SIGTERM or another signal that would end it
  2    a usage error: an unknown option, or a +OFFSET that is no offset
  255  after a low-level fault (a crash inside the program)

The manual page says more: man quorvel (installed), or man -l docs/quorvel.1
in the source tree.
)";

} // namespace

// The options a word can be, in any order before the name; the first word that is none
// begins the tail. Help and version win over everything after them.
StartRequest read_options(int argc, char** argv) {
    // The early returns below set the action and, for a refused word, its index, but not
    // tail_index. The caller therefore has to look at the action before it uses the tail.
    StartRequest request;
    // Declared outside the loop because its final value tells where the tail begins. It starts at
    // 1 to pass over the program's own name.
    int index = 1;
    for (; index < argc; ++index) {
        const std::string_view word = argv[index];
        const OptionWord* option = nullptr;
        // Whole words are compared, case included: "-r" or a joined "-Rh" matches nothing here and
        // ends as a usage error further down. The candidate is taken by reference so that the
        // pointer kept refers to the table and not to a copy that ends with the iteration.
        for (const OptionWord& candidate : OPTION_WORDS) {
            if (word == candidate.word) {
                option = &candidate;
            }
        }
        // Steps over the "--" itself before leaving, so the tail starts at the next word and that
        // word is never tested for a leading "-" or "+". If "--" is the last word, index becomes
        // argc and no word is left for the tail.
        if (option != nullptr && option->kind == OptionKind::END_OF_OPTIONS) {
            ++index;
            break;
        }
        // Returns at once, so a bad word after it goes unnoticed, while a bad word before it has
        // already been refused.
        if (option != nullptr && option->kind == OptionKind::HELP) {
            request.action = StartAction::HELP;
            return request;
        }
        if (option != nullptr && option->kind == OptionKind::VERSION) {
            request.action = StartAction::VERSION;
            return request;
        }
        // Only READ_ONLY can get here, as the other three kinds have left the loop or the function
        // above. A kind added to the enum needs its own branch before this one, or it would
        // silently turn on read-only.
        if (option != nullptr) {
            request.read_only = true;
        } else if (word.starts_with('+')) {
            // The plus sign is cut off first: "+0x10" is read as "0x10". A lone "+" passes an
            // empty word on.
            const OffsetWord offset = read_offset_word(word.substr(1), 0, false);
            if (offset.error != OffsetError::NONE) {
                request.action = StartAction::OFFSET_ERROR;
                // The index is handed back instead of the text, so the caller can find the refused
                // word in argv.
                request.bad_word_index = index;
                return request;
            }
            // Each further +OFFSET overwrites the one before, so the last one counts.
            request.start_offset = offset.offset;
        } else if (word.starts_with('-')) {
            // This test has to follow the table search, since the known options begin with "-" as
            // well. A single "-" is refused here too.
            request.action = StartAction::USAGE_ERROR;
            request.bad_word_index = index;
            return request;
        } else {
            // The word is not consumed: it is the first of the tail. Options written after it are
            // not looked at, so in "DATA.TXT -R" the "-R" belongs to the tail.
            break;
        }
    }
    // For "-R +16 DATA.TXT" the loop stops at index 3, the name; for "-R -- -odd" it is also 3,
    // one past the "--". When options are all there is, this equals argc and the tail is empty.
    request.tail_index = index;
    return request;
}

std::string usage_text() {
    // The first part is made a std::string because two plain character pointers cannot be added.
    return std::string(USAGE_LINES) + USAGE_BODY;
}

namespace {

// A refused first word's message: what is wrong with it, the usage lines, and how to reach a
// file of that name.
std::string refused_word_text(std::string_view what, std::string_view word) {
    std::string text = "quorvel: ";
    text += what;
    text += "\n";
    text += USAGE_LINES;
    // The advice works for words beginning with "+" as well as "-", because read_options stops
    // testing words at "--".
    text += "To edit a file of that name: quorvel -- ";
    text += word;
    text += "\nTry 'quorvel --help' for more information.\n";
    return text;
}

} // namespace

// The whole message for a refused +OFFSET on the command line; the overload taking an OffsetError
// gives start-up its text for the information line.
std::string offset_error_text(std::string_view word) {
    // The upper limit is one below the largest 32-bit position, 2147483647, since offsets count
    // from 0 and positions from 1. An offset within the limit can still lie on a page that cannot
    // be shown: the last page starts at position 2147482001 and has only 1647 addressable cells.
    // open_first_page checks for that separately.
    return refused_word_text("bad offset '" + std::string(word) +
                                 "': decimal, or hex after 0x, from 0 to 2147483646",
                             word);
}

std::string usage_error_text(std::string_view word) {
    // The joined string is a temporary that lives until the call returns, which is long enough for
    // the view parameter. The word goes in twice, quoted in the complaint and bare at the end of
    // the suggested command.
    return refused_word_text("unknown option '" + std::string(word) + "'", word);
}
