#pragma once

#include <cstddef>

namespace platform {

// Sets up the C library's allocator for a program that replaces large data now and then: large
// blocks are always mapped on their own, so they go back to the system whole when freed and a
// reload leaves the process no larger than the first load did. Call it first thing in main,
// before any thread starts; where the C library has no such setting it does nothing.
void setUpMemoryAllocator();

// Gives memory the program has freed back to the system. The C library keeps what a thread frees
// in that thread's own arena for later use by it, so after a large structure was freed on a worker
// thread the process stays as large as before until this is called; the program's own data is
// untouched. Takes a few milliseconds per hundred megabytes freed: call it off the GUI thread,
// right after such a release.
void returnFreedMemory();

// Asks the system to back a large block that is about to be filled with large pages where it
// can: one page fault per two megabytes instead of one per four kilobytes. Only the whole large
// pages inside the block are affected; a system without them, or a small block, is left as it is.
void preferLargePages(void* begin, std::size_t bytes);

} // namespace platform
