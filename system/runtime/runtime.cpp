// The little of the C++ run-time that the two programs need, so that they load no C++ library.
//
// The programs are built without exceptions, and the standard containers they use are
// templates compiled into them; what those templates still call outside themselves is the
// global allocation and the report of a misuse (a length or position past the end, an
// allocation too large). Allocation is the C library's; when it fails the program ends with the
// failure report "Out of memory"; when a container is misused it aborts, and the fault handler
// gives the terminal back and reports, as it does for an uncaught exception. Linked into the
// programs only: tests and sanitizer builds keep the C++ library's own. The names of the misuse
// reports are those that GCC's library headers call; should a compiler's templates call others, the
// link takes libstdc++ again, and tools/check-install, which refuses a program that loads it, says
// so.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "system/failure.h"

namespace {

void* allocate(std::size_t size) {
    void* const block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        report_out_of_memory();
    }
    return block;
}

} // namespace

[[gnu::hot]] void* operator new(std::size_t size) {
    return allocate(size);
}

void* operator new[](std::size_t size) {
    return allocate(size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

[[gnu::hot]] void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

// What the standard library's templates call where they would throw.
namespace std {

void __throw_bad_alloc() {
    report_out_of_memory();
}

void __throw_bad_array_new_length() {
    report_out_of_memory();
}

void __throw_length_error(const char*) {
    std::abort();
}

void __throw_logic_error(const char*) {
    std::abort();
}

void __throw_out_of_range(const char*) {
    std::abort();
}

void __throw_out_of_range_fmt(const char*, ...) {
    std::abort();
}

void __throw_invalid_argument(const char*) {
    std::abort();
}

} // namespace std
