// The value panel's place and layout.
//
// A dump row is the offset of its first byte in eight hex digits, then each byte as two hex
// digits after a blank, "--" for a byte past the file's end. Right of the page the panel is
// four dump rows (32 or 64 bytes), a blank row, the values of one byte under their names, then
// the values of each byte order under the order's name, the shorter ones under their own names
// side by side; under the page it is two dump rows of 16 with the values of one
// byte beside them, then six rows of the values of each order side by side, little-endian on
// the left. The rows shown are those around the cursor's, within the 64 bytes handed over.
#include "console/value_panel.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "console/screen.h"
#include "console/value_text.h"
#include "console/view_window.h"

namespace {

constexpr std::string_view HEX_DIGITS = "0123456789ABCDEF";
constexpr int OFFSET_DIGITS = 8;
constexpr int DUMP_ROWS_RIGHT = 4;
constexpr int DUMP_ROWS_UNDER = 2;
constexpr int UNDER_BYTE_COL = 58; // under the page: the one byte's values beside the dump
constexpr int UNDER_SECOND_COL = 17;
constexpr int UNDER_HALF = 40;

// The values of one byte, then those of each byte order, u16 first (VALUE_TYPES from u16 on).
enum PanelValue { PANEL_U8, PANEL_I8, PANEL_BINARY, PANEL_LITTLE, PANEL_BIG = PANEL_LITTLE + 8 };
constexpr int PANEL_ORDER_VALUES = 8;
constexpr int PANEL_VALUES = PANEL_BIG + PANEL_ORDER_VALUES;
constexpr int ORDERED_TYPES_FIRST = 2;
constexpr int LONGEST_VALUE = 8;

using PanelTexts = std::array<std::string, PANEL_VALUES>;

// The values that start at the cursor, as far as the file holds their bytes.
PanelTexts panel_texts(const ValuePanel& panel) {
    const int count = std::clamp(panel.on_disk - panel.cursor, 0, LONGEST_VALUE);
    const std::string_view bytes(reinterpret_cast<const char*>(panel.bytes.data()) + panel.cursor,
                                 static_cast<std::size_t>(count));
    PanelTexts texts;
    texts[PANEL_U8] = value_text(VALUE_TYPES[0], ByteOrder::LITTLE, bytes);
    texts[PANEL_I8] = value_text(VALUE_TYPES[1], ByteOrder::LITTLE, bytes);
    texts[PANEL_BINARY] = bytes.empty() ? std::string(PAST_END_TEXT)
                                        : binary_text(static_cast<std::uint8_t>(bytes[0]));
    for (int value = 0; value < PANEL_ORDER_VALUES; ++value) {
        const ValueType& type = VALUE_TYPES[ORDERED_TYPES_FIRST + value];
        texts[PANEL_LITTLE + value] = value_text(type, ByteOrder::LITTLE, bytes);
        texts[PANEL_BIG + value] = value_text(type, ByteOrder::BIG, bytes);
    }
    return texts;
}

std::string_view type_name(int value) {
    return VALUE_TYPES[ORDERED_TYPES_FIRST + value].name;
}

// Whether the value of an order at `value` (from u16 on) is a signed one, which follows its
// unsigned one.
bool is_signed(int value) {
    return VALUE_TYPES[ORDERED_TYPES_FIRST + value].kind == ValueKind::SIGNED;
}

// A signed value as the panel shows it: its number where it differs from the unsigned one's,
// else "= " and the unsigned one's label, which stays as it is from key to key while the two
// agree (on text they always do), so that a move sends only the numbers that say something.
// The "= " text is made in `room`, a short string that needs no memory of its own.
std::string_view signed_text(const PanelTexts& texts, int unsigned_index, std::string_view label,
                             std::string& room) {
    const std::string& text = texts[static_cast<std::size_t>(unsigned_index + 1)];
    if (text != texts[static_cast<std::size_t>(unsigned_index)] || text == PAST_END_TEXT) {
        return text;
    }
    room.assign("= ").append(label);
    return room;
}

// Writes text into a row from col on, as far as the row goes.
void put_at(PanelPicture& picture, int row, int col, std::string_view text) {
    if (row >= picture.rows || col >= picture.cols) {
        return;
    }
    const auto room = static_cast<std::size_t>(picture.cols - col);
    std::copy_n(text.data(), std::min(text.size(), room),
                picture.cells.begin() + static_cast<std::ptrdiff_t>(row * picture.cols + col));
}

// A value under its label: the label, a blank, the text.
void put_value(PanelPicture& picture, int row, int col, std::string_view label,
               std::string_view text) {
    put_at(picture, row, col, label);
    put_at(picture, row, col + static_cast<int>(label.size()) + 1, text);
}

// A dump row of `count` bytes from index `first` of the panel's bytes; the cursor's byte is
// marked.
void put_dump_row(PanelPicture& picture, int row, const ValuePanel& panel, int first, int count) {
    char text[OFFSET_DIGITS + 3 * 16];
    auto offset = static_cast<std::uint64_t>(panel.first_offset + first);
    for (int digit = 0; digit < OFFSET_DIGITS; ++digit) {
        text[digit] = HEX_DIGITS[offset >> (4 * (OFFSET_DIGITS - 1 - digit)) & 0xf];
    }
    int at = OFFSET_DIGITS;
    for (int index = first; index < first + count; ++index) {
        text[at++] = ' ';
        if (index == panel.cursor) {
            picture.mark_row = row;
            picture.mark_col = at;
        }
        const std::uint8_t byte = panel.bytes[static_cast<std::size_t>(index)];
        text[at++] = index < panel.on_disk ? HEX_DIGITS[byte >> 4] : '-';
        text[at++] = index < panel.on_disk ? HEX_DIGITS[byte & 0xf] : '-';
    }
    put_at(picture, row, 0, std::string_view(text, static_cast<std::size_t>(at)));
}

// A mark on a row or in columns the picture does not show is no mark.
void drop_hidden_mark(PanelPicture& picture) {
    if (picture.mark_row >= picture.rows || picture.mark_col + 2 > picture.cols) {
        picture.mark_row = -1;
        picture.mark_col = -1;
    }
}

// The index of the first byte of the dump row that holds the cursor, for rows of `per` bytes.
int cursor_row_start(const ValuePanel& panel, int per) {
    const std::int64_t offset = panel.first_offset + panel.cursor;
    return panel.cursor - static_cast<int>(offset % per);
}

// Right of the page the values of one byte, and each order's shorter values, stand under their
// names, side by side a blank after the widest text of the one before ("= u16" or "past end" for
// a signed one), so that a cursor key, which changes them all, writes on through the blanks
// between them rather than moving to each; the 64-bit values and f64 follow their names.
struct StackedValue {
    int value; // PANEL_U8, PANEL_I8, PANEL_BINARY, or the index of a type from u16 on
    int row;   // of the name, the text under it
    int col;
};
constexpr StackedValue BYTE_VALUES[] = {{PANEL_U8, 0, 0}, {PANEL_I8, 0, 4}, {PANEL_BINARY, 0, 9}};
constexpr int STACKED_ROWS = 4;
// Each order's values: those under their names, then those after theirs, one a row. In 36
// columns and more u16, i16, u32 and i32 side by side, then u64 and f32; in fewer u16, i16 and
// u32, then i32 and f32.
struct OrderLayout {
    std::span<const StackedValue> stacked;
    std::span<const int> after_names;
};
constexpr StackedValue WIDE_STACKED[] = {{0, 0, 0},  {1, 0, 6}, {2, 0, 13},
                                         {3, 0, 24}, {4, 2, 0}, {6, 2, 21}};
constexpr int WIDE_AFTER_NAMES[] = {5, 7};
constexpr StackedValue NARROW_STACKED[] = {{0, 0, 0}, {1, 0, 6}, {2, 0, 13}, {3, 2, 0}, {6, 2, 12}};
constexpr int NARROW_AFTER_NAMES[] = {4, 5, 7};
constexpr int WIDE_ORDER_COLS = 36;

// A value's text under its name.
void put_stacked(PanelPicture& picture, int row, int col, std::string_view name,
                 std::string_view text) {
    put_at(picture, row, col, name);
    put_at(picture, row + 1, col, text);
}

// Right of the page: the dump, a blank row, the values of one byte under their names, then under
// each order's name its values (OrderLayout).
void lay_out_right(PanelPicture& picture, const ValuePanel& panel, const PanelTexts& texts) {
    const int per = picture.cols >= PANEL_WIDE_COLS ? 16 : 8;
    const int first = std::max(cursor_row_start(panel, per) - per, 0);
    for (int row = 0; row < DUMP_ROWS_RIGHT && first + (row + 1) * per <= PANEL_BYTES; ++row) {
        put_dump_row(picture, row, panel, first + row * per, per);
    }
    int row = DUMP_ROWS_RIGHT + 1;
    std::string room;
    for (const StackedValue& value : BYTE_VALUES) {
        const std::string_view text = value.value == PANEL_I8
                                          ? signed_text(texts, PANEL_U8, "u8", room)
                                          : texts[static_cast<std::size_t>(value.value)];
        put_stacked(picture, row + value.row, value.col,
                    value.value == PANEL_BINARY ? "bin" : VALUE_TYPES[value.value].name, text);
    }
    row += 2;
    for (const int order : {PANEL_LITTLE, PANEL_BIG}) {
        put_at(picture, row++, 0, order == PANEL_LITTLE ? "little-endian" : "big-endian");
        const auto text_of = [&](int value) -> std::string_view {
            const std::string& own = texts[static_cast<std::size_t>(order + value)];
            // The 16-bit values past the end: the unsigned one's text says it for both.
            if (value == 1 && own == PAST_END_TEXT) {
                return {};
            }
            return is_signed(value)
                       ? signed_text(texts, order + value - 1, type_name(value - 1), room)
                       : std::string_view(own);
        };
        const OrderLayout layout = picture.cols >= WIDE_ORDER_COLS
                                       ? OrderLayout{WIDE_STACKED, WIDE_AFTER_NAMES}
                                       : OrderLayout{NARROW_STACKED, NARROW_AFTER_NAMES};
        for (const StackedValue& value : layout.stacked) {
            put_stacked(picture, row + value.row, value.col, type_name(value.value),
                        text_of(value.value));
        }
        row += STACKED_ROWS;
        for (const int value : layout.after_names) {
            put_value(picture, row++, 0, type_name(value), text_of(value));
        }
    }
}

// Under the page: two dump rows of 16 with the values of one byte beside them, then each order's
// values in a half of the width, little-endian on the left.
void lay_out_under(PanelPicture& picture, const ValuePanel& panel, const PanelTexts& texts) {
    const int start = cursor_row_start(panel, 16);
    const bool row_before = start >= 16 && (panel.first_offset + panel.cursor) % 16 < 8;
    const int first = row_before ? start - 16 : start;
    for (int row = 0; row < DUMP_ROWS_UNDER; ++row) {
        put_dump_row(picture, row, panel, first + 16 * row, 16);
    }
    put_value(picture, 0, UNDER_BYTE_COL, "u8 ", texts[PANEL_U8]);
    std::string room;
    put_value(picture, 0, UNDER_BYTE_COL + 9, "i8 ", signed_text(texts, PANEL_U8, "u8", room));
    put_value(picture, 1, UNDER_BYTE_COL, "bin", texts[PANEL_BINARY]);
    for (const int order : {PANEL_LITTLE, PANEL_BIG}) {
        const int half = order == PANEL_LITTLE ? 0 : UNDER_HALF;
        const char* suffix = order == PANEL_LITTLE ? "le" : "be";
        int row = DUMP_ROWS_UNDER;
        const auto label_of = [&](int value) { return std::string(type_name(value)) + suffix; };
        for (int value = 0; value < PANEL_ORDER_VALUES; ++value) {
            const bool beside = value < 4 && value % 2 == 1;
            const std::string_view text =
                is_signed(value) ? signed_text(texts, order + value - 1, label_of(value - 1), room)
                                 : std::string_view(texts[static_cast<std::size_t>(order + value)]);
            put_value(picture, beside ? row - 1 : row, half + (beside ? UNDER_SECOND_COL : 0),
                      label_of(value), text);
            row += beside ? 0 : 1;
        }
    }
}

} // namespace

