// The model of the editing rules: its own small implementation of the key tests, the page
// view, byte entry, block fill, decimal code entry, the go-to, the find both ways, undo and
// redo, a value written, and of where the two cursors end up.
//
// Positions are 1-based: cell (r, c) of page p is position (p - 1) * 2000 + (r - 1) * 80 + c,
// byte position p is file[p - 1]. Bytes past the end of the file read as 0. The model follows
// the rules as the user sees them and shares no code with the editor.
#include "tests/reliability/edit_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace {

constexpr std::uint8_t GREY_ATTRIBUTE = 7;
constexpr std::uint8_t BLUE_ATTRIBUTE = 1;
constexpr std::uint8_t GREEN_ATTRIBUTE = 2;
constexpr const char* CALL_SITE_PLACEHOLDER = "XXXX:XXXX";

ModelCell& cell_ref(EditModel& model, int row, int col) {
    return model.cells[static_cast<std::size_t>((row - 1) * MODEL_COLS + (col - 1))];
}

std::int64_t position_of(const EditModel& model, int row, int col) {
    return (model.page - 1) * MODEL_PAGE_BYTES + (row - 1) * MODEL_COLS + col;
}

std::uint8_t byte_at(const EditModel& model, std::int64_t position) {
    if (position > static_cast<std::int64_t>(model.file.size())) {
        return 0;
    }
    return static_cast<std::uint8_t>(model.file[static_cast<std::size_t>(position - 1)]);
}

void clear_model_screen(EditModel& model) {
    model.cells.fill(ModelCell{});
    model.text_row = 1;
    model.text_col = 1;
}

// The teletype rules of the report: CR to column 1, LF down (all 25 rows scroll at the bottom).
void teletype(EditModel& model, const std::string& text, bool call_site) {
    for (char byte : text) {
        if (byte == '\r') {
            model.text_col = 1;
        } else if (byte == '\n') {
            if (model.text_row == MODEL_ROWS) {
                for (int index = 0; index < MODEL_CELLS - MODEL_COLS; ++index) {
                    model.cells[static_cast<std::size_t>(index)] =
                        model.cells[static_cast<std::size_t>(index + MODEL_COLS)];
                }
                for (int col = 1; col <= MODEL_COLS; ++col) {
                    cell_ref(model, MODEL_ROWS, col) = ModelCell{};
                }
            } else {
                ++model.text_row;
            }
        } else {
            if (model.text_col > MODEL_COLS) {
                teletype(model, "\r\n", false);
            }
            cell_ref(model, model.text_row, model.text_col) =
                ModelCell{static_cast<std::uint8_t>(byte), GREY_ATTRIBUTE, call_site};
            ++model.text_col;
        }
    }
}

// The program ends with a numbered error: the report line, then the key wait's text.
void fail(EditModel& model, const std::string& message) {
    model.end = ModelEnd::FAILED;
    model.message = message;
    teletype(model, "\r\n" + message + " in module QUORVEL  at address ", false);
    teletype(model, CALL_SITE_PLACEHOLDER, true);
    teletype(model, "\r\n\r\nHit any key to return to system", false);
}

// A marker moves the text cursor onto its cell, prints "0" and leaves the cursor after it.
void draw_marker(EditModel& model, int row, int col, std::uint8_t attribute) {
    cell_ref(model, row, col) = ModelCell{'0', attribute, false};
    model.text_row = row;
    model.text_col = col + 1;
}

// Bytes 0 and 255 are markers; every other byte goes into its cell and moves no cursor.
void draw(EditModel& model, int row, int col, std::uint8_t byte) {
    if (byte == 0) {
        draw_marker(model, row, col, BLUE_ATTRIBUTE);
    } else if (byte == 255) {
        draw_marker(model, row, col, GREEN_ATTRIBUTE);
    } else {
        cell_ref(model, row, col) = ModelCell{byte, GREY_ATTRIBUTE, false};
    }
}

