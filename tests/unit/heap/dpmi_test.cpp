/*
 * Tests a DPMI-style memory service that hands out blocks of one linear address space by handle,
 * and resizes, limits and resets them. Addresses are offsets into that space, and the tests reach
 * the bytes through the base address. Most tests leave their blocks allocated, so they compare
 * addresses with one another instead of expecting fixed values. An environment variable sets the
 * limit, and the fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/dpmi.h"

namespace {

// The base is asked for on each access, because dpmiReset takes it back to null and a pointer kept
// from before would be stale.
uint8_t* host(uint32_t linear) { return dpmiLinearBase() + linear; }

class DpmiTest : public testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, so a limit left set cannot make the next
    // test's allocations fail.
    void TearDown() override { unsetenv("KOB_DPMI_LIMIT"); }
};

TEST_F(DpmiTest, BlocksArePagesOfTheSpaceAndNeverAtZero) {
    DpmiMemoryBlock a, b;
    ASSERT_TRUE(dpmiAllocateMemory(5000, &a));
    ASSERT_TRUE(dpmiAllocateMemory(4096, &b));
    EXPECT_NE(a.handle, b.handle);
    for (const DpmiMemoryBlock& block : {a, b}) {
        EXPECT_GE(block.address, 4096u);
        EXPECT_EQ(block.address % 4096, 0u);
    }
    // Either order in the space is fine as long as the blocks do not overlap: a takes 8192 bytes
    // for its 5000, b takes 4096.
    EXPECT_TRUE(b.address >= a.address + 8192 || b.address + 4096 <= a.address);
    std::memset(host(a.address), 0xA5, 8192);  // 5000 bytes take two pages
    std::memset(host(b.address), 0x5A, 4096);
    EXPECT_EQ(host(a.address)[8191], 0xA5);
    DpmiMemoryBlock none;
    EXPECT_FALSE(dpmiAllocateMemory(0, &none));
}

TEST_F(DpmiTest, ResizeGrowsInPlaceWhenTheSpaceAfterIsFree) {
    DpmiMemoryBlock block, resized;
    ASSERT_TRUE(dpmiAllocateMemory(8 * 4096, &block));
    ASSERT_TRUE(dpmiResizeMemory(block.handle, 4096, &resized));  // gives back the space after it
    EXPECT_EQ(resized.address, block.address);
    std::memset(host(block.address), 0x11, 4096);
    // Nothing was allocated since the shrink, so the seven pages given back are still free and the
    // block can grow where it is.
    ASSERT_TRUE(dpmiResizeMemory(block.handle, 8 * 4096, &resized));
    EXPECT_EQ(resized.address, block.address);
    EXPECT_EQ(resized.handle, block.handle);
    EXPECT_EQ(host(block.address)[4095], 0x11);
    // Writing the last byte shows that the regrown pages can be used up to the end.
    host(block.address)[8 * 4096 - 1] = 1;
}

TEST_F(DpmiTest, ResizeMovesWithTheContentsWhenTheSpaceAfterIsTaken) {
    DpmiMemoryBlock block, neighbour, resized;
    ASSERT_TRUE(dpmiAllocateMemory(4 * 4096, &block));
    // Either right after the block, or the space after it is smaller than this.
    ASSERT_TRUE(dpmiAllocateMemory(4 * 4096, &neighbour));
    for (uint32_t i = 0; i < 4 * 4096; ++i) host(block.address)[i] = uint8_t(i * 13);
    ASSERT_TRUE(dpmiResizeMemory(block.handle, 16 * 4096, &resized));
    EXPECT_NE(resized.address, block.address);
    EXPECT_EQ(resized.handle, block.handle);
    for (uint32_t i = 0; i < 4 * 4096; ++i) ASSERT_EQ(host(resized.address)[i], uint8_t(i * 13)) << i;
    host(resized.address)[16 * 4096 - 1] = 1;
    // the block is found under its handle at the new place
    DpmiMemoryBlock again;
    // Asking for the size the block already has changes nothing, so this serves as a lookup of the
    // handle's address.
    ASSERT_TRUE(dpmiResizeMemory(block.handle, 16 * 4096, &again));
    EXPECT_EQ(again.address, resized.address);
}

TEST_F(DpmiTest, PagesGivenBackReadAsZeroWhenTakenAgain) {
    DpmiMemoryBlock block, neighbour, resized;
    ASSERT_TRUE(dpmiAllocateMemory(16 * 4096, &block));
    ASSERT_TRUE(dpmiAllocateMemory(4096, &neighbour));  // keeps the space around in use
    std::memset(host(block.address), 0xC3, 16 * 4096);
    // Gives back 15 of the 16 pages. The first one must keep its 0xC3 through both calls, while
    // the others must not show the old bytes when they return.
    ASSERT_TRUE(dpmiResizeMemory(block.handle, 4096, &resized));
    ASSERT_TRUE(dpmiResizeMemory(block.handle, 16 * 4096, &resized));
    ASSERT_EQ(resized.address, block.address);
    EXPECT_EQ(host(block.address)[4095], 0xC3);
    for (uint32_t i = 4096; i < 16 * 4096; ++i) ASSERT_EQ(host(block.address)[i], 0) << i;
    // A block that spans several huge pages, given back whole and taken again.
    DpmiMemoryBlock large, again;
    ASSERT_TRUE(dpmiAllocateMemory(5u << 20, &large));
    std::memset(host(large.address), 0x3C, 5u << 20);
    ASSERT_TRUE(dpmiResizeMemory(large.handle, 4096, &resized));
    ASSERT_TRUE(dpmiAllocateMemory(5u << 20, &again));
    // A step of 512 looks at 8 bytes in each 4096-byte page, enough to catch a page that was not
    // cleared without reading 5 MiB byte by byte.
    for (uint32_t i = 0; i < (5u << 20); i += 512) ASSERT_EQ(host(again.address)[i], 0) << i;
    EXPECT_EQ(host(large.address)[4095], 0x3C);
}

TEST_F(DpmiTest, LimitShrinksTheSpace) {
    DpmiMemoryBlock block, other;
    ASSERT_TRUE(dpmiAllocateMemory(4096, &block));
    // No block starts below address 4096, so a limit of 4096 leaves no room at all. The setting
    // takes effect at once, on a space already in use, and affects new requests but not the blocks
    // already handed out.
    setenv("KOB_DPMI_LIMIT", "4096", 1);
    EXPECT_FALSE(dpmiAllocateMemory(4096, &other));
    DpmiMemoryBlock resized{};
    EXPECT_FALSE(dpmiResizeMemory(block.handle, 1 << 20, &resized));
    DpmiFreeMemoryInfo info;
    ASSERT_TRUE(dpmiGetFreeMemoryInfo(&info));
    EXPECT_EQ(info.largestFreeBlock, 0u);
    unsetenv("KOB_DPMI_LIMIT");
    host(block.address)[4095] = 1;  // still there
    EXPECT_TRUE(dpmiAllocateMemory(4096, &other));
}

TEST_F(DpmiTest, FreeMemoryInfoGivesTheLargestBlockThatCouldBeHad) {
    DpmiFreeMemoryInfo info;
    ASSERT_TRUE(dpmiGetFreeMemoryInfo(&info));
    EXPECT_GT(info.largestFreeBlock, 0u);
    EXPECT_LE(info.largestFreeBlock, 0x7FFFFFFFu);
    EXPECT_EQ(info.unavailable[10], 0xFFFFFFFFu);
    // The limit may be written in hexadecimal as well as in decimal, and the largest free block
    // must stay below it.
    setenv("KOB_DPMI_LIMIT", "0x40000000", 1);
    ASSERT_TRUE(dpmiGetFreeMemoryInfo(&info));
    EXPECT_LT(info.largestFreeBlock, 0x40000000u);
}

TEST_F(DpmiTest, AResetGivesEveryBlockBackAndTheSpaceStartsOver) {
    DpmiMemoryBlock first, second, again;
    ASSERT_TRUE(dpmiAllocateMemory(8 * 4096, &first));
    ASSERT_TRUE(dpmiAllocateMemory(4096, &second));
    // Dirties the pages, so that the zero read after the reset shows they were cleared.
    std::memset(host(first.address), 0x5A, 8 * 4096);
    dpmiReset();
    EXPECT_EQ(dpmiLinearBase(), nullptr);
    // This has to come before the next allocation, since handles are given out from the start
    // again after a reset.
    EXPECT_FALSE(dpmiResizeMemory(second.handle, 4096, &again));  // its handle is gone
    ASSERT_TRUE(dpmiAllocateMemory(4096, &again));
    EXPECT_EQ(again.address, first.address);
    EXPECT_EQ(again.handle, first.handle);
    EXPECT_EQ(host(again.address)[0], 0);
}

TEST_F(DpmiTest, UnknownHandlesAreRefused) {
    DpmiMemoryBlock block;
    EXPECT_FALSE(dpmiResizeMemory(0, 4096, &block));
    EXPECT_FALSE(dpmiResizeMemory(0xFFFFFFFF, 4096, &block));
}

}  // namespace
