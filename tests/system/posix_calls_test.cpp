// The write-it-all loop over a pipe that is full, so that a write blocks until a signal
// interrupts it: given up or made again as the caller asks; and writes at an offset of a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "system/posix_calls.h"
#include "tests/support/test_run.h"

namespace {

void note_alarm(int) {}

// A pipe filled to the last byte it takes, with a SIGALRM handler that interrupts a write
// (no SA_RESTART) and an alarm due shortly.
struct FullPipe {
    int ends[2] = {-1, -1};
    std::size_t filled = 0;
    struct sigaction before = {};

    FullPipe() {
        EXPECT_EQ(pipe(ends), 0);
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const std::string block(4096, 'f');
        for (ssize_t written = 0; written >= 0;) {
            written = write(ends[1], block.data(), block.size());
            filled += written > 0 ? static_cast<std::size_t>(written) : 0;
        }
        fcntl(ends[1], F_SETFL, 0);
        struct sigaction action = {};
        action.sa_handler = note_alarm;
        sigaction(SIGALRM, &action, &before);
        itimerval due = {};
        due.it_value.tv_usec = 50'000;
        setitimer(ITIMER_REAL, &due, nullptr);
    }
    ~FullPipe() {
        sigaction(SIGALRM, &before, nullptr);
        close(ends[0]);
        close(ends[1]);
    }
};

TEST(WriteAll, AnInterruptedWriteIsGivenUpWhenAskedTo) {
    FullPipe full;
    errno = 0;
    EXPECT_FALSE(write_all(full.ends[1], "more", OnInterrupt::GIVE_UP));
    EXPECT_EQ(errno, EINTR);
}

TEST(WriteAll, AnInterruptedWriteIsMadeAgainAndEveryByteArrives) {
    FullPipe full;
    // The reader starts after the alarm and never takes the signal itself.
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm_only, nullptr);
    std::string read_back;
    std::thread reader([&] {
        usleep(200'000);
        char buffer[4096];
        for (ssize_t count = 1; count > 0;) {
            count = read(full.ends[0], buffer, sizeof buffer);
            read_back.append(buffer, count > 0 ? static_cast<std::size_t>(count) : 0);
        }
    });
    pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
    const std::string text(100'000, 'x');
    EXPECT_TRUE(write_all(full.ends[1], text, OnInterrupt::RETRY));
    close(full.ends[1]);
    full.ends[1] = -1;
    reader.join();
    EXPECT_EQ(read_back, std::string(full.filled, 'f') + text);
}

TEST(WriteAll, WritesAtAnOffsetWithoutMovingTheDescriptor) {
    TempDir dir;
    const std::string path = (dir / "f").string();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(write_all(fd, "start", OnInterrupt::GIVE_UP));
    EXPECT_TRUE(write_all(fd, "XY", OnInterrupt::GIVE_UP, 1));
    EXPECT_TRUE(write_all(fd, "!", OnInterrupt::GIVE_UP));
    close(fd);
    EXPECT_EQ(read_file(dir / "f"), "sXYrt!");
}

} // namespace
