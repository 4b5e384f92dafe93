/*
 * Checks the heap's tracing, its dump and its consistency walk, which are switched on and off by
 * option words. Trace and dump go to a log file in the test's own directory, and the tests end the
 * trace before they read it back. The walk's messages go to the captured standard output and are
 * compared as whole strings. For the damage cases the tests write words straight into the heap's
 * headers, links and size words and then walk it.
 */
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "unit/heap/fresh_heap.h"

namespace {

// The messages are kept whole with their line ends, because the complete output is compared: one
// message too many fails as surely as a missing one.
const std::string activeBlock = "Heap error : Structure is trashed (Active Block)!\n";
const std::string freeBlock = "Heap error : Structure is trashed (Free Block)!\n";
const std::string terminator = "Heap error : Structure is trashed (Terminator)!\n";
const std::string notOrdered = "Heap warning : Hole structure is not ordered!\n";
const std::string activeForward = "Heap error : Hole structure contains active partitions (Forward)!\n";
const std::string notCircularForward = "Heap error : Hole structure is not circular (Forward)!\n";
const std::string activeBackwards = "Heap error : Hole structure contains active partitions (Backwards)!\n";
const std::string notCircularBackwards = "Heap error : Hole structure is not circular (Backwards)!\n";
const std::string notValid = "Heap error : Address is not valid!\n";

// Eight upper-case digits as in the log, so 100 gives 0x00000064.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%8.8X", value);
    return text;
}

// size is that of the whole block with its 4-byte size word but without the flag bits, so a
// request of 100 appears as 104.
struct DumpBlock {
    uint32_t size;
    bool active;
};
// The dump of a one-Mini-Heap heap whose blocks follow each other from the first.
std::string dumpOf(uint32_t header, uint32_t bigHole, uint32_t endHole, uint32_t active, uint32_t unused,
                   std::vector<DumpBlock> blocks, uint32_t size = 32756) {
    // Both rovers are written as zero, so the helper fits only heaps in which neither is set.
    std::string text = "\nMiniHeapRover      = 0x00000000\nLargeMiniHeapRover = 0x00000000\n";
    text += "\nMini-Heap " + hex(header) + "\n";
    text += "Size     = " + hex(size) + "\n";
    text += "BigHole  = " + hex(bigHole) + "\n";
    text += "EndHole  = " + hex(endHole) + "\n";
    text += "Active   = " + hex(active) + "\n";
    text += "Unused   = " + hex(unused) + "\n";
    // The first block follows the header, and each size leads to the next block. The sizes listed
    // must add up to the space between the header and the terminator, 32712 bytes in these tests.
    uint32_t address = header + miniHeapHeaderSize;
    for (const DumpBlock& block : blocks) {
        text += hex(address) + " : " + hex(block.size) + (block.active ? " Active\n" : " Unused\n");
        address += block.size;
    }
    return text + "*** Event End ***\n\n";
}

class HeapDiagnosticsTest : public FreshHeap {
protected:
    void SetUp() override {
        FreshHeap::SetUp();
        useOwnDirectory();
    }
};

TEST_F(HeapDiagnosticsTest, OneBlockHeapDumpsLineForLine) {
    heapOption("log");
    void* payload = memAlloc(100);
    heapOption("exit");
    uint32_t header = heap.firstMiniHeap;
    // 100 bytes and the size word make 104, and the rest of the 32712 bytes is one hole of 32608.
    // The one active block and the one hole give the two counts.
    EXPECT_EQ(heapLog(), "malloc(0x00000064) => " + hex(linear(payload)) + "\n" +
                             dumpOf(header, 0, untrackedEndHole, 1, 1, {{104, true}, {32608, false}}));
}

TEST_F(HeapDiagnosticsTest, TraceShowsEachRequestAndItsResult) {
    void* a = memAlloc(100);
    void* b = memAlloc(100);
    uint32_t header = heap.firstMiniHeap;
    // Switched on after the first two requests, so the log starts with the refused one. That entry
    // has no line end, and the free entry follows it on the same line.
    heapOption("Log");
    EXPECT_EQ(memAlloc(0), nullptr);  // refused before the work: no result, no dump
    memFree(a);
    void* c = memRealloc(b, 200);
    heapOption("exit");
    // The hole behind b is large enough, so b grows in place from 104 to 204 and the hole shrinks
    // by 100, from 32504 to 32404.
    ASSERT_EQ(c, b);
    EXPECT_EQ(heapLog(), "malloc(0x00000000)"
                         "free(" + hex(linear(a)) + ")\n" +
                             dumpOf(header, 104, untrackedEndHole, 1, 2, {{104, false}, {104, true}, {32504, false}}) +
                             "realloc(" + hex(linear(b)) + ",0x000000C8) => " + hex(linear(c)) + "\n" +
                             dumpOf(header, 104, untrackedEndHole, 1, 2, {{104, false}, {204, true}, {32404, false}}));
}

