#include "platform/freedmemory.h"

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

void boundMemoryArenas()
{
#if defined(__GLIBC__)
    // One arena: what one load freed is where the next load allocates, whichever thread runs it.
    mallopt(M_ARENA_MAX, 1);
    // A fixed threshold: blocks from 128 KiB up (the records' lists, the index) are mapped on
    // their own and go back whole when freed. Left to itself the C library raises the threshold
    // to the largest block freed so far, and from the first reload on such lists are cut out of
    // the arena, whose pages stay with the process.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    // Trims every arena, not only the top of each heap: free pages in the middle go back as well.
    malloc_trim(0);
#endif
}

void preferLargePages(void* begin, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t large = std::uintptr_t(2) << 20;
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + large - 1) & ~(large - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(large - 1);
    if (end > first)
        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

} // namespace platform
