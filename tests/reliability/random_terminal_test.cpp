// Model-based random testing of the real binary in a real terminal (tmux): seeded random
// scripts over the keys a terminal sends, on files of several sizes; after every batch the
// page on the screen, the visible cursor and the file on disk are compared with the model.
//
// QUORVEL_RANDOM_SEED sets the first seed (default 1) and QUORVEL_TERMINAL_RUNS the number of
// scripts per file size (default 5). A failure is shrunk (each trial a fresh run of the
// binary) and printed with its seed.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/reliability/edit_model.h"
#include "tests/reliability/key_script.h"
#include "tests/reliability/terminal_steps.h"

namespace {

constexpr int SCRIPT_ACTIONS = 1500;
constexpr std::size_t BATCH_ACTIONS = 50;
constexpr int SHRINK_TRIALS = 30;
// A shrinking trial that fails waits this long before it counts as failing.
constexpr std::chrono::milliseconds TRIAL_WAIT{4000};
constexpr const char* FILE_NAME = "RANDOM.BIN";

constexpr FileSize FILE_SIZES[] = {
    {"Empty", 0}, {"OnePage", 2000}, {"PageAndOne", 2001}, {"PartialPages", 7345}};

struct TerminalOutcome {
    std::string difference;
    std::size_t actions_done;
};

// Runs the script in a fresh terminal session, comparing after each batch.
TerminalOutcome run_in_terminal(const std::string& bytes, const std::vector<KeyAction>& actions,
                                std::size_t batch, std::chrono::milliseconds limit = EDITOR_WAIT) {
    TmuxSession session;
    std::filesystem::path file = session.work / FILE_NAME;
    write_file(file, bytes);
    std::string problem = open_in_terminal(session, {}, FILE_NAME);
    if (!problem.empty()) {
        return {problem, 0};
    }
    EditModel model = open_model(bytes);
    std::string difference = wait_for_model(session, model, file, limit);
    for (std::size_t first = 0; first < actions.size() && difference.empty(); first += batch) {
        std::size_t stop = std::min(actions.size(), first + batch);
        std::vector<KeyAction> part(actions.begin() + static_cast<std::ptrdiff_t>(first),
                                    actions.begin() + static_cast<std::ptrdiff_t>(stop));
        std::vector<KeyString> keys = script_keys(part);
        apply_keys(model, keys);
        send_keys(session, keys);
        difference = wait_for_model(session, model, file, limit);
        if (!difference.empty()) {
            return {difference, stop};
        }
    }
    std::string reports = sanitizer_reports(session);
    return {reports, reports.empty() ? 0 : actions.size()};
}

class RandomTerminal : public testing::TestWithParam<FileSize> {};

TEST_P(RandomTerminal, AgreesWithTheModelAfterEveryBatch) {
    std::int64_t first_seed = environment_number("QUORVEL_RANDOM_SEED", 1);
    std::int64_t runs = environment_number("QUORVEL_TERMINAL_RUNS", 5);
    for (std::int64_t run = 0; run < runs; ++run) {
        auto seed = static_cast<std::uint64_t>(first_seed + run);
        std::string bytes = random_file_bytes(seed * 7919 + GetParam().length, GetParam().length);
        std::vector<KeyAction> actions = random_script(seed, SCRIPT_ACTIONS, KeyRange::TERMINAL);
        actions.push_back({scan_key(SCAN_END)});
        TerminalOutcome outcome = run_in_terminal(bytes, actions, BATCH_ACTIONS);
        if (outcome.difference.empty()) {
            continue;
        }
        std::vector<KeyAction> prefix(
            actions.begin(), actions.begin() + static_cast<std::ptrdiff_t>(outcome.actions_done));
        std::vector<KeyAction> shortest = shortest_failing(
            prefix,
            [&](const std::vector<KeyAction>& candidate) {
                return !run_in_terminal(bytes, candidate, candidate.size(), TRIAL_WAIT)
                            .difference.empty();
            },
            SHRINK_TRIALS);
        FAIL() << "seed " << seed << " (QUORVEL_RANDOM_SEED=" << seed
               << " QUORVEL_TERMINAL_RUNS=1 repeats it), file of " << bytes.size() << " bytes\n"
               << "shortest failing keys found: " << describe_keys(script_keys(shortest)) << "\n"
               << "difference after them:\n"
               << run_in_terminal(bytes, shortest, shortest.size()).difference
               << "difference in the first run:\n"
               << outcome.difference;
    }
}

INSTANTIATE_TEST_SUITE_P(FileSizes, RandomTerminal, testing::ValuesIn(FILE_SIZES),
                         [](const testing::TestParamInfo<FileSize>& named) {
                             return std::string(named.param.name);
                         });

} // namespace
