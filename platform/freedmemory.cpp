#include "platform/freedmemory.h"

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

void setUpMemoryAllocator()
{
#if defined(__GLIBC__)
    // A fixed threshold: blocks from 128 KiB up (the records' lists, the index, the text
    // buffers) are mapped on their own and go back whole when freed. Left to itself the C library
    // raises the threshold to the largest block freed so far, and from the first reload on such
    // blocks are cut out of the arenas, whose pages stay with the process. The arenas themselves
    // stay one per thread as the library hands them out: bounded, the GUI thread waits for the
    // loads' allocations and the trims on the arena it shares with them.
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
