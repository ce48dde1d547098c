// Running a program in a pseudo-terminal and reading its output in bursts.
//
// The master side is non-blocking; every read is timed when it returns, so a burst's time is
// the time of the read that brought its last byte. Replies of the terminal model (cursor
// position, device attributes) go back at once, as a terminal would answer.
#include "bench/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A vector of pointers into the strings, ended by a null pointer, for execve.
std::vector<char*> c_strings(const std::vector<std::string>& words) {
    // The pointers stay valid only while words lives unchanged, so the caller must keep the vector
    // until execve. The const_cast serves execve's signature; the strings are not written to.
    std::vector<char*> pointers;
    for (const std::string& word : words) {
        pointers.push_back(const_cast<char*>(word.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Goes on after short writes and interrupted calls. Any other error ends it with the rest unsent,
// and the caller is not told.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Reads what is there now; the number of bytes, 0 when nothing waits, -1 at hang-up.
// `first_at` and `last_at` are the moments the first and the last read that brought bytes
// returned. Everything there is read before any of it goes into the screen model, so that the
// model's own work is no part of the times taken: a frame that the terminal hands over in two
// reads would otherwise have its second read wait for the model to take in the first.
long read_available(Session& session, Clock::time_point& first_at, Clock::time_point& last_at) {
    std::array<char, 65536> buffer;
    std::string bytes;
    for (;;) {
        ssize_t got = read(session.master, buffer.data(), buffer.size());
        if (got > 0) {
            last_at = Clock::now();
            // Must stand before the append: bytes is empty only at the first read that brings
            // something, and that read sets first_at. When nothing comes, both times keep the
            // caller's values.
            first_at = bytes.empty() ? last_at : first_at;
            bytes.append(buffer.data(), static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // EAGAIN means that the non-blocking master is drained for now, which is the normal way
        // out of the loop.
        if (got < 0 && errno == EAGAIN) {
            break;
        }
        // End of file or another error: on Linux the master's read fails with EIO once the
        // program's side is closed.
        session.hung_up = true;
        break;
    }
    feed_screen(session.screen, bytes);
    if (!session.screen.replies.empty()) {
        write_all(session.master, session.screen.replies);
        session.screen.replies.clear();
    }
    const auto total = static_cast<long>(bytes.size());
    session.total_bytes += total;
    // Bytes read just before a hang-up are still returned as a count; the caller then learns of
    // the hang-up from session.hung_up.
    return total == 0 && session.hung_up ? -1 : total;
}

// The cast drops fractions, so 1 is added: with 0.4 ms left, poll waits 1 ms instead of 0 and the
// caller does not spin. A deadline already past also gives 1.
int milliseconds_left(Clock::time_point now, Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::max<long long>(0, left) + 1);
}

// The file name at the end of a path.
std::string_view base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// One mapping's header line of smaps: "start-end perms offset device inode [path]".
struct MappingHeader {
    unsigned long start = 0;
    unsigned long end = 0;
    std::string perms;
    std::string path;
};

// Tells header lines from the counter lines between them. "Rss:" fails at the first conversion;
// "Anonymous:" starts with a hex digit but then lacks the '-'. On false the header may be partly
// filled, so the caller passes a fresh one for each line.
bool read_mapping_header(const std::string& line, MappingHeader& header) {
    char perms[8] = {};
    int path_at = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx %7s %*s %*s %*s %n", &header.start, &header.end, perms,
                    &path_at) < 3 ||
        path_at == 0) {
        return false;
    }
    header.perms = perms;
    // The rest of the line is taken whole, so a path with spaces survives; an anonymous mapping
    // gets an empty path.
    header.path = line.substr(static_cast<std::size_t>(path_at));
    return true;
}

// The group a mapping counts in; `bss_of` is the group of the file's writable mapping that
// ends where this one starts, empty when there is none.
std::string mapping_group(const MappingHeader& header, std::string_view program_file,
                          const std::string& bss_of) {
    const std::string_view name = base_name(header.path);
    const bool own = !header.path.empty() && header.path[0] == '/' && name == program_file;
    if (own) {
        // perms reads like "r-xp": index 1 is the write flag and index 2 the execute flag.
        return header.perms[2] == 'x'   ? "the program: code"
               : header.perms[1] == 'w' ? "the program: data and .bss"
                                        : "the program: read-only data";
    }
    // An anonymous mapping right behind a file's writable one joins that file's group, for
    // libraries as for the program.
    if (header.path.empty() && !bss_of.empty()) {
        return bss_of;
    }
    if (header.path == "[heap]" || header.path == "[stack]") {
        return header.path.substr(1, header.path.size() - 2);
    }
    if (header.path.empty() || header.path[0] == '[') {
        return "other anonymous mappings";
    }
    const std::size_t so = name.find(".so");
    if (so == std::string_view::npos) {
        return "other files";
    }
    // The name is cut at ".so", so libc.so.6 counts as "libc" and its version does not matter; the
    // dynamic loader, ld-linux-x86-64.so.2 for example, becomes "ld.so".
    return name.rfind("ld-linux", 0) == 0 ? "ld.so" : std::string(name.substr(0, so));
}

} // namespace

// The order of the groups in parse_smaps: the five named ones first (0 to 4), then libraries and
// ld.so (6), other files (7) and other anonymous memory (8).
int mapping_group_rank(const std::string& group) {
    static constexpr const char* FIRST[] = {"the program: code", "the program: read-only data",
                                            "the program: data and .bss", "heap", "stack"};
    for (int rank = 0; rank < 5; ++rank) {
        if (group == FIRST[rank]) {
            return rank;
        }
    }
    return group == "other files" ? 7 : group == "other anonymous mappings" ? 8 : 6;
}

namespace {

// Collects the exit and the resource usage once; later calls return true without waiting, since
// the process number may belong to another process by then. With WNOHANG a running program gives
// false at once; with 0 the call blocks until it ends.
bool reap(Session& session, int options) {
    if (session.exited) {
        return true;
    }
    int status = 0;
    if (wait4(session.pid, &status, options, &session.usage) == session.pid) {
        session.exited = true;
    }
    return session.exited;
}

} // namespace

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

Session start_session(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& cwd, int rows, int cols) {
    Session session;
    session.screen = make_screen(rows);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(std::max(rows, session.screen.rows));
    size.ws_col = static_cast<unsigned short>(cols);
    // Both pointer lists are built before the fork, so the child allocates nothing for them
    // between fork and execve.
    std::vector<char*> args = c_strings(argv);
    std::vector<char*> environment = c_strings(env);
    // The child sends the time it calls execve through this pipe; closing on exec keeps it
    // out of the program.
    int clock_pipe[2];
    if (pipe2(clock_pipe, O_CLOEXEC) != 0) {
        return session;
    }
    pid_t pid = forkpty(&session.master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) {
            // _exit, not exit: the child holds copies of the benchmark's buffers and exit
            // handlers, which must not run twice.
            _exit(126);
        }
        Clock::rep now = Clock::now().time_since_epoch().count();
        write_all(clock_pipe[1], std::string_view(reinterpret_cast<const char*>(&now), sizeof now));
        execve(args[0], args.data(), environment.data());
        _exit(127);
    }
    // The parent must give up its own write end before it reads. If the child ends without sending
    // a time, as after a failed chdir, the read then sees end of file instead of blocking for
    // good.
    close(clock_pipe[1]);
    session.pid = pid;
    session.exec_at = Clock::now();
    Clock::rep exec_at = 0;
    // Waits for the child's time. If that does not come complete, the parent's own time from just
    // above stays.
    if (pid > 0 && read(clock_pipe[0], &exec_at, sizeof exec_at) == sizeof exec_at) {
        session.exec_at = Clock::time_point(Clock::duration(exec_at));
    }
    close(clock_pipe[0]);
    if (pid > 0) {
        // read_available depends on this: on a blocking master its last read would wait for output
        // instead of ending with EAGAIN.
        fcntl(session.master, F_SETFL, fcntl(session.master, F_GETFL) | O_NONBLOCK);
        // Programs started later must not inherit this master, or they would hold this terminal
        // open after the benchmark closes it.
        fcntl(session.master, F_SETFD, FD_CLOEXEC);
    }
    return session;
}

void send_keys(Session& session, std::string_view keys) {
    write_all(session.master, keys);
}

// Compares cell by cell. A character outside the model counts as expected but not matched, and the
// bounds tests come first so that cell_at is not asked for such a cell. With nothing expected the
// result is 1.0, so a rule without texts is met at once.
double expected_fraction(const ScreenModel& screen, const std::vector<ExpectedText>& expect) {
    long total = 0;
    long matching = 0;
    for (const ExpectedText& text : expect) {
        for (std::size_t i = 0; i < text.text.size(); ++i) {
            int col = text.col + static_cast<int>(i);
            total += 1;
            matching += col < MODEL_COLS && text.row < screen.rows &&
                        cell_at(screen, text.row, col) == text.text[i];
        }
    }
    return total == 0 ? 1.0 : static_cast<double>(matching) / static_cast<double>(total);
}

// Reads until the expected text has been seen, min_bytes have come and nothing followed for
// idle_ms, or until the timeout, counted from since, or a hang-up. The idle gap decides when the
// burst is over but is no part of its time, which ends at the last byte. Without output both times
// are 0.
Burst read_burst(Session& session, Clock::time_point since, const WaitRule& rule) {
    Burst burst;
    Clock::time_point first = since;
    Clock::time_point last = since;
    Clock::time_point deadline = since + std::chrono::milliseconds(rule.timeout_ms);
    // Checked before any reading, as the screen may already show the text. Once true, shown stays
    // true even if later output changes those cells.
    bool shown = expected_fraction(session.screen, rule.expect) >= rule.min_fraction;
    for (;;) {
        Clock::time_point now = Clock::now();
        bool ready = shown && burst.bytes >= rule.min_bytes;
        Clock::time_point quiet_at = last + std::chrono::milliseconds(rule.idle_ms);
        if ((ready && now >= quiet_at) || now >= deadline || session.hung_up) {
            // The wait may also end by the deadline or a hang-up, so complete tells whether text
            // and bytes had come by then; output still flowing at the deadline does not make it
            // false.
            burst.complete = ready;
            break;
        }
        pollfd watch{session.master, POLLIN, 0};
        // Before the burst is ready a quiet spell means nothing, so only the deadline limits the
        // wait; after that the end of the idle gap does too.
        int wait_ms = milliseconds_left(now, ready ? std::min(quiet_at, deadline) : deadline);
        if (poll(&watch, 1, std::min(wait_ms, rule.idle_ms)) <= 0) {
            continue;
        }
        Clock::time_point first_read = since;
        Clock::time_point last_read = since;
        long got = read_available(session, first_read, last_read);
        if (got > 0) {
            last = last_read;
            // Moves only while no bytes are counted, so it must come before the addition below.
            first = burst.bytes == 0 ? first_read : first;
            burst.bytes += got;
            shown = shown || expected_fraction(session.screen, rule.expect) >= rule.min_fraction;
        }
    }
    burst.first_seconds = seconds_between(since, first);
    burst.seconds = seconds_between(since, last);
    return burst;
}

MemoryUse parse_smaps_rollup(std::string_view text) {
    struct Field {
        const char* name;
        long MemoryUse::*value;
    };
    // Private_Dirty stands twice on purpose of the sums: the loop over the fields does not stop at
    // a match, so 100 KiB clean and 40 KiB dirty give private_kib 140 and private_dirty_kib 40.
    static constexpr Field FIELDS[] = {{"Rss:", &MemoryUse::rss_kib},
                                       {"Pss:", &MemoryUse::pss_kib},
                                       {"Private_Clean:", &MemoryUse::private_kib},
                                       {"Private_Dirty:", &MemoryUse::private_kib},
                                       {"Private_Dirty:", &MemoryUse::private_dirty_kib}};
    MemoryUse use;
    while (!text.empty()) {
        std::size_t end = std::min(text.find('\n'), text.size());
        std::string line(text.substr(0, end));
        // A last line without a newline has end equal to the size; the limit keeps remove_prefix
        // from going one past the end.
        text.remove_prefix(std::min(end + 1, text.size()));
        for (const Field& field : FIELDS) {
            std::size_t length = std::strlen(field.name);
            if (line.compare(0, length, field.name) != 0) {
                continue;
            }
            long& value = use.*field.value;
            // A negative starting value is lifted to 0 before the first addition, while a field
            // whose line never comes keeps its starting value. strtol skips the blanks and stops
            // before "kB".
            value = std::max(value, 0L) + std::strtol(line.c_str() + length, nullptr, 10);
        }
    }
    return use;
}

// A file that cannot be opened gives an empty text, and so a MemoryUse with its starting values.
MemoryUse memory_use(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return parse_smaps_rollup(text);
}

std::vector<MappingMemory> parse_smaps(std::string_view text, std::string_view program_file) {
    std::vector<MappingMemory> groups;
    MappingMemory* current = nullptr;
    MappingHeader previous;
    std::string previous_group;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string line(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        MappingHeader header;
        if (read_mapping_header(line, header)) {
            // A file's writable mapping followed at once by an anonymous one: its .bss.
            const bool after_data = previous.perms.size() > 1 && previous.perms[1] == 'w' &&
                                    !previous.path.empty() && previous.path[0] == '/' &&
                                    previous.end == header.start;
            const std::string group =
                mapping_group(header, program_file, after_data ? previous_group : "");
            auto found = std::find_if(groups.begin(), groups.end(),
                                      [&](const MappingMemory& g) { return g.mapping == group; });
            if (found == groups.end()) {
                groups.push_back({group, 0, 0});
                found = groups.end() - 1;
            }
            // Set anew at each header, after the push_back, which may have moved the groups and
            // left the old pointer dangling.
            current = &*found;
            // Remembers the mapping directly before, whatever its kind. As after_data asks for a
            // file's path, a second anonymous mapping in a row does not inherit the group.
            previous = header;
            previous_group = group;
            continue;
        }
        if (current == nullptr) {
            continue;
        }
        long* field = line.rfind("Private_Clean:", 0) == 0   ? &current->clean_kib
                      : line.rfind("Private_Dirty:", 0) == 0 ? &current->dirty_kib
                                                             : nullptr;
        // Both counter names are 14 characters long, so the number is read from the same place for
        // either.
        if (field != nullptr) {
            *field += std::strtol(line.c_str() + 14, nullptr, 10);
        }
    }
    // Groups without private memory are dropped at the end, since their counters come after the
    // header that creates them.
    std::erase_if(groups, [](const MappingMemory& g) { return g.clean_kib + g.dirty_kib == 0; });
    // Stable, so groups of equal rank, such as the libraries, keep the order in which they first
    // appeared.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const MappingMemory& a, const MappingMemory& b) {
                         return mapping_group_rank(a.mapping) < mapping_group_rank(b.mapping);
                     });
    return groups;
}

