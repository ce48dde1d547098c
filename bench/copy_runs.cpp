// Timing one copy by the editor's command interpreter and one by cp.
//
// A copy's time runs from just before the process is started to its end, as a shell's `time`
// would show it; its output goes to /dev/null. A copy that exits with a status other than 0
// is no sample.
#include "bench/copy_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/pty_session.h"
#include "bench/test_files.h"

namespace {

// Times copies of one large file made by the editor's interpreter and by cp, and checks what the
// editor's copies contain. make_copy_sources has to run first; each measure_copy_run then makes a
// fresh copy and an overwrite with both programs, passing through timed_copy to timed_run, which
// starts the process and returns seconds or -1. The two target names below link the steps: an
// overwrite relies on the file that the fresh copy left, and the targets are removed before the
// run ends. Results gather in the caller's CopyFigures.
constexpr const char* EDITOR_TARGET = "QCOPY.DAT";
constexpr const char* CP_TARGET = "CCOPY.DAT";
constexpr std::uint64_t COPY_SEED = 0xC0FFEE;

// The result borrows the strings' storage, so `words` must stay alive and unchanged while it is
// used. The null pointer at the end is how posix_spawn finds the end of both the arguments and the
// environment.
std::vector<char*> pointers(const std::vector<std::string>& words) {
    std::vector<char*> result;
    for (const std::string& word : words) {
        result.push_back(const_cast<char*>(word.c_str()));
    }
    result.push_back(nullptr);
    return result;
}

// Runs a program in `folder` with its output discarded; its time in seconds, -1 on failure.
double timed_run(const std::vector<std::string>& argv, const CopyContext& context) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Changes the folder of the child alone. It happens before the program is started, so a
    // relative program path would be looked up in that folder too.
    posix_spawn_file_actions_addchdir_np(&actions, context.folder.c_str());
    std::vector<char*> args = pointers(argv);
    std::vector<char*> environment = pointers(context.environment);
    Clock::time_point started = Clock::now();
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment.data());
    // Read as a wait status, 1 means ended by a signal, so a failed waitpid counts as a failed
    // copy and not as exit status 0.
    int status = 1;
    if (spawned == 0) {
        waitpid(pid, &status, 0);
    }
    Clock::time_point ended = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    bool succeeded = spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return succeeded ? seconds_between(started, ended) : -1;
}

std::vector<std::string> editor_copy(const CopyContext& context, const std::string& source,
                                     const std::string& target) {
    return {context.command_path, "/C", "COPY " + source + " " + target};
}

std::vector<std::string> cp_copy(const CopyContext& context, const std::string& source,
                                 const std::string& target) {
    return {context.cp_path, source, target};
}

// Copies `source` with the editor's interpreter or with cp onto a new target, or over the
// one the copy before left when `overwrite`; the time, -1 on failure.
double timed_copy(const CopyContext& context, bool by_editor, const std::string& source,
                  bool overwrite) {
    std::string target = by_editor ? EDITOR_TARGET : CP_TARGET;
    if (!overwrite) {
        unlink((context.folder + "/" + target).c_str());
    }
    // Writes out what earlier copies and the removal left pending, so that this work does not fall
    // into the time measured next.
    sync();
    return timed_run(by_editor ? editor_copy(context, source, target)
                               : cp_copy(context, source, target),
                     context);
}

double fresh_copy(const CopyContext& context, bool by_editor, const std::string& source) {
    return timed_copy(context, by_editor, source, false);
}

// Holes read as zeros, so equal content cannot show whether they were kept; the allocated sizes of
// the source and both copies are recorded for that. These copies are not added to the time
// samples.
void check_sparse_copies(const CopyContext& context, CopyFigures& figures) {
    std::string folder = context.folder + "/";
    figures.sparse_source_bytes = allocated_bytes(folder + context.sparse_source);
    bool editor_ok = fresh_copy(context, true, context.sparse_source) >= 0;
    figures.sparse_editor_bytes = allocated_bytes(folder + EDITOR_TARGET);
    figures.editor_sparse_correct =
        editor_ok && same_content(folder + context.sparse_source, folder + EDITOR_TARGET);
    fresh_copy(context, false, context.sparse_source);
    figures.sparse_cp_bytes = allocated_bytes(folder + CP_TARGET);
    unlink((folder + EDITOR_TARGET).c_str());
    unlink((folder + CP_TARGET).c_str());
}

} // namespace

bool make_copy_sources(const CopyContext& context, long long size) {
    std::string folder = context.folder + "/";
    std::vector<std::uint8_t> block = random_bytes(1 << 20, COPY_SEED);
    // For 1 GiB the 1 MiB block lands at 0, 536870912 and 1072693248, with holes between. `size`
    // must be at least one block, or the last offset is negative.
    return write_random_file(folder + context.source, size, COPY_SEED) &&
           write_sparse_file(folder + context.sparse_source, size, block,
                             {0, size / 2, size - static_cast<long long>(block.size())});
}

void measure_copy_run(const CopyContext& context, int run, CopyFigures& figures) {
    std::string folder = context.folder + "/";
    for (int turn = 0; turn < 2; ++turn) {
        // Run 0 starts with the editor, run 1 with cp, and so on by turns.
        bool by_editor = (turn + run) % 2 == 0;
        double seconds = fresh_copy(context, by_editor, context.source);
        std::vector<double>& samples = by_editor ? figures.editor_seconds : figures.cp_seconds;
        if (seconds >= 0) {
            samples.push_back(seconds);
        }
        // A failed editor copy clears the flag in any run, but the content is compared in run 0
        // only. Nothing here sets the flag back to true.
        if (by_editor && (seconds < 0 || (run == 0 && !same_content(folder + context.source,
                                                                    folder + EDITOR_TARGET)))) {
            figures.editor_copies_correct = false;
        }
    }
    // Has to follow the loop above, whose targets are the files overwritten here.
    for (int turn = 0; turn < 2; ++turn) {
        bool by_editor = (turn + run) % 2 == 0;
        double seconds = timed_copy(context, by_editor, context.source, true);
        if (seconds >= 0) {
            (by_editor ? figures.editor_overwrite_seconds : figures.cp_overwrite_seconds)
                .push_back(seconds);
        }
    }
    unlink((folder + EDITOR_TARGET).c_str());
    unlink((folder + CP_TARGET).c_str());
    if (run == 0) {
        check_sparse_copies(context, figures);
    }
}