// A run of requests is traced as its memAlloc calls, up to the refused one:
// each request with its result and a dump.
TEST_F(HeapDiagnosticsTest, RunIsTracedAsItsRequests) {
    const uint32_t sizes[] = {100, 40, 0, 8};
    void* blocks[4] = {};
    heapOption("log");
    // The run stops at the request of 0 and returns the 2 blocks it got; the request of 8 after it
    // is not tried.
    EXPECT_EQ(memAllocRun(sizes, blocks, 4), 2);
    heapOption("exit");
    std::string log = heapLog();
    std::string first = "malloc(0x00000064) => " + hex(linear(blocks[0])) + "\n";
    std::string second = "*** Event End ***\n\nmalloc(0x00000028) => " + hex(linear(blocks[1])) + "\n";
    std::string refused = "*** Event End ***\n\nmalloc(0x00000000)";
    EXPECT_EQ(log.find(first), 0u) << log;
    EXPECT_NE(log.find(second), std::string::npos) << log;
    // The refused entry must be the very end of the log, with neither a result nor a dump after
    // it.
    EXPECT_EQ(log.rfind(refused), log.size() - refused.size()) << log;
    size_t dumps = 0;
    for (size_t at = log.find("*** Event End ***"); at != std::string::npos; at = log.find("*** Event End ***", at + 1))
        ++dumps;
    EXPECT_EQ(dumps, 2u);
}

TEST_F(HeapDiagnosticsTest, DumpShowsEveryMiniHeapInChainOrder) {
    void* big = memAlloc(32000);
    // The first block takes 32004 of the 32712 bytes and leaves 708. This one needs 1004, so it
    // forces a second Mini-Heap.
    void* other = memAlloc(1000);
    ASSERT_EQ(miniHeapCount(), 2u);
    heapOption("log");
    dumpHeap(heapList());
    heapOption("exit");
    std::string log = heapLog();
    size_t firstAt = log.find("\nMini-Heap " + hex(heap.index.chain[0].header) + "\n");
    size_t secondAt = log.find("\nMini-Heap " + hex(heap.index.chain[1].header) + "\n");
    ASSERT_NE(firstAt, std::string::npos);
    ASSERT_NE(secondAt, std::string::npos);
    EXPECT_LT(firstAt, secondAt);
    // 32000 + 4 is 0x7D04, and below 1000 + 4 is 0x3EC. Dump addresses are those of the size
    // words, 4 bytes before the payloads.
    EXPECT_NE(log.find(hex(linear(big) - 4) + " : 0x00007D04 Active\n"), std::string::npos);
    EXPECT_NE(log.find(hex(linear(other) - 4) + " : 0x000003EC Active\n"), std::string::npos);
    // 19 is the length of the end mark with its two line ends, so the log holds one dump that ends
    // there.
    EXPECT_EQ(log.find("*** Event End ***\n\n"), log.size() - 19);
}

TEST_F(HeapDiagnosticsTest, ExitWithoutLogDoesNothing) {
    heapOption("exit");
    EXPECT_EQ(heapOptions.log, 0);
    memAlloc(100);
    // Without the log option no file may be created, even after an exit and an allocation.
    EXPECT_EQ(std::fopen("heap.log", "r"), nullptr);
    heapOption("log");
    memAlloc(100);
    heapOption("exit");
    heapOption("exit");
    memAlloc(100);
    std::string log = heapLog();
    EXPECT_EQ(log.rfind("malloc(", 0), 0u);
    EXPECT_EQ(log.find("malloc(", 1), std::string::npos);  // nothing after the first exit
}

TEST_F(HeapDiagnosticsTest, LogStartsTheFileAfresh) {
    heapOption("log");
    memAlloc(100);
    // Giving the option again empties the file, so the trace of the first request is gone and only
    // the refused one remains.
    heapOption("log");
    memAlloc(0);
    heapOption("exit");
    EXPECT_EQ(heapLog(), "malloc(0x00000000)");
}

TEST_F(HeapDiagnosticsTest, LogThatCannotBeCreatedLeavesTracingOff) {
    // A directory of that name makes creating the file fail. The option must then stay off, and
    // allocation goes on untraced.
    ASSERT_EQ(mkdir("heap.log", 0700), 0);
    heapOption("log");
    EXPECT_EQ(heapOptions.log, 0);
    EXPECT_NE(memAlloc(100), nullptr);
    rmdir("heap.log");
}