// Writes one byte; false when the write failed and the program ended.
bool write_byte(EditModel& model, std::int64_t position, std::uint8_t byte) {
    if (position > MODEL_LARGEST_POSITION) {
        fail(model, "Overflow");
        return false;
    }
    if (model.read_only) {
        fail(model, "Path/File access error");
        return false;
    }
    if (position > model.capacity) {
        fail(model, "Disk full");
        return false;
    }
    if (position > static_cast<std::int64_t>(model.file.size())) {
        model.file.resize(static_cast<std::size_t>(position), '\0');
    }
    model.file[static_cast<std::size_t>(position - 1)] = static_cast<char>(byte);
    return true;
}

// The page view: cleared screen, then every cell up to and including known_length's.
void show_page(EditModel& model) {
    clear_model_screen(model);
    for (int index = 0; index < MODEL_CELLS; ++index) {
        int row = index / MODEL_COLS + 1;
        int col = index % MODEL_COLS + 1;
        std::int64_t position = position_of(model, row, col);
        if (position > MODEL_LARGEST_POSITION) {
            fail(model, "Overflow");
            return;
        }
        draw(model, row, col, byte_at(model, position));
        if (position == model.known_length) {
            return;
        }
    }
}

// Both cursors to (1, 1), then the page view.
void restart_page(EditModel& model) {
    model.row = 1;
    model.col = 1;
    model.text_row = 1;
    model.text_col = 1;
    show_page(model);
}

// Notes a change about to be written, for undo; a new change can no longer be redone.
void note_change(EditModel& model, std::int64_t position, const std::string& new_bytes,
                 std::int64_t known_after) {
    ModelChange change;
    change.position = position;
    change.new_bytes = new_bytes;
    for (std::size_t index = 0; index < new_bytes.size(); ++index) {
        change.old_bytes +=
            static_cast<char>(byte_at(model, position + static_cast<std::int64_t>(index)));
    }
    change.length_before = static_cast<std::int64_t>(model.file.size());
    change.known_before = model.known_length;
    change.known_after = known_after;
    model.done.push_back(change);
    model.undone.clear();
}

// Byte entry: write, echo, move on; off the last cell into the next page.
void enter_byte(EditModel& model, std::uint8_t byte) {
    const std::int64_t position = position_of(model, model.row, model.col);
    if (position <= MODEL_LARGEST_POSITION) {
        note_change(model, position, std::string(1, static_cast<char>(byte)), model.known_length);
    }
    if (!write_byte(model, position, byte)) {
        return;
    }
    draw(model, model.row, model.col, byte);
    if (++model.col > MODEL_COLS) {
        model.col = 1;
        if (++model.row > MODEL_ROWS) {
            model.row = 1;
            ++model.page;
            show_page(model);
        }
    }
}

// Block fill: every cell written and marked in reading order, then the new known_length.
void fill_page(EditModel& model, std::uint8_t byte) {
    std::uint8_t attribute = byte == 0 ? BLUE_ATTRIBUTE : GREEN_ATTRIBUTE;
    const std::int64_t first = position_of(model, 1, 1);
    if (first + MODEL_PAGE_BYTES - 1 <= MODEL_LARGEST_POSITION) {
        note_change(model, first, std::string(MODEL_PAGE_BYTES, static_cast<char>(byte)),
                    model.page * MODEL_PAGE_BYTES);
    }
    for (int index = 0; index < MODEL_CELLS; ++index) {
        int row = index / MODEL_COLS + 1;
        int col = index % MODEL_COLS + 1;
        if (!write_byte(model, position_of(model, row, col), byte)) {
            return;
        }
        draw_marker(model, row, col, attribute);
    }
    model.known_length = model.page * MODEL_PAGE_BYTES;
}

// The value of the last three characters typed after Alt-N: sign, digits and one point, with
// blanks ignored; reading stops at any other character.
double code_value(const std::string& text) {
    std::string last = text.size() > 3 ? text.substr(text.size() - 3) : text;
    double value = 0;
    double scale = 0;
    bool negative = false;
    bool started = false;
    for (char c : last) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        if (!started && (c == '+' || c == '-')) {
            negative = c == '-';
            started = true;
        } else if (c >= '0' && c <= '9') {
            started = true;
            value = scale > 0 ? value + (c - '0') / (scale *= 10) : value * 10 + (c - '0');
        } else if (c == '.' && scale == 0) {
            started = true;
            scale = 1;
        } else {
            break;
        }
    }
    return negative ? -value : value;
}

