// The page view: the whole screen redrawn from the file, 2000 bytes to the 2000 cells.
//
// Cell (r, c) of page p shows file position (p - 1) * 2000 + (r - 1) * 80 + c. Bytes 1 to
// 254 go straight into their cells in attribute 7 without moving any cursor; bytes 0 and 255
// are drawn as a blue or green "0" by draw_marker, which leaves the visible cursor just after
// the marker. The view stops after the cell whose position equals known_length. Nothing is
// cached: every view reads the file afresh, in one read of the page's bytes, and the result
// on the screen, the visible cursor and the transfer buffer is that of reading cell by cell.
#include "editor/page_view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>

#include "console/screen.h"
#include "editor/edit_state.h"
#include "system/channel.h"
#include "system/failure.h"

namespace {

constexpr std::int64_t LARGEST_POSITION = std::numeric_limits<std::int32_t>::max();

// How many cells of the page starting at first are drawn: up to and including the cell of
// known_length when it lies on this page, otherwise all of them.
std::int64_t cells_shown(std::int64_t first, std::int64_t known_length) {
    if (known_length >= first && known_length < first + PAGE_BYTES) {
        return known_length - first + 1;
    }
    return PAGE_BYTES;
}

// Of those cells, how many have positions that the data channel can address.
std::int64_t cells_readable(std::int64_t first, std::int64_t shown) {
    if (first > LARGEST_POSITION) {
        return 0;
    }
    return std::min(shown, LARGEST_POSITION - first + 1);
}

// The bytes of a row searched for markers at once: a row is five of them.
constexpr std::size_t MARKER_BLOCK = 16;

// Whether any of the MARKER_BLOCK bytes from `bytes` on is a marker byte, 0 or 255. Most blocks
// of a page hold none, and their bytes need no look of their own.
bool holds_marker_byte(const char* bytes) {
    using Block = std::uint8_t __attribute__((vector_size(MARKER_BLOCK)));
    Block block;
    std::memcpy(&block, bytes, sizeof block);
    const auto markers = (block == 0) | (block == 0xff);
    std::uint64_t halves[2];
    std::memcpy(halves, &markers, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

bool is_marker_byte(char byte) {
    return byte == '\0' || byte == '\xff';
}

// Draws the first count cells from bytes, in reading order, row by row: the bytes between
// markers go into their cells with one store each run, as a call per cell would cost a page
// view a third of its instructions, and the row is searched for markers sixteen bytes at a time.
[[gnu::hot]] void draw_cells(const std::string& bytes, std::int64_t count) {
    const std::string_view all(bytes.data(), static_cast<std::size_t>(count));
    for (std::size_t start = 0; start < all.size(); start += SCREEN_COLS) {
        const std::string_view line = all.substr(start, SCREEN_COLS);
        const int row = static_cast<int>(start / SCREEN_COLS) + 1;
        std::size_t run = 0;
        for (std::size_t word = 0; word < line.size(); word += MARKER_BLOCK) {
            if (word + MARKER_BLOCK <= line.size() && !holds_marker_byte(line.data() + word)) {
                continue;
            }
            const std::size_t end = std::min(word + MARKER_BLOCK, line.size());
            for (std::size_t index = word; index < end; ++index) {
                if (is_marker_byte(line[index])) {
                    store_cells(row, static_cast<int>(run) + 1, line.substr(run, index - run),
                                GREY);
                    draw_byte(row, static_cast<int>(index) + 1,
                              static_cast<unsigned char>(line[index]));
                    run = index + 1;
                }
            }
        }
        store_cells(row, static_cast<int>(run) + 1, line.substr(run), GREY);
    }
}

} // namespace

bool position_can_be_shown(std::int64_t position, std::int64_t known_length) {
    const std::int64_t first = first_position(place_of(position).page);
    return position <= LARGEST_POSITION &&
           cells_readable(first, cells_shown(first, known_length)) ==
               cells_shown(first, known_length);
}

// Reads the cells' bytes with one read that also covers what a cell-by-cell read would leave
// in the transfer buffer for the last cell (its bytes, the buffer's length long) and the page's
// bytes after the last cell shown and the 32 after the page, which the information line and the
// value panel tell. A cell beyond the 32-bit
// positions ends the program with "Overflow" after the cells before it are drawn.
[[gnu::hot]] void show_page(EditState& state, std::string& transfer) {
    clear_screen();
    const std::int64_t first = first_position(state.page);
    if (transfer.empty()) {
        // A read into an empty buffer transfers nothing, so there is no character to show.
        channel_position(first);
        raise_failure(ERR_ILLEGAL_FUNCTION_CALL);
    }
    std::int64_t shown = cells_shown(first, state.known_length);
    std::int64_t readable = cells_readable(first, shown);
    state.page_bytes.assign(PAGE_WINDOW_BYTES, '\0');
    if (readable > 0) {
        std::size_t length = transfer.size();
        const auto page = static_cast<std::size_t>(cells_readable(first, PAGE_WINDOW_BYTES));
        const std::size_t wanted = static_cast<std::size_t>(readable) + length - 1;
        if (wanted <= page) {
            // The usual view: the page's bytes cover the transfer buffer's, and are read where
            // they are kept, with no buffer of their own to allocate and copy on every key.
            const std::span<char> bytes(state.page_bytes.data(), page);
            read_block_at(EDIT_CHANNEL, channel_position(first), bytes);
            draw_cells(state.page_bytes, readable);
            transfer.assign(state.page_bytes, static_cast<std::size_t>(readable) - 1, length);
        } else {
            std::string bytes(wanted, '\0');
            read_at(EDIT_CHANNEL, channel_position(first), bytes);
            draw_cells(bytes, readable);
            transfer = bytes.substr(static_cast<std::size_t>(readable) - 1, length);
            state.page_bytes.replace(0, page, bytes, 0, page);
        }
    }
    if (readable < shown) {
        channel_position(first + readable);
    }
}

void read_page_bytes(EditState& state) {
    const std::int64_t first = page_position(state.page, 1, 1);
    state.page_bytes.resize(static_cast<std::size_t>(cells_readable(first, PAGE_WINDOW_BYTES)));
    if (!state.page_bytes.empty()) {
        read_at(EDIT_CHANNEL, channel_position(first), state.page_bytes);
    }
    state.page_bytes.resize(PAGE_WINDOW_BYTES, '\0');
}

// Bytes 0 and 255 would look like a blank on the display, so they get coloured markers.
[[gnu::hot]] void draw_byte(int row, int col, int code) {
    if (code == 0) {
        draw_marker(row, col, BLUE);
    } else if (code == 255) {
        draw_marker(row, col, GREEN);
    } else {
        store_cell(row, col, code, GREY);
    }
}

// The marker begins with its own cursor move, so printing the "0" in column 80 of row 25
// leaves a pending wrap and never scrolls.
[[gnu::hot]] void draw_marker(int row, int col, int colour) {
    place_cursor(row, col, 1);
    set_colour(colour, 0);
    print_text("0");
    set_colour(GREY, 0);
}