[[gnu::hot]] PanelPlace panel_place(int rows, int cols, const TerminalLayout& layout) {
    const int free_cols = cols - SCREEN_COLS;
    if (free_cols >= PANEL_RIGHT_COLS) {
        const int beside = rows >= SCREEN_ROWS ? SCREEN_ROWS : layout.window_rows;
        return {PanelSide::RIGHT, 0, SCREEN_COLS, beside, std::min(free_cols, PANEL_WIDE_COLS)};
    }
    if (rows - INFORMATION_LINE_ROWS >= PANEL_UNDER_ROWS && cols >= PANEL_UNDER_COLS) {
        return {PanelSide::UNDER, INFORMATION_LINE_ROWS, 0, PANEL_UNDER_ROWS, PANEL_UNDER_COLS};
    }
    return {};
}

PanelPicture panel_picture(const ValuePanel& panel, const PanelPlace& place) {
    PanelPicture picture;
    if (place.side == PanelSide::NONE || place.rows <= 0) {
        return picture;
    }
    picture.rows = place.rows;
    picture.cols = place.cols;
    picture.cells.assign(static_cast<std::size_t>(place.rows * place.cols), ' ');
    const PanelTexts texts = panel_texts(panel);
    if (place.side == PanelSide::RIGHT) {
        lay_out_right(picture, panel, texts);
    } else {
        lay_out_under(picture, panel, texts);
    }
    drop_hidden_mark(picture);
    return picture;
}

std::string_view PanelPicture::row(int index) const {
    return std::string_view(cells).substr(static_cast<std::size_t>(index * cols),
                                          static_cast<std::size_t>(cols));
}
