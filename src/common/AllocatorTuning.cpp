#include "AllocatorTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace QuorvelCommon {

void tuneAllocator()
{
#if defined(__GLIBC__)
    // Buffers up to 8 MiB come from the heap, and up to 16 MiB of free heap
    // top stays with the process between uses.
    constexpr int kMappedFrom = 8 * 1024 * 1024;
    constexpr int kTrimAbove = 16 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kTrimAbove);
#endif
}

void giveFreeHeapBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace QuorvelCommon