// Enter after Alt-N: the value rounded half to even, checked, then entered as a byte.
void finish_code(EditModel& model) {
    model.reading_code = false;
    double rounded = std::nearbyint(code_value(model.code_text));
    if (rounded < -32768 || rounded > 32767) {
        fail(model, "Overflow");
    } else if (rounded < 0 || rounded > 255) {
        fail(model, "Illegal function call");
    } else {
        enter_byte(model, static_cast<std::uint8_t>(rounded));
    }
}

// The character that the decimal code entry's one-key wait gives for a key, -1 for none.
int code_character(const KeyString& key) {
    if (key.kind == KeyKind::CHARACTER) {
        return key.code;
    }
    return key.kind == KeyKind::SCAN || key.kind == KeyKind::BREAK ? 0 : -1;
}

// The page of a file position drawn as a page key draws it, then both cursors on its cell. A
// page with a cell the 32-bit positions cannot reach is refused and nothing moves.
void go_to_position(EditModel& model, std::int64_t position) {
    const std::int64_t first = position - (position - 1) % MODEL_PAGE_BYTES;
    const bool stops_on_page =
        model.known_length >= first && model.known_length < first + MODEL_PAGE_BYTES;
    const std::int64_t last_drawn = stops_on_page ? model.known_length : first + 1999;
    if (last_drawn > MODEL_LARGEST_POSITION) {
        return;
    }
    model.page = (position - 1) / MODEL_PAGE_BYTES + 1;
    restart_page(model);
    model.row = static_cast<int>((position - first) / MODEL_COLS) + 1;
    model.col = static_cast<int>((position - first) % MODEL_COLS) + 1;
    model.text_row = model.row;
    model.text_col = model.col;
}

