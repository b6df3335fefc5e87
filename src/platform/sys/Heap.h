#pragma once

// Keeps memory the program frees in its heap instead of handing it back to the system at
// once (glibc's allocator; elsewhere nothing changes). Set once at start, before the first
// large allocation.
//
// The table layer caches rows by the thousand and drops them together (a range read again,
// a walk past its cache), and a print job's PDF writer hands out page buffers of 10 MB. Under
// the allocator's defaults each drop returns the top of the heap, or an mmapped block, to the
// system, and the next read faults the same pages in again: on a walk of an estimate's lines
// that took more time in the kernel than the reading itself. Up to 64 MB freed stay in the
// heap, and blocks up to 32 MB come from it, so the pages are used again.
void keepFreedMemoryInHeap();
