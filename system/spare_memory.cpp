// The heap's free pages go back through the C library's allocator (malloc_trim). The stack's
// are those below the caller's frame: madvise with MADV_DONTNEED drops them from the stack's
// mapping, which stays as large as it was, and a page touched again comes back zeroed. The range
// runs STACK_HANDED_BACK below the frame; the kernel keeps a gap of a megabyte or more below a
// stack where it maps nothing else, so the part of the range the stack has not reached maps
// nothing, and madvise leaves it out.
//
// The pages of the program's segments that it never writes (its code, its read-only data and
// the loader's tables, which the loader is done with once the program runs) are the program
// file's own, unchanged: dropped from the mapping, each comes back from the page cache when it
// is used again. But on a fault the kernel maps all the cached pages around it within the same
// mapping (fault-around, 64 KiB), so each segment's mapping is first cut into mappings of one
// page each, which madvise does where neighbouring pages get different advice (MADV_RANDOM on
// every other page; it only changes read-ahead on a page-cache miss). Then what runs after
// start-up maps its own pages and no others. The code of the hand-back and what the editing
// loop runs is kept in one place (the functions marked hot, cmake/code_placement.ld), so after
// it the few pages of that group come back, and a key that runs other code maps a page of it,
// not 64 KiB. The writable segment is never handed back: its pages hold what the loader and the
// program wrote (its relocated part is read-only only from the loader's mprotect on).
//
// A page of those segments that was written to (a debugger's or a probe's breakpoint) is a copy
// of the program's own that dropping would lose: where one has such a page, none of them is
// handed back, nor where that cannot be told.
#include "system/spare_memory.h"

#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr std::uintptr_t STACK_HANDED_BACK = 256 * 1024;
// Pages right below the frame are kept: the calls made from here still use them.
constexpr std::uintptr_t STACK_KEPT_BELOW = 2;

// The bits of a page's entry in /proc/self/pagemap: mapped, and a page of a file (or shared).
constexpr std::uint64_t PAGE_PRESENT = std::uint64_t{1} << 63;
constexpr std::uint64_t PAGE_OF_FILE = std::uint64_t{1} << 61;

// The whole pages of a range of addresses.
struct PageRange {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

std::uintptr_t page_size() {
    return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
}

// The program's segments that it never writes (its code, its read-only data, the loader's
// tables): the whole pages of each that no other segment shares.
struct ProgramPages {
    std::array<PageRange, 8> ranges;
    std::size_t count = 0;
};

// Stores the program's read-only segments. The first object dl_iterate_phdr lists is the
// program itself; its callback ends the walk there.
int find_read_only_segments(dl_phdr_info* info, std::size_t, void* found) {
    const std::uintptr_t page = page_size();
    auto& pages = *static_cast<ProgramPages*>(found);
    for (int i = 0; i < info->dlpi_phnum && pages.count < pages.ranges.size(); ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0 || segment.p_memsz == 0) {
            continue;
        }
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        const std::uintptr_t end = start + segment.p_memsz;
        PageRange range = {(start + page - 1) & ~(page - 1), (end + page - 1) & ~(page - 1)};
        // A page shared with the next segment is that segment's mapping.
        for (int j = 0; j < info->dlpi_phnum; ++j) {
            const ElfW(Phdr)& other = info->dlpi_phdr[j];
            const std::uintptr_t other_start = info->dlpi_addr + other.p_vaddr;
            if (other.p_type == PT_LOAD && other_start >= end && other_start < range.end) {
                range.end = other_start & ~(page - 1);
            }
        }
        if (range.end > range.start) {
            pages.ranges[pages.count++] = range;
        }
    }
    return 1;
}

// Whether no page of `pages` is mapped as a copy of its own rather than the file's page; false
// too where the page map cannot be read.
bool is_unwritten(int map, PageRange pages) {
    const std::uintptr_t page = page_size();
    std::array<std::uint64_t, 64> entries;
    bool unwritten = true;
    for (std::uintptr_t at = pages.start; unwritten && at < pages.end;) {
        const std::uintptr_t count = std::min<std::uintptr_t>((pages.end - at) / page, 64);
        const auto bytes = static_cast<ssize_t>(count * sizeof(std::uint64_t));
        if (pread(map, entries.data(), static_cast<std::size_t>(bytes),
                  static_cast<off_t>(at / page * sizeof(std::uint64_t))) != bytes) {
            unwritten = false;
        }
        for (std::uintptr_t i = 0; unwritten && i < count; ++i) {
            unwritten = (entries[i] & PAGE_PRESENT) == 0 || (entries[i] & PAGE_OF_FILE) != 0;
        }
        at += count * page;
    }
    return unwritten;
}

// The program's read-only pages, each made a mapping of its own and still mapped; none where
// they are not to be handed back.
ProgramPages split_read_only_pages() {
    ProgramPages pages;
    dl_iterate_phdr(find_read_only_segments, &pages);
    const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    bool unwritten = map >= 0;
    for (std::size_t i = 0; unwritten && i < pages.count; ++i) {
        unwritten = is_unwritten(map, pages.ranges[i]);
    }
    if (map >= 0) {
        close(map);
    }
    if (!unwritten) {
        return {};
    }
    const std::uintptr_t page = page_size();
    for (std::size_t i = 0; i < pages.count; ++i) {
        for (std::uintptr_t at = pages.ranges[i].start + page; at < pages.ranges[i].end;
             at += 2 * page) {
            madvise(reinterpret_cast<void*>(at), page, MADV_RANDOM);
        }
    }
    return pages;
}

// Gives back the stack's pages below `frame`.
[[gnu::noinline, gnu::hot]] void hand_back_stack_below(const volatile char* frame,
                                                       std::uintptr_t page) {
    const std::uintptr_t end =
        (reinterpret_cast<std::uintptr_t>(frame) & ~(page - 1)) - STACK_KEPT_BELOW * page;
    if (end <= STACK_HANDED_BACK) {
        return;
    }
    const std::uintptr_t start = end - STACK_HANDED_BACK;
    // Part of the range is not mapped: madvise says so (ENOMEM) and gives back the rest.
    madvise(reinterpret_cast<void*>(start), STACK_HANDED_BACK, MADV_DONTNEED);
}

} // namespace

[[gnu::hot]] void hand_back_spare_memory() {
    malloc_trim(0);
    const std::uintptr_t page = page_size();
    // From the drop of the code on, only the hot group's code runs until the editing loop.
    const ProgramPages pages = split_read_only_pages();
    for (std::size_t i = 0; i < pages.count; ++i) {
        const PageRange range = pages.ranges[i];
        madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_DONTNEED);
    }
    volatile char frame = 0;
    hand_back_stack_below(&frame, page);
}
