// The program ended from outside while editing, in a real terminal.
//
// SIGKILL gives the program no chance to do anything, so the bytes can only be in the file if
// each was written when it was typed. SIGHUP, SIGTERM and a closed terminal (with the hangup
// signal passed on, as a login shell does, and without, when only the terminal's input ends)
// end the program through its own termination: every byte kept, exit status 1, the terminal
// given back where there still is one, and no process left running.
#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/reliability/edit_model.h"
#include "tests/reliability/key_script.h"
#include "tests/reliability/terminal_steps.h"

namespace {

constexpr const char* FILE_NAME = "SIGNAL.BIN";

// Opens the file and types keys; the pane then shows the model's screen. The file is not
// looked at: what is in it is what the test is about.
void open_and_type(TmuxSession& session, const SessionOptions& options, EditModel& model,
                   const std::vector<KeyString>& keys) {
    std::string bytes = random_file_bytes(11, 3000);
    write_file(session.work / FILE_NAME, bytes);
    ASSERT_EQ(open_in_terminal(session, options, FILE_NAME), "");
    model = open_model(bytes);
    ASSERT_EQ(wait_for_screen(session, model), "");
    apply_keys(model, keys);
    send_keys(session, keys);
    ASSERT_EQ(wait_for_screen(session, model), "");
}

bool process_gone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(KilledWhileTyping, FileHoldsEveryByteShownOnTheScreen) {
    for (std::size_t length : {std::size_t{1}, std::size_t{150}, std::size_t{2100}}) {
        SCOPED_TRACE("typed " + std::to_string(length));
        TmuxSession session;
        EditModel model;
        ASSERT_NO_FATAL_FAILURE(open_and_type(session, {}, model, typed_keys(length, length)));
        pid_t pid = editor_pid(session);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        EXPECT_EQ(wait_for_end(session), "signal 9");
        EXPECT_EQ(file_difference(session.work / FILE_NAME, model.file), "");
    }
}

enum class Ending { HANGUP_SIGNAL, TERMINATE_SIGNAL, TERMINAL_CLOSED, TERMINAL_GONE };

struct EndingCase {
    const char* name;
    Ending ending;
};

TEST(EndedFromOutside, EveryByteKeptExitStatusOneNothingLeftRunning) {
    const EndingCase cases[] = {
        {"SIGHUP", Ending::HANGUP_SIGNAL},
        {"SIGTERM", Ending::TERMINATE_SIGNAL},
        {"terminal closed", Ending::TERMINAL_CLOSED},
        {"terminal closed, no hangup signal passed on", Ending::TERMINAL_GONE},
    };
    std::vector<KeyString> keys = typed_keys(90, 3);
    keys.insert(keys.end(), {scan_key(SCAN_PGDN), scan_key(SCAN_ALT_B), character_key('k'),
                             scan_key(SCAN_ALT_N), character_key('0'), character_key('\r')});
    for (const EndingCase& test : cases) {
        SCOPED_TRACE(test.name);
        TmuxSession session;
        EditModel model;
        SessionOptions options;
        options.pass_hangup = test.ending != Ending::TERMINAL_GONE;
        ASSERT_NO_FATAL_FAILURE(open_and_type(session, options, model, keys));
        pid_t pid = editor_pid(session);
        ASSERT_GT(pid, 0);
        bool closed =
            test.ending == Ending::TERMINAL_CLOSED || test.ending == Ending::TERMINAL_GONE;
        if (closed) {
            close_pane(session);
        } else {
            kill(pid, test.ending == Ending::HANGUP_SIGNAL ? SIGHUP : SIGTERM);
        }
        EXPECT_EQ(wait_for_end(session), "exit 1");
        EXPECT_TRUE(wait_until([&] { return process_gone(pid); })) << "the editor still runs";
        EXPECT_EQ(file_difference(session.work / FILE_NAME, model.file), "");
        if (!closed) {
            EXPECT_FALSE(pane_modes(session).alternate_screen) << "the terminal was not given back";
        }
        EXPECT_EQ(sanitizer_reports(session), "");
    }
}

} // namespace
