#include "MemoryReuse.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryReuse {

void KeepLargeBlocksInHeap()
{
#if defined(__GLIBC__)
    // 32 MiB is the largest threshold glibc accepts on 64-bit systems; a program of a million
    // lines has texts beyond it, which are mapped as before.
    constexpr int kLargestHeapBlock = 32 << 20;
    // Freed memory at the end of the heap is given back only beyond a few blocks of that size.
    constexpr int kKeptAtHeapEnd = 4 * kLargestHeapBlock;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptAtHeapEnd);
#endif
}

} // namespace MemoryReuse