TEST_F(HeapDiagnosticsTest, OptionWordsIgnoreCaseAndOthersAreIgnored) {
    // Option words count only as a whole: neither a shortened nor a lengthened one may set a flag.
    // The flags are combined with OR, so one that is set by mistake is enough to fail.
    for (const char* word : {"", "wal", "walker", "sys", "logs", "exit"}) heapOption(word);
    EXPECT_EQ(heapOptions.walk | heapOptions.system | heapOptions.altrealloc | heapOptions.log, 0);
    heapOption("WaLk");
    heapOption("AltRealloc");
    EXPECT_EQ(heapOptions.walk, 0xFF);
    EXPECT_EQ(heapOptions.altrealloc, 0xFF);
    memAlloc(10);
    heapOption("SYSTEM");  // too late: the own heap already holds blocks
    EXPECT_EQ(heapOptions.system, 0);
}

TEST_F(HeapDiagnosticsTest, WalkOfASoundHeapPrintsNothing) {
    heapOption("walk");
    std::vector<void*> blocks;
    // The sizes run from 1 to 900 in a scattered order, as i = 25 gives 1 + 925 % 900 = 26.
    // Freeing every third block and growing its neighbours then mixes holes and blocks over
    // several Mini-Heaps.
    for (uint32_t i = 0; i < 400; ++i) blocks.push_back(memAlloc(1 + i * 37 % 900));
    for (size_t i = 0; i < blocks.size(); i += 3) memFree(blocks[i]);
    for (size_t i = 1; i < blocks.size(); i += 3) blocks[i] = memRealloc(blocks[i], 2000);
    // Null and size 0 are the edge cases of memRealloc; the walk must find nothing wrong after
    // either.
    blocks.push_back(memRealloc(nullptr, 50));
    memRealloc(blocks.back(), 0);
    EXPECT_GT(miniHeapCount(), 1u);
    EXPECT_EQ(headlessStdout(), "");
}

TEST_F(HeapDiagnosticsTest, WalkReportsAnAddressThatIsNoLiveBlock) {
    void* a = memAlloc(100);
    void* b = memAlloc(100);
    memFree(a);
    heapOption("walk");
    // Noted after a was freed, to show at the end that the refused free changed neither count.
    uint32_t active = first(miniHeapActive), unused = first(miniHeapUnused);
    int onTheStack = 0;
    // With walk on, memFree checks the address itself, reports it and leaves the heap alone.
    memFree(&onTheStack);
    EXPECT_EQ(headlessStdout(), notValid);
    // Only the exact payload start of a block in use is valid: a is now a hole, and b + 4 lies
    // within a block.
    for (void* address : {a, static_cast<void*>(static_cast<char*>(b) + 4)}) {  // a hole, inside a block
        headlessReset();
        EXPECT_EQ(checkHeap(heapList(), address), 0);
        EXPECT_EQ(headlessStdout(), notValid);
    }
    headlessReset();
    EXPECT_EQ(checkHeap(heapList(), b), 0xFF);
    // Null asks for the walk without an address check. It returns 0 on a sound heap too, so after
    // null the printed text tells the outcome, not the result.
    EXPECT_EQ(checkHeap(heapList(), nullptr), 0);
    EXPECT_EQ(headlessStdout(), "");
    EXPECT_EQ(first(miniHeapActive), active);
    EXPECT_EQ(first(miniHeapUnused), unused);
}

TEST_F(HeapDiagnosticsTest, WalkOfNoHeapSaysNothing) {
    int onTheStack = 0;
    EXPECT_EQ(checkHeap(heapList(), &onTheStack), 0);
    EXPECT_EQ(headlessStdout(), "");
}

// [A][hole][B][end hole]: two blocks in use, two holes.
struct DamagedHeap {
    // Linear addresses, with the blocks and holes given by their size words, 4 bytes before the
    // payload. sentinel is the head of the hole list inside the header.
    uint32_t header, sentinel, a, hole, b, endHole;
};

