// A small model of the editing rules, written apart from the editor, to check it against.
//
// The model holds the file's bytes, the page, the editor's cursor, known_length and its own
// 80 x 25 screen (code and attribute per cell, row r column c at index (r-1)*80 + (c-1)) with
// the text cursor (column 81 is the pending wrap). Keys are the decoded keys the editor sees.
// The go-to (Alt-G), the find both ways (Alt-F, Alt-P), undo and redo (Alt-U, Alt-R) and a value
// written (Alt-W) are modelled as far as they change the file, the known length, the page and
// the cursors; what they say on the information line is not, nor Alt-I, which changes only the
// line.
// A failing write (a full medium, a file that may only be read) and a position beyond 32 bits
// end the model the way the program ends: the report written as a teletype at the text cursor,
// then "Hit any key to return to system". Report cells whose text is the call site are marked,
// because the call site differs between builds.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"

constexpr int MODEL_ROWS = 25;
constexpr int MODEL_COLS = 80;
constexpr int MODEL_CELLS = MODEL_ROWS * MODEL_COLS;
constexpr std::int64_t MODEL_PAGE_BYTES = 2000;
constexpr std::int64_t MODEL_LARGEST_POSITION = std::numeric_limits<std::int32_t>::max();

struct ModelCell {
    std::uint8_t code = 32;
    std::uint8_t attribute = 7;
    bool is_call_site = false; // one of the nine characters XXXX:XXXX of a report
    bool operator==(const ModelCell&) const = default;
};

enum class ModelEnd { RUNNING, ENDED, FAILED };

// A question being answered on the information line.
enum class ModelQuestion { NONE, GO_TO, FIND, FIND_BACKWARDS, WRITE_VALUE };

// Answers to Alt-W that name a type and a number, with the bytes they write worked out by hand
// (empty: the answer writes nothing). Hex answers ("#...") the model reads itself.
struct ModelValueAnswer {
    const char* answer;
    std::string_view bytes;
};
extern const std::array<ModelValueAnswer, 16> MODEL_VALUE_ANSWERS;

// A change of the file as undo takes it back: its first position, the bytes there before and
// after it, the file's length and the known length before it, and the known length after.
struct ModelChange {
    std::int64_t position = 0;
    std::string old_bytes;
    std::string new_bytes;
    std::int64_t length_before = 0;
    std::int64_t known_before = 0;
    std::int64_t known_after = 0;
};

struct EditModel {
    std::string file;
    std::int64_t page = 1;
    int row = 1;
    int col = 1;
    std::int64_t known_length = 0;
    std::array<ModelCell, MODEL_CELLS> cells = {};
    int text_row = 1;
    int text_col = 1;
    // Faults: writes that would make the file longer than capacity fail with "Disk full";
    // with read_only every write fails with "Path/File access error".
    std::int64_t capacity = std::numeric_limits<std::int64_t>::max();
    bool read_only = false;
    // Decimal code entry in progress after Alt-N, with the characters typed so far.
    bool reading_code = false;
    std::string code_text;
    // A go-to or a find being asked, with the answer typed so far, and the bytes the last find
    // looked for.
    ModelQuestion question = ModelQuestion::NONE;
    std::string answer;
    std::string find_pattern;
    std::string find_mask; // per byte of find_pattern: 1 where it must match, 0 for any byte
    // The changes in effect, oldest first, and those taken back, the next to redo last.
    std::vector<ModelChange> done;
    std::vector<ModelChange> undone;
    ModelEnd end = ModelEnd::RUNNING;
    std::string message; // the failure's message when end is FAILED
};

// The model right after the file was opened and the first page shown.
EditModel open_model(const std::string& file_bytes);

// Applies one decoded key as the editing loop would; keys after the end change nothing.
void apply_key(EditModel& model, const KeyString& key);

// Applies keys in order.
void apply_keys(EditModel& model, const std::vector<KeyString>& keys);

// Redraws the current page from the model's file (as a page key would, without moving the
// editor's cursor), for tests that change the file behind the editor's back.
void redraw_model_page(EditModel& model);

// The cell at row r, column c (1-based).
const ModelCell& model_cell(const EditModel& model, int row, int col);

// Where the visible cursor is shown: the text cursor, column 81 shown on column 80.
int shown_cursor_col(const EditModel& model);

// The model's screen as 25 lines of codes (markers as "0"), for failure messages.
std::string model_screen_text(const EditModel& model);