std::vector<MappingMemory> memory_by_mapping(pid_t pid, const std::string& program_path) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return parse_smaps(text, base_name(program_path));
}

void end_session(Session& session, const std::vector<std::string>& quit_keys, int grace_ms) {
    if (session.pid <= 0) {
        return;
    }
    // With min_bytes 0 the rule needs no output: read_burst returns after 100 ms of quiet, or
    // after grace_ms at the latest. Reading matters here, because a program blocked on a full
    // terminal buffer could not go on to quit.
    WaitRule drain;
    drain.min_bytes = 0;
    drain.idle_ms = 100;
    drain.timeout_ms = grace_ms;
    for (const std::string& keys : quit_keys) {
        if (reap(session, WNOHANG) || session.hung_up) {
            break;
        }
        send_keys(session, keys);
        read_burst(session, Clock::now(), drain);
    }
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(grace_ms);
    while (!reap(session, WNOHANG) && Clock::now() < deadline) {
        if (session.hung_up) {
            // After a hang-up read_burst returns at once, so without this pause the loop would
            // spin until the program is reaped.
            usleep(10000);
        } else {
            read_burst(session, Clock::now(), drain);
        }
    }
    if (!reap(session, WNOHANG)) {
        kill(session.pid, SIGTERM);
        usleep(200000);
    }
    if (!reap(session, WNOHANG)) {
        kill(session.pid, SIGKILL);
    }
    // Blocks until the program is gone, which SIGKILL brings about if nothing before did, and so
    // fills in session.usage. If it was reaped above, this returns at once.
    reap(session, 0);
    close(session.master);
    session.master = -1;
}
