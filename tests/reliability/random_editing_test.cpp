// Model-based random testing of the editor in-process: seeded random scripts over the whole
// key set on files of several sizes, the screen, both cursors, the editor's state and the file
// compared with the model after every batch of keys.
//
// QUORVEL_RANDOM_SEED sets the first seed (default 1) and QUORVEL_RANDOM_RUNS the number of
// scripts per file size (default 200). A failure is shrunk to a shortest failing script and
// printed with the seed that reproduces it.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/reliability/edit_model.h"
#include "tests/reliability/in_process.h"
#include "tests/reliability/key_script.h"

namespace {

constexpr int SCRIPT_ACTIONS = 800;
constexpr std::size_t BATCH_ACTIONS = 25;
constexpr int SHRINK_TRIALS = 600;

constexpr FileSize FILE_SIZES[] = {
    {"Empty", 0},         {"OneByte", 1},         {"PageLessOne", 1999}, {"OnePage", 2000},
    {"PageAndOne", 2001}, {"PartialPages", 4567}, {"FivePages", 10000},
};

struct ScriptOutcome {
    std::string difference;   // empty when the editor agreed with the model throughout
    std::size_t actions_done; // how many actions had been typed when it showed
};

// Types the script in batches on a fresh copy of the file, comparing after each batch.
ScriptOutcome run_script(const std::string& bytes, const std::vector<KeyAction>& actions,
                         std::size_t batch) {
    InProcessRun run;
    start_in_process(run, bytes);
    EditModel model = open_model(bytes);
    std::string difference = in_process_difference(run, model);
    for (std::size_t first = 0; first < actions.size() && difference.empty(); first += batch) {
        std::vector<KeyAction> part(
            actions.begin() + static_cast<std::ptrdiff_t>(first),
            actions.begin() + static_cast<std::ptrdiff_t>(std::min(actions.size(), first + batch)));
        std::vector<KeyString> keys = script_keys(part);
        apply_keys(model, keys);
        type_in_process(run, keys);
        difference = in_process_difference(run, model);
        if (!difference.empty()) {
            return {difference, std::min(actions.size(), first + batch)};
        }
    }
    return {difference, 0};
}

// The failure message: seed, the shortest failing keys and what differs after them.
std::string failure_text(std::uint64_t seed, const std::string& bytes,
                         const std::vector<KeyAction>& actions, std::size_t actions_done) {
    std::vector<KeyAction> prefix(actions.begin(),
                                  actions.begin() + static_cast<std::ptrdiff_t>(actions_done));
    std::vector<KeyAction> shortest = shortest_failing(
        prefix,
        [&](const std::vector<KeyAction>& candidate) {
            return !run_script(bytes, candidate, 1).difference.empty();
        },
        SHRINK_TRIALS);
    std::ostringstream out;
    out << "seed " << seed << " (QUORVEL_RANDOM_SEED=" << seed
        << " QUORVEL_RANDOM_RUNS=1 repeats it), file of " << bytes.size() << " bytes\n"
        << "shortest failing keys (" << script_keys(shortest).size()
        << "): " << describe_keys(script_keys(shortest)) << "\n"
        << run_script(bytes, shortest, 1).difference;
    return out.str();
}

class RandomEditing : public testing::TestWithParam<FileSize> {};

TEST_P(RandomEditing, AgreesWithTheModelAfterEveryBatch) {
    std::int64_t first_seed = environment_number("QUORVEL_RANDOM_SEED", 1);
    std::int64_t runs = environment_number("QUORVEL_RANDOM_RUNS", 200);
    for (std::int64_t run = 0; run < runs; ++run) {
        auto seed = static_cast<std::uint64_t>(first_seed + run);
        std::string bytes = random_file_bytes(seed * 7919 + GetParam().length, GetParam().length);
        std::vector<KeyAction> actions = random_script(seed, SCRIPT_ACTIONS, KeyRange::ALL);
        actions.push_back({scan_key(SCAN_END)});
        ScriptOutcome outcome = run_script(bytes, actions, BATCH_ACTIONS);
        if (!outcome.difference.empty()) {
            FAIL() << failure_text(seed, bytes, actions, outcome.actions_done);
        }
    }
}

// After any mix of keys, undo taken often enough leaves the file as it was opened: the editor
// agrees with the model after every batch, and the model's file then equals the first bytes
// (unless a failing write ended the program).
TEST_P(RandomEditing, UndoingEveryChangeGivesBackTheFileAsOpened) {
    std::int64_t first_seed = environment_number("QUORVEL_RANDOM_SEED", 1);
    std::int64_t runs = environment_number("QUORVEL_RANDOM_RUNS", 200) / 4 + 1;
    for (std::int64_t run = 0; run < runs; ++run) {
        auto seed = static_cast<std::uint64_t>(first_seed + run);
        std::string bytes = random_file_bytes(seed * 7919 + GetParam().length, GetParam().length);
        std::vector<KeyAction> actions = random_script(seed, SCRIPT_ACTIONS / 4, KeyRange::ALL);
        // Every key makes at most one change.
        const std::size_t keys = script_keys(actions).size();
        for (std::size_t undo = 0; undo <= keys; ++undo) {
            actions.push_back({scan_key(SCAN_ALT_U)});
        }
        ScriptOutcome outcome = run_script(bytes, actions, BATCH_ACTIONS);
        if (!outcome.difference.empty()) {
            FAIL() << failure_text(seed, bytes, actions, outcome.actions_done);
        }
        // The editor's file agreed with the model's after the last batch.
        EditModel model = open_model(bytes);
        apply_keys(model, script_keys(actions));
        if (model.end == ModelEnd::RUNNING) {
            EXPECT_EQ(bytes_difference(model.file, bytes), "") << "seed " << seed;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FileSizes, RandomEditing, testing::ValuesIn(FILE_SIZES),
                         [](const testing::TestParamInfo<FileSize>& named) {
                             return std::string(named.param.name);
                         });

// Scripted cases that random scripts reach rarely, each checked against the model and
// against one fact that the rules state outright.
struct ScriptCase {
    const char* name;
    std::size_t file_length;
    std::vector<KeyString> keys;
    std::int64_t position; // a file position whose byte the case fixes
    int byte;              // that byte, or -1 for a file that must stay shorter
};

std::vector<KeyString> repeated(KeyString key, int count) {
    return std::vector<KeyString>(count, key);
}

std::vector<KeyString> joined(std::initializer_list<std::vector<KeyString>> parts) {
    std::vector<KeyString> keys;
    for (const std::vector<KeyString>& part : parts) {
        keys.insert(keys.end(), part.begin(), part.end());
    }
    return keys;
}

TEST(ScriptedEditing, EdgeCasesAgreeWithTheModel) {
    const KeyString alt_n = scan_key(SCAN_ALT_N);
    const ScriptCase cases[] = {
        {"typing at row 3, column 10", 3000,
         joined({repeated(scan_key(SCAN_DOWN), 2),
                 repeated(scan_key(SCAN_RIGHT), 9),
                 {character_key('A')}}),
         170, 'A'},
        {"zero byte in column 80", 3000,
         joined({repeated(scan_key(SCAN_DOWN), 4),
                 repeated(scan_key(SCAN_RIGHT), 79),
                 {alt_n, character_key('\r')}}),
         400, 0},
        {"last cell runs over into page 2", 0,
         joined({repeated(scan_key(SCAN_DOWN), 24),
                 repeated(scan_key(SCAN_RIGHT), 79),
                 {character_key('Q'), character_key('R')}}),
         2001, 'R'},
        {"code out of range writes nothing",
         0,
         {character_key('a'), alt_n, character_key('2'), character_key('5'), character_key('6'),
          character_key('\r')},
         2,
         -1},
        {"fill on page 3 of an empty file",
         0,
         {scan_key(SCAN_CTRL_PGDN), scan_key(SCAN_CTRL_PGDN), scan_key(SCAN_ALT_B),
          scan_key(SCAN_PGUP), scan_key(SCAN_PGDN), scan_key(SCAN_PGDN)},
         6000,
         255},
    };
    for (const ScriptCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::string bytes = random_file_bytes(test.file_length, test.file_length);
        InProcessRun run;
        start_in_process(run, bytes);
        EditModel model = open_model(bytes);
        apply_keys(model, test.keys);
        type_in_process(run, test.keys);
        EXPECT_EQ(in_process_difference(run, model), "") << describe_keys(test.keys);
        std::string file = read_file(run.file);
        if (test.byte < 0) {
            EXPECT_LT(static_cast<std::int64_t>(file.size()), test.position);
        } else {
            ASSERT_GE(static_cast<std::int64_t>(file.size()), test.position);
            EXPECT_EQ(static_cast<unsigned char>(file[static_cast<std::size_t>(test.position - 1)]),
                      test.byte);
        }
    }
}

// The go-to draws a page whose last cell and the byte after it are 00 21, the bytes of Alt-F:
// the key typed after it is a byte entered, as the model has it, not the find's answer.
TEST(ScriptedEditing, AGoToOntoAPageEndingInTheBytesOfAKeyStillTakesTheNextKey) {
    std::string bytes = random_file_bytes(4000, 4000);
    bytes[1999] = '\0';
    bytes[2000] = static_cast<char>(SCAN_ALT_F);
    const std::vector<KeyString> keys = {scan_key(SCAN_ALT_G), character_key('5'),
                                         character_key('\r'), character_key('Z')};
    InProcessRun run;
    start_in_process(run, bytes);
    EditModel model = open_model(bytes);
    apply_keys(model, keys);
    type_in_process(run, keys);
    EXPECT_EQ(in_process_difference(run, model), "") << describe_keys(keys);
    EXPECT_EQ(read_file(run.file)[5], 'Z');
}

} // namespace