TEST_F(HeapDiagnosticsTest, WalkReportsEachKindOfDamage) {
    struct Case {
        const char* damage;
        std::function<void(const DamagedHeap&)> apply;
        std::string report;
    } cases[] = {
        {"Active too small", [](const DamagedHeap& h) { storeWord(h.header + miniHeapActive, 1); }, activeBlock},
        {"Active too large", [](const DamagedHeap& h) { storeWord(h.header + miniHeapActive, 3); }, activeBlock},
        {"a hole missing from the list and the count",
         [](const DamagedHeap& h) {
             // A freed without its rebuild, the end hole dropped: [hole A][hole][B][end hole], one hole counted
             storeWord(h.a, loadWord(h.a) & ~blockInUse);
             // The counts and the list now agree with each other, but three holes lie in the
             // Mini-Heap against the one counted, and the message is expected twice.
             storeWord(h.header + miniHeapActive, 1);
             storeWord(h.header + miniHeapUnused, 1);
             storeWord(h.sentinel + holeNext, h.hole);
             storeWord(h.sentinel + holePrev, h.hole);
             storeWord(h.hole + holeNext, h.sentinel);
         },
         freeBlock + freeBlock},
        {"terminator overwritten", [](const DamagedHeap& h) { storeWord(h.header + 32756, 0); }, terminator},
        {"size word past the end", [](const DamagedHeap& h) { storeWord(h.b, 0x00100001); }, terminator},
        {"size word of 0", [](const DamagedHeap& h) { storeWord(h.b, blockInUse); }, terminator},
        {"holes out of order",
         [](const DamagedHeap& h) {
             // Both lists run through the end hole first and still close correctly, so the falling
             // address is all there is to report.
             storeWord(h.sentinel + holeNext, h.endHole);
             storeWord(h.endHole + holeNext, h.hole);
             storeWord(h.hole + holeNext, h.sentinel);
             storeWord(h.sentinel + holePrev, h.hole);
             storeWord(h.hole + holePrev, h.endHole);
             storeWord(h.endHole + holePrev, h.sentinel);
         },
         notOrdered},
        {"block in the forward list",
         [](const DamagedHeap& h) {
             // a is in use, so its link word lies in the payload and has to be written as well.
             // The chain then leads on to the end hole with rising addresses, and no order warning
             // joins the report.
             storeWord(h.sentinel + holeNext, h.a);
             storeWord(h.a + holeNext, h.endHole);
         },
         activeForward},
        {"block in the backward list",
         [](const DamagedHeap& h) {
             // The same for the backward links: the list passes through b, which is in use, and
             // goes on to the hole before it.
             storeWord(h.sentinel + holePrev, h.b);
             storeWord(h.b + holePrev, h.hole);
         },
         activeBackwards},
        {"forward list not closed", [](const DamagedHeap& h) { storeWord(h.endHole + holeNext, h.hole); },
         notCircularForward},
        {"forward link out of the Mini-Heap", [](const DamagedHeap& h) { storeWord(h.hole + holeNext, 0xFFFFFFF0); },
         notCircularForward},
        {"backward list not closed", [](const DamagedHeap& h) { storeWord(h.hole + holePrev, h.endHole); },
         notCircularBackwards},
    };
    for (const Case& c : cases) {
        // A damaged heap must not serve the next case, so each one builds its blocks in an empty
        // heap.
        startOver();
        void* a = memAlloc(100);
        void* hole = memAlloc(100);
        void* b = memAlloc(100);
        memFree(hole);
        uint32_t header = heap.firstMiniHeap;
        // b's payload is 100 bytes, so the size word of the end hole lies right after them.
        DamagedHeap damaged{header, header + miniHeapHoleHead, linear(a) - 4, linear(hole) - 4, linear(b) - 4,
                            linear(b) + 100};
        // The heap must be sound before the damage, so that whatever is printed afterwards comes
        // from the damage alone.
        ASSERT_EQ(checkHeap(heapList(), b), 0xFF);
        ASSERT_EQ(headlessStdout(), "");
        c.apply(damaged);
        // Passing null keeps the address message out of the output, leaving only what the walk
        // reports.
        checkHeap(heapList(), nullptr);
        EXPECT_EQ(headlessStdout(), c.report) << c.damage;
    }
}

TEST_F(HeapDiagnosticsTest, SystemModeForwardsAndHasNoChainToShow) {
    // This option has to come first, since it is ignored once the own heap holds blocks.
    heapOption("system");
    heapOption("walk");
    heapOption("log");
    // The own heap refuses a size of 0, whereas here the log must show an address as its result.
    void* zero = memAlloc(0);  // forwarded unchanged
    void* a = memAlloc(100);
    a = memRealloc(a, 5000);
    memFree(a);
    memFree(zero);
    heapOption("exit");
    // No Mini-Heap was ever made, so the walk stays silent and the log has requests without dumps.
    EXPECT_EQ(heap.firstMiniHeap, 0u);
    EXPECT_EQ(headlessStdout(), "");
    std::string log = heapLog();
    EXPECT_EQ(log.rfind("malloc(0x00000000) => 0x", 0), 0u);
    EXPECT_NE(log.find("realloc(0x"), std::string::npos);
    EXPECT_EQ(log.find("Mini-Heap"), std::string::npos);
    EXPECT_EQ(log.find("MiniHeapRover"), std::string::npos);
}

}  // namespace
