// Handing back start-up's spare memory: the stack's pages below the caller's frame are given
// back, and the caller's own frame and those above it keep their values; the program's code and
// read-only data are dropped and cut into mappings of a page each, and run and read again as
// before; a page of code written to keeps its copy, and then none of them is handed back.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "system/spare_memory.h"

namespace {

constexpr std::size_t DEEP_BYTES = 96 * 1024;

std::uintptr_t page_size() {
    return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
}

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
    const std::uintptr_t page = page_size();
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
    const std::size_t page = page_size();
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

// The executable mappings of the test program's own file, from /proc/self/maps.
struct CodeMapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

std::vector<CodeMapping> code_mappings() {
    char exe[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::vector<CodeMapping> mappings;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; length > 0 && std::getline(maps, line);) {
        CodeMapping mapping;
        char perms[8] = {};
        int path_at = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %7s %*s %*s %*s %n", &mapping.start, &mapping.end,
                        perms, &path_at) >= 3 &&
            path_at > 0 && perms[2] == 'x' && line.substr(path_at) == exe) {
            mappings.push_back(mapping);
        }
    }
    return mappings;
}

// The pages of the program's code: from the first executable mapping's start to the last's end.
CodeMapping code_pages() {
    const std::vector<CodeMapping> mappings = code_mappings();
    return mappings.empty() ? CodeMapping{}
                            : CodeMapping{mappings.front().start, mappings.back().end};
}

// The entries of /proc/self/pagemap for the pages of `range`; empty where it cannot be read.
std::vector<std::uint64_t> page_entries(CodeMapping range) {
    const std::uintptr_t page = page_size();
    std::vector<std::uint64_t> entries((range.end - range.start) / page);
    const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    const auto bytes = static_cast<ssize_t>(entries.size() * sizeof(std::uint64_t));
    if (map < 0 || pread(map, entries.data(), static_cast<std::size_t>(bytes),
                         static_cast<off_t>(range.start / page * sizeof(std::uint64_t))) != bytes) {
        entries.clear();
    }
    if (map >= 0) {
        close(map);
    }
    return entries;
}

constexpr std::uint64_t PAGE_PRESENT = std::uint64_t{1} << 63;
constexpr std::uint64_t PAGE_OF_FILE = std::uint64_t{1} << 61;

std::size_t present_pages(const std::vector<std::uint64_t>& entries) {
    std::size_t present = 0;
    for (std::uint64_t entry : entries) {
        present += (entry & PAGE_PRESENT) != 0;
    }
    return present;
}

// Code that nothing in this test runs before the hand-back: its answer depends on every byte of
// its input (a text of the read-only data), so that a page of either mapped wrongly shows.
[[gnu::noinline]] std::uint32_t checksum(const std::string& text) {
    std::uint32_t sum = 2166136261u;
    for (unsigned char byte : text) {
        sum = (sum ^ byte) * 16777619u;
    }
    return sum;
}

// Ends the process: with 0 when every check held, else with 1 after telling the first that did
// not on stderr. The code tests run in a process of their own, started anew (the death tests'
// "threadsafe" style), so that each meets the code as the loader mapped it, whatever ran before.
[[noreturn]] void end_with(const char* failed) {
    if (failed != nullptr) {
        std::fprintf(stderr, "%s\n", failed);
    }
    std::fflush(stderr);
    _exit(failed == nullptr ? 0 : 1);
}

// Hands the code back and checks that it is cut into mappings of a page each, that only the
// pages run since are mapped, and that code not run before runs right.
[[noreturn]] void check_code_handed_back() {
    const std::uintptr_t page = page_size();
    const CodeMapping code = code_pages();
    const std::size_t pages = (code.end - code.start) / page;
    const std::size_t present_before = present_pages(page_entries(code));
    if (pages < 4 || present_before == 0 || code_mappings().size() >= pages / 2) {
        end_with("the code is not mapped as the loader maps it, or its page map cannot be read");
    }
    hand_back_spare_memory();
    if (code_mappings().size() != pages) {
        end_with("the code is not cut into mappings of a page each");
    }
    if (present_pages(page_entries(code)) >= present_before) {
        end_with("the code's pages are not dropped");
    }
    end_with(checksum("the code runs again from the file") == 0xd9a40696u
                 ? nullptr
                 : "code run after the hand-back gives another answer");
}

// Writes a byte of code in place, with its own value, as a debugger's breakpoint does, hands
// the spare memory back and checks that the written page keeps its copy and that the code's
// mappings are as they were.
[[noreturn]] void check_written_code_kept() {
    const std::uintptr_t page = page_size();
    const CodeMapping code = code_pages();
    const auto written = reinterpret_cast<std::uintptr_t>(&checksum) & ~(page - 1);
    if (mprotect(reinterpret_cast<void*>(written), page, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) {
        end_with(nullptr); // code cannot be made writable here: nothing to check
    }
    auto* byte = reinterpret_cast<volatile unsigned char*>(&checksum);
    *byte = *byte;
    mprotect(reinterpret_cast<void*>(written), page, PROT_READ | PROT_EXEC);
    const std::size_t mappings_before = code_mappings().size();
    const std::size_t at = (written - code.start) / page;
    const std::vector<std::uint64_t> before = page_entries(code);
    if (before.size() <= at || (before[at] & (PAGE_PRESENT | PAGE_OF_FILE)) != PAGE_PRESENT) {
        end_with("the written page is not the process's own copy, or the page map cannot be read");
    }
    hand_back_spare_memory();
    const std::vector<std::uint64_t> after = page_entries(code);
    if (after.size() != before.size() ||
        (after[at] & (PAGE_PRESENT | PAGE_OF_FILE)) != PAGE_PRESENT) {
        end_with("the written page lost its copy");
    }
    if (code_mappings().size() != mappings_before) {
        end_with("the code was cut up though a page of it was written");
    }
    end_with(checksum("the code runs again from the file") == 0xd9a40696u
                 ? nullptr
                 : "code run after the hand-back gives another answer");
}

TEST(SpareMemoryDeathTest, TheCodeIsDroppedAndCutIntoMappingsOfAPageAndRunsAgain) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_code_handed_back(), testing::ExitedWithCode(0), "^$");
}

TEST(SpareMemoryDeathTest, NoCodeIsHandedBackWhereAPageOfItWasWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_written_code_kept(), testing::ExitedWithCode(0), "^$");
}

} // namespace
