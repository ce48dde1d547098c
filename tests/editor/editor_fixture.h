// What the editor's tests share: a fresh program state in a temporary working directory, the
// edited file opened as start-up opens it, keys scripted by name, and the screen as text.
//
// Screen pictures show one character per cell: the cell's code when its attribute is 7, "~"
// for a blue marker "0" (attribute 1), "^" for a green one (attribute 2) and "?" for any
// other cell. Key scripts are kakoune-style: plain characters are typed as they stand, and
// names in angle brackets such as <Right>, <PgDn>, <C-PgDn>, <A-c> or <ret> are keys.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "tests/support/memory_host.h"

struct EditState;
#include "tests/support/test_run.h"

// Each test runs in its own temporary directory as the working directory, with the program
// state reset and the text screen set up as start-up sets it up.
class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    TempDir dir;

  private:
    std::filesystem::path previous_directory;
};

// Writes bytes as the file name, opens it as channel 1 and gives the editor's state the
// values start-up gives it (known_length the file's length, page 1, cursor on (1, 1), a
// one-byte key_buffer), without showing a page.
void open_edit_file(const std::string& name, const std::string& bytes);

// Opens the file as above and shows page 1 as start-up does, through restart_page.
void start_on_file(const std::string& name, const std::string& bytes);

// Queues the keys of a script (see the file comment); an unknown name fails the test.
void type_keys(std::string_view script);

// One row of the screen as a picture (80 characters).
std::string picture_row(int row);

// A row picture: the text followed by blanks up to 80 characters.
std::string row_of(std::string_view text);

// The whole screen as a picture: 25 rows of 80 characters, each followed by "\n".
std::string picture();

// The same for the screen as it was last presented to the terminal.
std::string presented_picture();

// Where the visible cursor is shown, as "row,col" ("off" when it is switched off); column
// 81 of a pending wrap shows on column 80.
std::string visible_cursor();

// The information line for the editor's cursor, handed to the console, as a terminal `width`
// columns wide shows it.
std::string shown_information_text(const EditState& state, int width = 80);

// The bytes of a file, repeated letters A to Z without bytes 0 or 255.
std::string letters(std::size_t count);

// Runs body under a file-size limit of limit bytes (SIGXFSZ ignored, so a write past it fails
// as on a full medium); the limit is lifted again afterwards. Programs that body starts
// inherit the limit.
void with_file_size_limit(rlim_t limit, const std::function<void()>& body);

// The same for a body that ends the program: how it ended.
ProgramExit run_with_file_size_limit(rlim_t limit, const std::function<void()>& body);
