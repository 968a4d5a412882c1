// The C library's allocator, set up once at start for the GL driver's sake. The program itself
// allocates nothing, but the driver does, in the drawing thread, while the frames run.
//
// Mesa gathers the vertices of the frames in a buffer of 512 KiB and, every eight or nine
// frames, when it is full, frees it and asks posix_memalign for another of the same size.
// glibc hands out a block that large as a mapping of its own. Its threshold for that rises as
// such blocks are freed, but stops a few bytes short of this request, so every new buffer is
// fresh memory from the kernel: some 130 page faults, each page zeroed, and the old buffer
// unmapped. One frame in eight then takes more than a millisecond longer than the others,
// which the user sees as a stutter.
//
// Two settings keep such blocks on the heap, where a freed buffer is simply handed out again:
//   - no block under 1 MiB gets a mapping of its own;
//   - the heap is not shrunk until 16 MiB at its top are free. The freed buffer lies at the
//     top of the heap; with glibc's usual 128 KiB the heap would be shrunk under it at once,
//     and the next buffer would be faulted in again just as before.
// Both are needed. Setting them also stops glibc from adjusting them on its own. The price is
// about 1.5 MiB that stay resident.
//
// The two settings are glibc's own. Other C libraries (Windows' runtime, the browser's) keep
// large blocks in their own ways and have nothing of the kind to set, so there the set-up does
// nothing.
#include "app/app.h"

#include <cstdlib> // a C library header: glibc's define __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>

static const int MMAP_THRESHOLD = 1024 * 1024;      // bytes: smaller blocks come from the heap
static const int TRIM_THRESHOLD = 16 * 1024 * 1024; // bytes of free heap top kept before shrinking
#endif

void keepDriverBuffersOnHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
    mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD);
#endif
}
