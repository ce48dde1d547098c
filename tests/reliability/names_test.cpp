// File names that would do harm in a shell, given on the command line (where letters are
// raised to upper case) and typed at the file-name prompt (where they are kept as typed).
//
// No such command may ever run: a canary file that each name would create stays absent. Each
// name ends either in an edit of exactly the file it names, and of nothing else, or in the
// name check's "Bad file name".
#include <gtest/gtest.h>

#include <set>

#include "tests/reliability/edit_model.h"
#include "tests/reliability/key_script.h"
#include "tests/reliability/terminal_steps.h"

namespace {

struct NameCase {
    const char* typed;
    bool at_prompt;
    const char* file; // the file the name stands for; nullptr when the name check refuses it
    const char* end_of_options = nullptr; // "--" before the name on the command line, or none
};

const NameCase NAME_CASES[] = {
    {"$(touch canary)", false, "$(TOUCH CANARY)"},
    {";touch canary", false, nullptr},
    {"`touch canary`", false, "`TOUCH CANARY`"},
    {"'quoted name'", false, "'QUOTED NAME'"},
    {"\"touch canary\"", false, nullptr},
    {"a b  c", false, "A B  C"},
    {"-leading.txt", false, "-LEADING.TXT", "--"},
    {"./-leading.txt", false, "-LEADING.TXT"},
    {"x|touch canary", false, nullptr},
    {"x&&touch canary", false, "X&&TOUCH CANARY"},
    {"x > canary", false, nullptr},
    {"$HOME", false, "$HOME"},
    {"$(touch canary)", true, "$(touch canary)"},
    {"`touch canary`", true, "`touch canary`"},
    {"a;touch canary", true, nullptr},
    {"-rf", true, "-rf"},
    {"it's", true, "it's"},
    {"  spaced  ", true, "  spaced"},
};

std::set<std::string> entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Passes the title and instructions screens and types the name at the prompt.
std::string type_name_at_prompt(TmuxSession& session, const std::string& name) {
    std::string reason;
    if (!start_session(session, {}, reason)) {
        return reason;
    }
    for (const char* screen : {"*** QUORVEL", "** INSTRUCTIONS"}) {
        if (!wait_until([&] { return screen_shows(capture_screen(session), screen); })) {
            return std::string("no screen ") + screen + ":\n" +
                   screen_text(capture_screen(session));
        }
        send_keys(session, {character_key('x')});
    }
    if (!wait_until([&] { return screen_shows(capture_screen(session), "FILE NAME"); })) {
        return "no prompt:\n" + screen_text(capture_screen(session));
    }
    send_text(session, name);
    send_keys(session, {character_key('\r')});
    return "";
}

// Names the case in test listings.
void PrintTo(const NameCase& name, std::ostream* out) {
    if (name.end_of_options != nullptr) {
        *out << name.end_of_options << ' ';
    }
    *out << '"' << name.typed << '"' << (name.at_prompt ? " at the prompt" : "");
}

class HostileFileNames : public testing::TestWithParam<NameCase> {};

TEST_P(HostileFileNames, NoCommandRunsAndTheNameEditsExactlyItsFileOrFailsTheCheck) {
    const NameCase& test = GetParam();
    SCOPED_TRACE(std::string(test.typed) + (test.at_prompt ? " at the prompt" : ""));
    TmuxSession session;
    SessionOptions options;
    if (test.end_of_options != nullptr) {
        options.arguments.push_back(test.end_of_options);
    }
    std::string opened = test.at_prompt ? type_name_at_prompt(session, test.typed)
                                        : open_in_terminal(session, options, test.typed);
    ASSERT_EQ(opened, "");
    if (test.file == nullptr) {
        EXPECT_TRUE(wait_until([&] {
            return screen_shows(capture_screen(session), "Bad file name in module");
        })) << screen_text(capture_screen(session));
        EXPECT_EQ(end_after_report(session), "exit 1");
        EXPECT_EQ(entries(session.work), std::set<std::string>{});
    } else {
        EditModel model = open_model("");
        std::vector<KeyString> keys = {character_key('Z'), scan_key(SCAN_END)};
        apply_keys(model, keys);
        EXPECT_EQ(wait_for_screen(session, open_model("")), "");
        send_keys(session, keys);
        EXPECT_EQ(wait_for_model(session, model, session.work / test.file), "");
        EXPECT_EQ(entries(session.work), std::set<std::string>{test.file});
    }
    for (const std::filesystem::path& folder : {session.work, session.dir.path}) {
        EXPECT_FALSE(std::filesystem::exists(folder / "canary"));
        EXPECT_FALSE(std::filesystem::exists(folder / "CANARY"));
    }
    EXPECT_EQ(sanitizer_reports(session), "");
}

INSTANTIATE_TEST_SUITE_P(Names, HostileFileNames, testing::ValuesIn(NAME_CASES),
                         [](const testing::TestParamInfo<NameCase>& named) {
                             return std::string(named.param.at_prompt ? "Prompt" : "CommandLine") +
                                    std::to_string(named.index);
                         });

} // namespace
