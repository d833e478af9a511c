#pragma once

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

} // namespace MemoryReuse
