// One whole editing session of the real binary in a real terminal under valgrind's memcheck,
// the bundled command interpreter (the backup copy) included: no memory error, no leak.
//
// Sanitizer builds skip it (valgrind cannot run them); they have their own checks on every
// terminal test instead.
#include <gtest/gtest.h>

#include "tests/reliability/edit_model.h"
#include "tests/reliability/key_script.h"
#include "tests/reliability/terminal_steps.h"

namespace {

constexpr const char* VALGRIND = "/usr/bin/valgrind";
constexpr const char* FILE_NAME = "MEMCHECK.BIN";

TEST(Memcheck, WholeSessionIsClean) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "valgrind does not run sanitizer builds; the release build runs this test";
#endif
    if (!std::filesystem::exists(VALGRIND)) {
        GTEST_SKIP() << "valgrind is not installed (Debian package valgrind)";
    }
    TmuxSession session;
    std::filesystem::path logs = session.dir.path / "memcheck";
    std::filesystem::create_directories(logs);
    SessionOptions options;
    options.prefix = {VALGRIND,
                      "--error-exitcode=99",
                      "--leak-check=full",
                      "--errors-for-leak-kinds=definite",
                      "--trace-children=yes",
                      "--log-file=" + (logs / "valgrind.%p.log").string()};
    std::string bytes = random_file_bytes(21, 4321);
    std::filesystem::path file = session.work / FILE_NAME;
    write_file(file, bytes);
    ASSERT_EQ(open_in_terminal(session, options, FILE_NAME), "");
    EditModel model = open_model(bytes);
    ASSERT_EQ(wait_for_screen(session, model), "");
    std::vector<KeyString> keys = typed_keys(150, 4);
    keys.insert(keys.end(),
                {scan_key(SCAN_PGDN), scan_key(SCAN_ALT_C), scan_key(SCAN_ALT_N),
                 character_key('6'), character_key('5'), character_key('\r'),
                 scan_key(SCAN_CTRL_PGDN), scan_key(SCAN_ALT_B), scan_key(SCAN_PGUP),
                 scan_key(SCAN_UP), scan_key(SCAN_RIGHT), character_key('q'), scan_key(SCAN_END)});
    apply_keys(model, keys);
    send_keys(session, keys);
    EXPECT_EQ(wait_for_model(session, model, file), "");
    int clean = 0;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) {
        std::string log = read_file(entry.path());
        EXPECT_NE(log.find("ERROR SUMMARY: 0 errors"), std::string::npos) << log;
        clean += log.find("ERROR SUMMARY: 0 errors") != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(clean, 2) << "expected the editor's and the interpreter's logs";
}

} // namespace
