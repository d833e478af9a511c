#pragma once
#include <QtGlobal>

// How the C library's allocator treats the large blocks the job is made of. An item's texts are
// megabytes each and are replaced whole whenever it regenerates; the old ones go first, so that
// the new ones can take their memory. glibc gives blocks above a threshold (128 KiB at start,
// raised only as such blocks are freed) straight back to the system and maps fresh pages for
// the next: a job read from a project holds its texts in such blocks, and its first
// regeneration then returns every item's memory and faults new pages in for every new text.
// Kept in the heap, the freed blocks are taken again by the new texts.
namespace MemoryReuse {

// Large blocks (up to the allocator's own ceiling) stay in the heap, and freed memory at the
// heap's end is kept up to a few of them. Called once, first thing in the program; does
// nothing on a C library without these settings.
void KeepLargeBlocksInHeap();

// Asks the system to back a large buffer that is about to be written (hundreds of megabytes of
// NC output) with huge pages where it can: the buffer is faulted in 2 MiB at a time instead of
// 4 KiB, and on some virtual machines each fault costs as much as writing several pages. Only
// the whole 2 MiB blocks inside the range are affected; nothing happens for a small range or on a
// system without transparent huge pages.
void PreferHugePages(const void* data, qsizetype bytes);

// Gives the system back the whole free pages inside the heap (the large blocks kept there are
// otherwise resident until they are taken again): called after a large copy has released its
// sources piece by piece, so that the copy and all its sources are never resident together.
// Does nothing on a C library without it.
void ReturnFreePages();

} // namespace MemoryReuse
