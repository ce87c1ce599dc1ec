#include "platform/freedmemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    // Trims every arena, not only the top of each heap: free pages in the middle go back as well.
    malloc_trim(0);
#endif
}

} // namespace platform
