// The heap's free pages go back through the C library's allocator (malloc_trim). The stack's
// are those below the caller's frame: madvise with MADV_DONTNEED drops them from the stack's
// mapping, which stays as large as it was, and a page touched again comes back zeroed. The range
// runs STACK_HANDED_BACK below the frame; the kernel keeps a gap of a megabyte or more below a
// stack where it maps nothing else, so the part of the range the stack has not reached maps
// nothing, and madvise leaves it out.
#include "system/spare_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr std::uintptr_t STACK_HANDED_BACK = 256 * 1024;
// Pages right below the frame are kept: the calls made from here still use them.
constexpr std::uintptr_t STACK_KEPT_BELOW = 2;

// Gives back the stack's pages below `frame`.
[[gnu::noinline]] void hand_back_stack_below(const volatile char* frame) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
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

void hand_back_spare_memory() {
    malloc_trim(0);
    volatile char frame = 0;
    hand_back_stack_below(&frame);
}
