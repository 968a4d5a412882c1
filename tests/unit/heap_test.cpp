// The allocator's set-up for the GL driver: a buffer of the size and alignment that Mesa asks
// for, freed and asked for again over and over as it is while the frames run, must come back
// without costing page faults once the heap has made room for it. Without the set-up every one
// of them is a fresh mapping, faulted in page by page; with only half of it, the heap is
// shrunk under each freed buffer, and the same happens.
#include "app/app.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

const std::size_t DRIVER_BUFFER_BYTES = 524336; // Mesa's vertex buffer of 512 KiB, with its header
const std::size_t PAGE_BYTES = 4096;            // the buffer's alignment, and the unit of a fault
const int WARM_UP_CYCLES = 16; // the heap grows by a few buffers before a freed one fits again
const int CYCLES = 32;         // buffers counted

long minorFaultsSoFar() {
    rusage usage = {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Asks for one buffer, writes to every page of it as the driver fills it, and frees it again.
// The writes go through a volatile pointer, or the compiler would drop them as never read.
void useOneBuffer() {
    void *buffer = nullptr;
    ASSERT_EQ(posix_memalign(&buffer, PAGE_BYTES, DRIVER_BUFFER_BYTES), 0);
    volatile unsigned char *bytes = static_cast<unsigned char *>(buffer);
    for (std::size_t offset = 0; offset < DRIVER_BUFFER_BYTES; offset += PAGE_BYTES) {
        bytes[offset] = 1;
    }
    std::free(buffer);
}

bool allocatorIsReplaced() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
    return true;
#endif
    return false;
}

} // namespace

TEST(DriverBuffers, AFreedBufferIsHandedOutAgainWithoutPageFaults) {
    if (allocatorIsReplaced()) {
        GTEST_SKIP() << "AddressSanitizer brings an allocator of its own";
    }
    keepDriverBuffersOnHeap();
    for (int cycle = 0; cycle < WARM_UP_CYCLES; ++cycle) {
        useOneBuffer();
    }

    const long before = minorFaultsSoFar();
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        useOneBuffer();
    }
    const long faults = minorFaultsSoFar() - before;

    // A buffer mapped afresh would cost 128 faults or more; a reused one costs none.
    EXPECT_LT(faults, CYCLES) << faults << " page faults for " << CYCLES << " buffers";
}