// The value of decimal digits or of hex digits after 0x; nothing for any other text.
std::optional<std::int64_t> offset_number(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.size() > 10) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : digits) {
        const char lower = static_cast<char>(c | 0x20);
        if (c >= '0' && c <= '9') {
            value = value * (hex ? 16 : 10) + (c - '0');
        } else if (hex && lower >= 'a' && lower <= 'f') {
            value = value * 16 + (lower - 'a' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

// Enter after Alt-G: an offset from 0, "+N" or "-N" from the cursor's offset; a word that is
// no offset, one before the start and one past the largest move nothing.
void finish_go_to(EditModel& model) {
    std::string word = model.answer;
    word.erase(0, word.find_first_not_of(' '));
    word.erase(word.find_last_not_of(' ') + 1);
    int sign = 0;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        sign = word[0] == '+' ? 1 : -1;
        word.erase(0, 1);
    }
    const std::optional<std::int64_t> number = offset_number(word);
    if (!number) {
        return;
    }
    const std::int64_t offset =
        sign == 0 ? *number : position_of(model, model.row, model.col) - 1 + sign * *number;
    if (offset >= 0 && offset < MODEL_LARGEST_POSITION) {
        go_to_position(model, offset + 1);
    }
}

// A find pattern: its bytes and per byte 1 where it must match, 0 where any byte does.
struct ModelPattern {
    std::string bytes;
    std::string mask;
};

// The bytes a find answer names: "#" and pairs of hex digits or "??" for any byte, blanks only
// between whole bytes, for bytes; any other answer its characters. Nothing when the hex is not
// whole or holds only "??".
std::optional<ModelPattern> find_bytes_of(const std::string& answer) {
    if (answer.empty() || answer[0] != '#') {
        return ModelPattern{answer, std::string(answer.size(), 1)};
    }
    ModelPattern pattern;
    std::string pair;
    for (char c : answer.substr(1)) {
        if (c == ' ' && pair.empty()) {
            continue;
        }
        pair += c;
        if (pair.size() < 2) {
            continue;
        }
        if (pair == "??") {
            pattern.bytes += '\0';
            pattern.mask += '\0';
        } else {
            const std::optional<std::int64_t> value = offset_number("0x" + pair);
            if (!value || pair[0] == '?') {
                return std::nullopt;
            }
            pattern.bytes += static_cast<char>(*value);
            pattern.mask += '\1';
        }
        pair.clear();
    }
    if (!pair.empty() || pattern.mask.find('\1') == std::string::npos) {
        return std::nullopt;
    }
    return pattern;
}

// Whether the find pattern matches the file's bytes from a position on, all inside the file.
bool matches_at(const EditModel& model, std::int64_t position) {
    const auto length = static_cast<std::int64_t>(model.find_pattern.size());
    if (position < 1 || position + length - 1 > static_cast<std::int64_t>(model.file.size())) {
        return false;
    }
    for (std::int64_t index = 0; index < length; ++index) {
        const auto at = static_cast<std::size_t>(index);
        if (model.find_mask[at] != 0 &&
            model.file[static_cast<std::size_t>(position - 1 + index)] != model.find_pattern[at]) {
            return false;
        }
    }
    return true;
}

// Enter after Alt-F or Alt-P: forwards the first match that starts after the cursor's byte,
// else the first from the start; backwards the last one before it, else the last from the end.
// An empty answer looks for the bytes of the last find again.
void finish_find(EditModel& model, bool backwards) {
    const std::optional<ModelPattern> pattern = find_bytes_of(model.answer);
    if (!pattern) {
        return;
    }
    if (!pattern->bytes.empty()) {
        model.find_pattern = pattern->bytes;
        model.find_mask = pattern->mask;
    }
    if (model.find_pattern.empty()) {
        return;
    }
    const std::int64_t cursor = position_of(model, model.row, model.col);
    const auto length = static_cast<std::int64_t>(model.file.size());
    std::vector<std::int64_t> order;
    if (!backwards) {
        for (std::int64_t position = cursor + 1; position <= length; ++position) {
            order.push_back(position);
        }
        for (std::int64_t position = 1; position <= std::min(cursor, length); ++position) {
            order.push_back(position);
        }
    } else {
        for (std::int64_t position = std::min(cursor - 1, length); position >= 1; --position) {
            order.push_back(position);
        }
        for (std::int64_t position = length; position >= cursor; --position) {
            order.push_back(position);
        }
    }
    for (std::int64_t position : order) {
        if (matches_at(model, position)) {
            go_to_position(model, position);
            return;
        }
    }
}

// Writes bytes from a position on, one at a time; false when a write failed.
bool write_bytes(EditModel& model, std::int64_t position, const std::string& bytes,
                 std::int64_t up_to) {
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        const std::int64_t at = position + static_cast<std::int64_t>(index);
        if (at <= up_to && !write_byte(model, at, static_cast<std::uint8_t>(bytes[index]))) {
            return false;
        }
    }
    return true;
}

// Alt-U: the last change's old bytes back; a change that lengthened the file is cut off again
// while the file still has the length it left. Then its page, both cursors on its first byte.
void undo(EditModel& model) {
    if (model.done.empty()) {
        return;
    }
    const ModelChange change = model.done.back();
    model.done.pop_back();
    model.undone.push_back(change);
    const auto length = static_cast<std::int64_t>(model.file.size());
    const std::int64_t left =
        std::max(change.length_before,
                 change.position + static_cast<std::int64_t>(change.old_bytes.size()) - 1);
    const bool cut = left > change.length_before && length == left;
    if (!write_bytes(model, change.position, change.old_bytes,
                     cut ? change.length_before : length)) {
        return;
    }
    if (cut) {
        model.file.resize(static_cast<std::size_t>(change.length_before));
    }
    model.known_length = change.known_before;
    go_to_position(model, change.position);
}

// Alt-R: the change last taken back written again, with its known length, and its page.
void redo(EditModel& model) {
    if (model.undone.empty()) {
        return;
    }
    const ModelChange change = model.undone.back();
    model.undone.pop_back();
    model.done.push_back(change);
    if (!write_bytes(model, change.position, change.new_bytes, MODEL_LARGEST_POSITION)) {
        return;
    }
    model.known_length = change.known_after;
    go_to_position(model, change.position);
}

// The bytes of a hex answer: "#" and pairs of hex digits, blanks between pairs; nothing when the
// hex is not whole.
std::optional<std::string> hex_bytes_of(const std::string& answer) {
    std::string bytes;
    std::string pair;
    for (char c : answer.substr(1)) {
        if (c == ' ' && pair.empty()) {
            continue;
        }
        pair += c;
        if (pair.size() == 2) {
            const std::optional<std::int64_t> value = offset_number("0x" + pair);
            if (!value) {
                return std::nullopt;
            }
            bytes += static_cast<char>(*value);
            pair.clear();
        }
    }
    if (!pair.empty() || bytes.empty()) {
        return std::nullopt;
    }
    return bytes;
}

// The bytes an Alt-W answer writes; nothing for one that names none.
std::optional<std::string> value_bytes_of(const std::string& answer) {
    if (!answer.empty() && answer[0] == '#') {
        return hex_bytes_of(answer);
    }
    for (const ModelValueAnswer& known : MODEL_VALUE_ANSWERS) {
        if (answer == known.answer && !known.bytes.empty()) {
            return std::string(known.bytes);
        }
    }
    return std::nullopt;
}

// Enter after Alt-W: the bytes written from the cursor on as typed bytes are, but all before
// any echo, then the cursor past them, into the next page where they run over. Nothing where the
// page of the cursor after them could not be drawn.
void finish_write(EditModel& model) {
    const std::optional<std::string> bytes = value_bytes_of(model.answer);
    if (!bytes) {
        return;
    }
    const std::int64_t position = position_of(model, model.row, model.col);
    const std::int64_t after = position + static_cast<std::int64_t>(bytes->size());
    const std::int64_t first = after - (after - 1) % MODEL_PAGE_BYTES;
    const bool stops_on_page =
        model.known_length >= first && model.known_length < first + MODEL_PAGE_BYTES;
    if ((stops_on_page ? model.known_length : first + 1999) > MODEL_LARGEST_POSITION) {
        return;
    }
    note_change(model, position, *bytes, model.known_length);
    if (!write_bytes(model, position, *bytes, MODEL_LARGEST_POSITION)) {
        return;
    }
    bool next_page = false;
    for (char byte : *bytes) {
        if (!next_page) {
            draw(model, model.row, model.col, static_cast<std::uint8_t>(byte));
        }
        if (++model.col > MODEL_COLS) {
            model.col = 1;
            if (++model.row > MODEL_ROWS) {
                model.row = 1;
                ++model.page;
                next_page = true;
            }
        }
    }
    if (next_page) {
        show_page(model);
    }
}

// A key while a question is asked: characters go into the answer (Backspace takes one back),
// Enter answers, Esc cancels, and keys without a character do nothing.
void answer_key(EditModel& model, const KeyString& key) {
    if (key.kind != KeyKind::CHARACTER) {
        return;
    }
    if (key.code == '\r') {
        const ModelQuestion question = model.question;
        model.question = ModelQuestion::NONE;
        if (question == ModelQuestion::GO_TO) {
            finish_go_to(model);
        } else if (question == ModelQuestion::WRITE_VALUE) {
            finish_write(model);
        } else {
            finish_find(model, question == ModelQuestion::FIND_BACKWARDS);
        }
    } else if (key.code == 27) {
        model.question = ModelQuestion::NONE;
    } else if (key.code == 8) {
        if (!model.answer.empty()) {
            model.answer.pop_back();
        }
    } else if (model.answer.size() < 200) {
        model.answer += static_cast<char>(key.code);
    }
}

// The key tests for a recognised key without a character; keys without a test do nothing.
void apply_scan(EditModel& model, std::uint8_t scan) {
    switch (scan) {
    case SCAN_END:
        clear_model_screen(model);
        model.end = ModelEnd::ENDED;
        return;
    case SCAN_PGUP:
        if (model.page > 1) {
            --model.page;
            restart_page(model);
        }
        return;
    case SCAN_PGDN:
        if (model.known_length > MODEL_PAGE_BYTES * model.page) {
            ++model.page;
            restart_page(model);
        }
        return;
    case SCAN_CTRL_PGDN:
        ++model.page;
        restart_page(model);
        return;
    case SCAN_ALT_C:
        fill_page(model, 0);
        return;
    case SCAN_ALT_B:
        fill_page(model, 255);
        return;
    case SCAN_ALT_N:
        model.reading_code = true;
        model.code_text.clear();
        return;
    case SCAN_ALT_G:
    case SCAN_ALT_F:
    case SCAN_ALT_P:
        model.question = scan == SCAN_ALT_G   ? ModelQuestion::GO_TO
                         : scan == SCAN_ALT_F ? ModelQuestion::FIND
                                              : ModelQuestion::FIND_BACKWARDS;
        model.answer.clear();
        return;
    case SCAN_ALT_W:
        model.question = ModelQuestion::WRITE_VALUE;
        model.answer.clear();
        return;
    case SCAN_ALT_I: // the information line only
        return;
    case SCAN_ALT_U:
        undo(model);
        return;
    case SCAN_ALT_R:
        redo(model);
        return;
    default:
        break;
    }
    int row = model.row;
    int col = model.col;
    row -= scan == SCAN_UP && row > 1;
    row += scan == SCAN_DOWN && row < MODEL_ROWS;
    col -= scan == SCAN_LEFT && col > 1;
    col += scan == SCAN_RIGHT && col < MODEL_COLS;
    if (row != model.row || col != model.col) {
        model.row = row;
        model.col = col;
        model.text_row = row;
        model.text_col = col;
    }
}

} // namespace

