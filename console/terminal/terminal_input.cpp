// Keys from the terminal: raw bytes read with poll and read, decoded into a queue of keys.
//
// From a terminal the bytes go through the key decoder, which reads typed characters in the
// locale's encoding (set at start, before the input); a prefix that could still become a
// longer key waits for ESCAPE_DELAY_MS after its last byte, then is resolved. From
// redirected standard input every byte is a key of that code and the end is END_OF_INPUT.
// Each wait also wakes for a resize (the screen is shown again, no key results) and for a
// signal noted by the handlers, which ends the program. While the terminal is too small to show
// the page, keys typed at it are dropped with a bell, except End.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

#include "console/terminal/terminal.h"
#include "console/terminal/terminal_internal.h"
#include "console/terminal_seam.h"
#include "system/failure.h"
#include "system/posix_calls.h"

namespace {

constexpr std::size_t READ_BYTES = 4096;

// Milliseconds of the monotonic clock, which no change of the system's time moves.
std::int64_t monotonic_ms() {
    return monotonic_ns() / 1'000'000;
}

// Milliseconds until the pending prefix is due to be resolved; -1 when nothing is pending.
[[gnu::hot]] int escape_wait_ms(const TerminalState& state) {
    if (!has_pending(state.decoder)) {
        return -1;
    }
    const std::int64_t waited = monotonic_ms() - state.pending_since_ms;
    return static_cast<int>(std::clamp<std::int64_t>(ESCAPE_DELAY_MS - waited, 0, ESCAPE_DELAY_MS));
}

[[gnu::hot]] void expire_if_due(TerminalState& state) {
    if (escape_wait_ms(state) == 0) {
        expire_pending(state.decoder, state.keys.keys);
    }
}

// While the notice is shown nothing of the page can be seen, so no key may act: each key typed
// at the terminal is dropped with a bell, up to an End, which still ends the program.
[[gnu::hot]] void drop_keys_while_notice(TerminalState& state) {
    if (state.input_is_bytes || !presenter_shows_notice()) {
        return;
    }
    const KeyString end_key = {KeyKind::SCAN, SCAN_END};
    int bells = 0;
    while (!state.keys.empty() && state.keys.front() != end_key) {
        if (state.keys.front().kind != KeyKind::DROPPED) {
            ++bells;
        }
        state.keys.pop_front();
    }
    ring_bell_now(bells);
}

// Takes in what one read gives. A terminal that reads as ended has hung up, which ends the
// program as its SIGHUP would; redirected input that ends gives END_OF_INPUT.
[[gnu::hot]] void take_input(TerminalState& state) {
    char buffer[READ_BYTES];
    const ssize_t count = read(state.input_fd, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count <= 0) {
        if (!state.input_is_bytes) {
            terminate_by_signal(SIGHUP);
        }
        state.input_ended = true;
        return;
    }
    const std::string_view bytes(buffer, static_cast<std::size_t>(count));
    if (state.input_is_bytes) {
        for (const unsigned char byte : bytes) {
            state.keys.keys.push_back({KeyKind::CHARACTER, byte});
        }
        return;
    }
    decode_keys(state.decoder, bytes, state.keys.keys);
    drop_keys_while_notice(state);
    if (has_pending(state.decoder)) {
        state.pending_since_ms = monotonic_ms();
    }
}

void drain(int fd) {
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

// Waits up to timeout_ms (-1: without limit) for input, a resize or a signal, and handles
// what came: input is read and decoded, a resize shows the screen again.
void wait_for_input(TerminalState& state, int timeout_ms) {
    end_if_signalled();
    struct pollfd watched[3] = {
        {state.input_ended ? -1 : state.input_fd, POLLIN, 0},
        {state.resize_fd, POLLIN, 0},
        {signal_wakeup_fd(), POLLIN, 0},
    };
    const int ready = poll(watched, 3, timeout_ms);
    end_if_signalled();
    if (ready <= 0) {
        return;
    }
    // Input first: keys typed at a terminal too small for the page are dropped even when this
    // wait also brings the resize that makes room. Keys still queued when a terminal shrinks
    // below the minimum are dropped too: while the notice is shown no key acts.
    if (watched[0].revents != 0) {
        take_input(state);
    }
    if (watched[1].revents != 0) {
        drain(state.resize_fd);
        if (take_continued()) {
            present_after_continue();
        } else {
            present_after_resize();
        }
    }
}

KeyString take_key(TerminalState& state) {
    const KeyString key = state.keys.front();
    state.keys.pop_front();
    return key;
}

} // namespace

void start_input(const std::string& terminal_name, bool stdin_redirected, TypedEncoding encoding) {
    TerminalState& state = terminal_state();
    state.input_is_bytes = stdin_redirected;
    state.input_fd = state.tty_fd >= 0 && !stdin_redirected ? state.tty_fd : STDIN_FILENO;
    if (stdin_redirected) {
        return; // every byte is a key: no decoder, and no terminfo entry to read for one
    }
    state.decoder = make_key_decoder(state.tty_fd >= 0 ? current_key_sequences()
                                                       : terminfo_key_sequences(terminal_name),
                                     encoding);
}

[[gnu::hot]] bool terminal_key_waiting() {
    TerminalState& state = terminal_state();
    if (!state.keys.empty() || state.input_ended) {
        return true;
    }
    // Only the keys are looked at: a resize or a signal is taken by the wait that follows.
    struct pollfd input = {state.input_ended ? -1 : state.input_fd, POLLIN, 0};
    if (poll(&input, 1, 0) > 0) {
        take_input(state);
    }
    expire_if_due(state);
    drop_keys_while_notice(state);
    return !state.keys.empty() || state.input_ended;
}

[[gnu::hot]] KeyString terminal_read_key() {
    TerminalState& state = terminal_state();
    for (;;) {
        drop_keys_while_notice(state);
        if (!state.keys.empty()) {
            return take_key(state);
        }
        if (state.input_ended) {
            return {KeyKind::END_OF_INPUT, 0};
        }
        wait_for_input(state, escape_wait_ms(state));
        expire_if_due(state);
    }
}

// Bytes from a file or a pipe are the input itself, not keys typed ahead: they stay.
void terminal_discard_keys() {
    TerminalState& state = terminal_state();
    if (state.input_is_bytes) {
        return;
    }
    state.keys.clear();
    state.decoder.pending.clear();
    char buffer[READ_BYTES];
    struct pollfd input = {state.input_fd, POLLIN, 0};
    while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0) {
        if (read(state.input_fd, buffer, sizeof buffer) <= 0) {
            break;
        }
    }
}

void terminal_write_output(std::string_view bytes) {
    write_fully(STDOUT_FILENO, bytes);
}

void terminal_pause_ms(int milliseconds) {
    struct timespec remaining = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
        end_if_signalled();
    }
}
