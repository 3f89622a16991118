#include "allocator.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

// Written, and seen to be used, so the compiler keeps the allocation.
void* used_block(std::size_t size)
{
    void* block = std::malloc(size);
    std::memset(block, 1, size);
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

std::size_t mapped_bytes()
{
    return mallinfo2().hblkhd;
}

// glibc would serve the second block of each size from its heap, having raised
// the threshold when the first, mapped, was freed.
TEST(Allocator, MapsEachLargeBlockOfItsOwnAfterOneIsFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's";
#endif
    ovrel::tune_allocator();
    for (std::size_t size : { std::size_t { 2 } << 20, ovrel::own_mapping_threshold, std::size_t { 300 } << 10 }) {
        std::free(used_block(size));
        auto before = mapped_bytes();
        void* block = used_block(size);
        EXPECT_GE(mapped_bytes() - before, size) << size << " bytes";
        std::free(block);
        EXPECT_EQ(mapped_bytes(), before) << size << " bytes, given back";
    }
}

}