const std::array<ModelValueAnswer, 16> MODEL_VALUE_ANSWERS = {{
    {"u8 65", "A"},
    {"i8 -1", "\xff"},
    {"u8 256", ""},
    {"u16 0x1234", "\x34\x12"},
    {"u16be 0x1234", "\x12\x34"},
    {"i16be -2", "\xff\xfe"},
    {"u32 0x401000", std::string_view("\x00\x10\x40\x00", 4)},
    {"i32 -1", "\xff\xff\xff\xff"},
    {"u32be 4294967296", ""},
    {"u64 1", std::string_view("\x01\x00\x00\x00\x00\x00\x00\x00", 8)},
    {"i64be -256", std::string_view("\xff\xff\xff\xff\xff\xff\xff\x00", 8)},
    {"f32 1.5", std::string_view("\x00\x00\xc0\x3f", 4)},
    {"f64be -2", std::string_view("\xc0\x00\x00\x00\x00\x00\x00\x00", 8)},
    {"f32 1e39", ""},
    {"u24 5", ""},
    {"", ""},
}};

EditModel open_model(const std::string& file_bytes) {
    EditModel model;
    model.file = file_bytes;
    model.known_length = std::min<std::int64_t>(static_cast<std::int64_t>(file_bytes.size()),
                                                MODEL_LARGEST_POSITION);
    restart_page(model);
    return model;
}

