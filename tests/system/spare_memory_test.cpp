// Handing back start-up's spare memory: the stack's pages below the caller's frame are given
// back, and the caller's own frame and those above it keep their values.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "system/spare_memory.h"

namespace {

constexpr std::size_t DEEP_BYTES = 96 * 1024;

// Touches DEEP_BYTES of stack below the caller, as a deep start-up call does, and returns where
// they lie.
[[gnu::noinline]] std::uintptr_t use_deep_stack() {
    volatile char deep[DEEP_BYTES];
    for (std::size_t at = 0; at < DEEP_BYTES; at += 512) {
        deep[at] = 1;
    }
    return reinterpret_cast<std::uintptr_t>(&deep[0]);
}

// How many of the pages in [start, start + bytes) are resident.
std::size_t resident_pages(std::uintptr_t start, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = start & ~(page - 1);
    const std::size_t count = (start + bytes - first + page - 1) / page;
    std::vector<unsigned char> residency(count);
    if (mincore(reinterpret_cast<void*>(first), count * page, residency.data()) != 0) {
        return 0;
    }
    std::size_t resident = 0;
    for (unsigned char flags : residency) {
        resident += flags & 1;
    }
    return resident;
}

[[gnu::noinline]] void hand_back_from_here(volatile std::uint64_t& canary) {
    const std::uintptr_t deep = use_deep_stack();
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // The lower part of the deep frame, well below this frame and the call about to be made.
    const std::size_t span = DEEP_BYTES / 2;
    ASSERT_EQ(resident_pages(deep, span), (span + page - 1) / page + (deep % page != 0));
    hand_back_spare_memory();
    EXPECT_EQ(resident_pages(deep, span), 0u);
    EXPECT_EQ(canary, 0x5150ACE5u);
}

TEST(SpareMemory, TheStackBelowTheCallerIsGivenBackAndItsFramesKept) {
    volatile std::uint64_t canary = 0x5150ACE5u;
    hand_back_from_here(canary);
    EXPECT_EQ(canary, 0x5150ACE5u);
}

} // namespace
