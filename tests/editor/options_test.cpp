// The command line's options: which words before the name are options, where the command
// tail begins, and what -R and +OFFSET hand to the editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/usage.h"

namespace {

// One row is a command line and the request expected from it. Fields that do not apply to the
// row's action hold fillers (0, false or -1) and are not compared.
struct OptionCase {
    std::vector<std::string> words; // after the program's name
    StartAction action;
    int tail_index;     // for EDIT
    int bad_word_index; // for the errors
    bool read_only;
    // -1 means that no +OFFSET was given, since 0 is itself a valid offset.
    std::int64_t start_offset;
};

// The pointers are taken only once the vector is complete, because growing it could move the
// strings. No null pointer ends argv here, so the count alone bounds it.
StartRequest read_words(const std::vector<std::string>& words) {
    std::vector<std::string> arguments = {"quorvel"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    return read_options(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, WordsBeforeTheNameAndWhereTheTailBegins) {
    using enum StartAction;
    // Indexes count the program's name as word 0, so in "-R +7 ELF" the tail starts at 3. With no
    // tail the index equals the argument count: 1 for no words, 2 for "-R" alone. A "--" is
    // skipped, so "-- +7" gives 2 and leaves +7 in the tail.
    const OptionCase cases[] = {
        {{}, EDIT, 1, 0, false, -1},
        {{"DATA.TXT"}, EDIT, 1, 0, false, -1},
        {{"A", "-R"}, EDIT, 1, 0, false, -1},
        {{"-R", "DISK.IMG"}, EDIT, 2, 0, true, -1},
        {{"--read-only", "DISK.IMG"}, EDIT, 2, 0, true, -1},
        {{"+1144", "FS.IMG"}, EDIT, 2, 0, false, 1144},
        {{"+0x10000", "FS.IMG"}, EDIT, 2, 0, false, 0x10000},
        {{"-R", "+7", "ELF"}, EDIT, 3, 0, true, 7},
        {{"+7", "-R", "ELF"}, EDIT, 3, 0, true, 7},
        {{"+7", "--", "-R"}, EDIT, 3, 0, false, 7},
        {{"--", "+7"}, EDIT, 2, 0, false, -1},
        {{"-R"}, EDIT, 2, 0, true, -1},
        {{"-h", "-x"}, HELP, 0, 0, false, -1},
        {{"-R", "--help"}, HELP, 0, 0, false, -1},
        {{"--version"}, VERSION, 0, 0, false, -1},
        {{"-x"}, USAGE_ERROR, 0, 1, false, -1},
        {{"-R", "-"}, USAGE_ERROR, 0, 2, false, -1},
        {{"+12z", "F"}, OFFSET_ERROR, 0, 1, false, -1},
        {{"+", "F"}, OFFSET_ERROR, 0, 1, false, -1},
        {{"-R", "+-5", "F"}, OFFSET_ERROR, 0, 2, false, -1},
        {{"+2147483647", "F"}, OFFSET_ERROR, 0, 1, false, -1},
    };
    for (const OptionCase& c : cases) {
        std::string words;
        for (const std::string& word : c.words) {
            words += word + " ";
        }
        SCOPED_TRACE(words);
        const StartRequest request = read_words(c.words);
        EXPECT_EQ(request.action, c.action);
        // The false in the "-R --help" row therefore says nothing about what the request holds.
        if (c.action == EDIT) {
            EXPECT_EQ(request.tail_index, c.tail_index);
            EXPECT_EQ(request.read_only, c.read_only);
            EXPECT_EQ(request.start_offset, c.start_offset);
        }
        if (c.action == USAGE_ERROR || c.action == OFFSET_ERROR) {
            EXPECT_EQ(request.bad_word_index, c.bad_word_index);
        }
    }
}

TEST(Options, ABadOffsetSaysWhatAnOffsetIs) {
    const std::string text = offset_error_text("+12z");
    // Only the first line is compared in full; without a line break, find gives npos and substr
    // returns the whole text.
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "quorvel: bad offset '+12z': decimal, or hex after 0x, from 0 to 2147483646");
    EXPECT_NE(text.find("quorvel -- +12z"), std::string::npos);
}

} // namespace