void apply_key(EditModel& model, const KeyString& key) {
    if (model.end != ModelEnd::RUNNING) {
        return;
    }
    if (model.question != ModelQuestion::NONE) {
        answer_key(model, key);
    } else if (model.reading_code) {
        int c = code_character(key);
        if (c == '\r') {
            finish_code(model);
        } else if (c >= 0) {
            model.code_text += static_cast<char>(c);
        }
    } else if (key.kind == KeyKind::CHARACTER) {
        enter_byte(model, key.code);
    } else if (key.kind == KeyKind::SCAN) {
        apply_scan(model, key.code);
    }
}

void apply_keys(EditModel& model, const std::vector<KeyString>& keys) {
    for (const KeyString& key : keys) {
        apply_key(model, key);
    }
}

void redraw_model_page(EditModel& model) {
    show_page(model);
}

const ModelCell& model_cell(const EditModel& model, int row, int col) {
    return model.cells[static_cast<std::size_t>((row - 1) * MODEL_COLS + (col - 1))];
}

int shown_cursor_col(const EditModel& model) {
    return std::min(model.text_col, MODEL_COLS);
}

std::string model_screen_text(const EditModel& model) {
    std::string text;
    for (int row = 1; row <= MODEL_ROWS; ++row) {
        for (int col = 1; col <= MODEL_COLS; ++col) {
            std::uint8_t code = model_cell(model, row, col).code;
            text += code >= 32 && code < 127 ? static_cast<char>(code) : '.';
        }
        text += '\n';
    }
    return text;
}
