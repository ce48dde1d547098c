// A model of an ANSI terminal for the frame writer's tests: what it shows after the bytes of
// some frames.
//
// It reads the control sequences of the ANSI family (ECMA-48 cursor moves, erasing, inserting
// and deleting, the scroll region, SGR, insert mode, the automatic margin) as the entries of the
// tests send them, with the entry's own margin behaviour: am, xenl (a deferred wrap) and bce
// (erasing in the background set). Rows and columns are from 0. It counts what a terminal with
// scrollback would keep there: lines scrolled off any region, and screens erased from the
// top left corner (as tmux does), while not on the alternate screen. Like GNU screen with its
// default "altscreen off" it also ignores the alternate screen, and keeps the lines deleted at
// the top of the scroll region.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr int DEFAULT_COLOUR = -1;

// What a cell looks like: its colours (DEFAULT_COLOUR: the terminal's own) and modes.
struct CellLook {
    int foreground = DEFAULT_COLOUR;
    int background = DEFAULT_COLOUR;
    bool bold = false;
    bool dim = false;
    bool blink = false;
    bool underline = false;
    bool reverse = false;
    bool operator==(const CellLook&) const = default;
};

struct ModelCell {
    char32_t glyph = U' ';
    CellLook look;
};

struct TerminalModel {
    int rows = 25;
    int cols = 80;
    bool auto_margins = true;
    bool wrap_deferred = true;
    bool back_colour_erase = false;
    std::vector<ModelCell> cells;
    int row = 0;
    int col = 0;
    bool wrap_pending = false;
    bool insert_mode = false;
    bool cursor_visible = true;
    bool alternate_screen = false;
    bool like_gnu_screen = false; // no alternate screen; lines deleted at the region's top kept
    int top = 0;                  // the scroll region
    int bottom = 0;
    int saved_row = 0;
    int saved_col = 0;
    CellLook look;            // the style set
    int scrollback_lines = 0; // lines kept in the scrollback while on the normal screen
    // The parser's state between feeds.
    std::string pending;
    char32_t point = 0;
    int continuation = 0;
};

// A terminal of rows x cols with the margins of am, xenl and bce, showing blanks.
TerminalModel make_model(int rows, int cols, bool auto_margins, bool wrap_deferred,
                         bool back_colour_erase);

// Feeds bytes written to the terminal.
void feed(TerminalModel& model, std::string_view bytes);

const ModelCell& model_cell(const TerminalModel& model, int row, int col);
