// Script memory tree: size classes, the start-up layout, buddy merging, the
// free-bucket dump, a seeded alloc/free stress checked against every
// invariant after each step, and the failure report on oversize requests and
// on exhaustion.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/core.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_CLIENT;

// Priority recomputed from its definition, apart from the allocator's tables.
int ReferencePriority(unsigned a)
{
    unsigned n = (65536u - a) & 0xFFFFu;
    int lowBit = n ? __builtin_ctz(n) : 16;
    return (int)n + lowBit - __builtin_popcount(n);
}

struct LiveBlock
{
    unsigned node;
    int size;
    int sizeClass;
    uint8_t fill;
};

// Checks every invariant of the arena of one instance, given the blocks
// that are allocated: each class's trie holds aligned blocks on their own
// address paths with parents of at least their children's priority; free
// and allocated blocks tile units 1 to 65,535 exactly; no two free buddies
// are left unmerged; node 0 keeps its empty links; class 16 stays empty.
::testing::AssertionResult ArenaIsConsistent(int inst, const std::vector<LiveBlock> &live)
{
    const MemoryTree *tree = MT_GetTree(inst);
    static uint8_t owner[MT_NODE_COUNT];   // 0 none, 1 free, 2 allocated
    static int8_t freeClass[MT_NODE_COUNT];
    memset(owner, 0, sizeof(owner));
    memset(freeClass, -1, sizeof(freeClass));

    if (tree->nodes[0].link[MT_LEFT] || tree->nodes[0].link[MT_RIGHT])
        return ::testing::AssertionFailure() << "node 0 has links";
    if (tree->heads[16])
        return ::testing::AssertionFailure() << "class 16 is not empty";

    struct Visit
    {
        unsigned node;
        int h;
        unsigned span;
        int lo, hi;   // the address range that the path so far allows
        int depth;
        int parentPriority;
    };
    for (int k = 0; k < MT_SIZE_CLASS_COUNT; ++k)
    {
        std::vector<Visit> stack;
        if (tree->heads[k])
            stack.push_back({tree->heads[k], 0, MT_NODE_COUNT, 0, MT_NODE_COUNT, 0, 1 << 30});
        int visited = 0;
        while (!stack.empty())
        {
            Visit v = stack.back();
            stack.pop_back();
            unsigned a = v.node;
            if (++visited > MT_NODE_COUNT)
                return ::testing::AssertionFailure() << "class " << k << " has a cycle";
            if (a == 0 || a >= MT_NODE_COUNT || (a & ((1u << k) - 1)) || a + (1u << k) > MT_NODE_COUNT)
                return ::testing::AssertionFailure() << "class " << k << " holds misplaced block " << a;
            if ((int)a < v.lo || (int)a >= v.hi)
                return ::testing::AssertionFailure() << "block " << a << " of class " << k << " is off its path";
            int priority = ReferencePriority(a);
            if (priority > v.parentPriority)
                return ::testing::AssertionFailure() << "block " << a << " of class " << k
                                                     << " outranks its parent";
            if (v.depth > 18)
                return ::testing::AssertionFailure() << "class " << k << " is deeper than 18 levels";
            for (unsigned u = a; u < a + (1u << k); ++u)
            {
                if (owner[u])
                    return ::testing::AssertionFailure() << "unit " << u << " is free twice";
                owner[u] = 1;
            }
            freeClass[a] = (int8_t)k;
            unsigned span = v.span >> 1;
            const MemoryNode &n = tree->nodes[a];
            if (n.link[MT_LEFT])
                stack.push_back({n.link[MT_LEFT], v.h - (int)span, span, v.lo, v.h < v.hi ? v.h : v.hi, v.depth + 1, priority});
            if (n.link[MT_RIGHT])
                stack.push_back({n.link[MT_RIGHT], v.h + (int)span, span, v.h > v.lo ? v.h : v.lo, v.hi, v.depth + 1, priority});
        }
    }
    for (const LiveBlock &b : live)
    {
        for (unsigned u = b.node; u < b.node + (1u << b.sizeClass); ++u)
        {
            if (owner[u])
                return ::testing::AssertionFailure() << "allocated unit " << u << " is also "
                                                     << (owner[u] == 1 ? "free" : "allocated");
            owner[u] = 2;
        }
    }
    if (owner[0])
        return ::testing::AssertionFailure() << "unit 0 is in use";
    for (unsigned u = 1; u < MT_NODE_COUNT; ++u)
        if (!owner[u])
            return ::testing::AssertionFailure() << "unit " << u << " is lost";
    for (unsigned a = 1; a < MT_NODE_COUNT; ++a)
    {
        int k = freeClass[a];
        if (k >= 0 && k < 16 && freeClass[a ^ (1u << k)] == k)
            return ::testing::AssertionFailure() << "free buddies " << a << " and " << (a ^ (1u << k))
                                                 << " of class " << k << " are unmerged";
    }
    return ::testing::AssertionSuccess();
}

std::string g_captured;
void CaptureText(const char *text)
{
    g_captured += text;
}
// Death-test regexes do not cross lines: the child writes its report as one.
void TextToStderr(const char *text)
{
    for (; *text; ++text)
        fputc(*text == '\n' ? '|' : *text, stderr);
}

class MemoryTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        MT_InitArena(kInst);
    }
    void TearDown() override { Sys_SetConsoleCapture(nullptr); }
};

TEST_F(MemoryTreeTest, SizeClassesFollowTheUnitCount)
{
    struct Case
    {
        int bytes;
        int sizeClass;
    } cases[] = {
        {0, 0},      {1, 0},     {12, 0},     {13, 1},      {24, 1},      {25, 2},     {48, 2},
        {49, 3},     {3072, 8},  {3073, 9},   {6144, 9},    {6145, 10},   {65535, 13}, {16, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.sizeClass, MT_GetSize(c.bytes, kInst)) << c.bytes << " bytes";
}

TEST_F(MemoryTreeTest, PrioritiesMatchTheirDefinitionForEveryNode)
{
    for (unsigned a = 0; a < MT_NODE_COUNT; ++a)
        ASSERT_EQ(ReferencePriority(a), MT_GetPriority(a)) << "node " << a;
}

TEST_F(MemoryTreeTest, StartsWithOneFreeBlockOfEachClassBelowSixteen)
{
    const MemoryTree *tree = MT_GetTree(kInst);
    for (int k = 0; k < MT_NODE_BITS; ++k)
    {
        EXPECT_EQ(1u << k, tree->heads[k]) << "class " << k;
        EXPECT_EQ(0, tree->nodes[1u << k].link[MT_LEFT]);
        EXPECT_EQ(0, tree->nodes[1u << k].link[MT_RIGHT]);
    }
    EXPECT_EQ(0, tree->heads[16]);
    EXPECT_TRUE(ArenaIsConsistent(kInst, {}));
    EXPECT_EQ(mt_arenaBase[kInst] + 12 * 5, static_cast<char *>(MT_NodeAddress(kInst, 5)));
}

TEST_F(MemoryTreeTest, BuddiesFreedInEitherOrderGiveBackTheirParent)
{
    for (int order = 0; order < 2; ++order)
    {
        MT_InitArena(kInst);
        unsigned first = MT_AllocIndex(kInst, 12);   // node 1, whose buddy is node 0
        unsigned a = MT_AllocIndex(kInst, 12);       // splits node 2
        unsigned b = MT_AllocIndex(kInst, 12);
        ASSERT_EQ(1u, first);
        ASSERT_EQ(2u, a);
        ASSERT_EQ(3u, b);
        EXPECT_EQ(0, MT_GetTree(kInst)->heads[0]);
        EXPECT_EQ(0, MT_GetTree(kInst)->heads[1]);
        if (order == 0)
        {
            MT_FreeIndex(12, kInst, a);
            MT_FreeIndex(12, kInst, b);
        }
        else
        {
            MT_FreeIndex(12, kInst, b);
            MT_FreeIndex(12, kInst, a);
        }
        EXPECT_EQ(2, MT_GetTree(kInst)->heads[1]) << "order " << order;
        EXPECT_EQ(0, MT_GetTree(kInst)->heads[0]) << "order " << order;
        EXPECT_TRUE(ArenaIsConsistent(kInst, {{1, 12, 0, 0}}));
        MT_FreeIndex(12, kInst, first);
        EXPECT_TRUE(ArenaIsConsistent(kInst, {}));
        for (int k = 0; k < MT_NODE_BITS; ++k)
            EXPECT_EQ(1u << k, MT_GetTree(kInst)->heads[k]);
    }
}

TEST_F(MemoryTreeTest, BlockAddressesAndIndexesAgree)
{
    char *p = static_cast<char *>(MT_AllocBlock(100, kInst));   // 9 units: class 4
    ASSERT_NE(nullptr, p);
    unsigned node = (unsigned)((p - mt_arenaBase[kInst]) / 12);
    EXPECT_EQ(16u, node);
    memset(p, 0xAB, 100);
    EXPECT_TRUE(ArenaIsConsistent(kInst, {{node, 100, 4, 0}}));
    MT_Free(p, 100, kInst);
    EXPECT_TRUE(ArenaIsConsistent(kInst, {}));
    EXPECT_EQ(16, MT_GetTree(kInst)->heads[4]);
}

TEST_F(MemoryTreeTest, DumpCountsTheFreeBlocksOfEachClass)
{
    unsigned a = MT_AllocIndex(kInst, 12);   // takes node 1
    unsigned b = MT_AllocIndex(kInst, 12);   // splits node 2: node 3 stays free
    g_captured.clear();
    Sys_SetConsoleCapture(CaptureText);
    MT_DumpFreeBuckets(kInst);
    Sys_SetConsoleCapture(nullptr);
    std::string expected = "********************************\n"
                           "0 subtree has 1 * 1 = 1 free buckets\n"
                           "1 subtree has 0 * 2 = 0 free buckets\n";
    for (int k = 2; k < 16; ++k)
        expected += std::to_string(k) + " subtree has 1 * " + std::to_string(1 << k) + " = " +
                    std::to_string(1 << k) + " free buckets\n";
    expected += "16 subtree has 0 * 65536 = 0 free buckets\n";
    for (int i = 0; i < 3; ++i)
        expected += "********************************\n";
    EXPECT_EQ(expected, g_captured);
    MT_FreeIndex(12, kInst, a);
    MT_FreeIndex(12, kInst, b);
}

// Random churn with a size mix like the script system's (short strings,
// vectors, saved stacks, the odd large block), every invariant checked after
// each step, and each block's contents checked when it is freed.
TEST_F(MemoryTreeTest, RandomChurnKeepsEveryInvariant)
{
    for (unsigned seed : {1u, 7u, 2024u})
    {
        MT_InitArena(kInst);
        std::mt19937 rng(seed);
        std::vector<LiveBlock> live;
        const MemoryTree *tree = MT_GetTree(kInst);
        for (int step = 0; step < 2500; ++step)
        {
            bool allocate = live.empty() || rng() % 100 < 55;
            if (allocate)
            {
                int pick = (int)(rng() % 100);
                int size = pick < 60 ? 5 + (int)(rng() % 60)
                         : pick < 80 ? 16
                         : pick < 98 ? 64 + (int)(rng() % 2000)
                                     : 4000 + (int)(rng() % 61536);
                int k = MT_GetSize(size, kInst);
                int i = k;
                while (i < MT_SIZE_CLASS_COUNT && !tree->heads[i])
                    ++i;
                if (i == MT_SIZE_CLASS_COUNT)
                    allocate = false;   // would exhaust the arena: free instead
                else
                {
                    LiveBlock b = {MT_AllocIndex(kInst, size), size, k, (uint8_t)(rng() | 1)};
                    memset(MT_NodeAddress(kInst, b.node), b.fill, (size_t)size);
                    live.push_back(b);
                }
            }
            if (!allocate && !live.empty())
            {
                size_t i = rng() % live.size();
                LiveBlock b = live[i];
                const uint8_t *p = static_cast<const uint8_t *>(MT_NodeAddress(kInst, b.node));
                for (int j = 0; j < b.size; ++j)
                    ASSERT_EQ(b.fill, p[j]) << "block " << b.node << " was overwritten";
                MT_FreeIndex(b.size, kInst, b.node);
                live[i] = live.back();
                live.pop_back();
            }
            ASSERT_TRUE(ArenaIsConsistent(kInst, live)) << "seed " << seed << " step " << step;
        }
        while (!live.empty())
        {
            MT_FreeIndex(live.back().size, kInst, live.back().node);
            live.pop_back();
        }
        ASSERT_TRUE(ArenaIsConsistent(kInst, live));
        // Everything merged back: the start-up layout again.
        for (int k = 0; k < MT_NODE_BITS; ++k)
            EXPECT_EQ(1u << k, tree->heads[k]) << "seed " << seed << " class " << k;
    }
}

// The failure report ends the process while no script runs; the report
// goes to standard error in the child so that the death test can read it.
TEST_F(MemoryTreeTest, OversizeRequestReportsMaxAllocationExceeded)
{
    EXPECT_EXIT(
        {
            Sys_SetConsoleCapture(TextToStderr);
            MT_AllocIndex(kInst, 65536);
        },
        ::testing::ExitedWithCode(1),
        "16 subtree has 0 \\* 65536 = 0 free buckets.*"
        "MT_GetSize: max allocation exceeded: failed memory allocation of 65536 bytes for script usage.*"
        "failed memory allocation for script usage");
}

TEST_F(MemoryTreeTest, ExhaustedArenaReportsFailedAllocation)
{
    EXPECT_EXIT(
        {
            // Take the largest block there is until none is left.
            const MemoryTree *tree = MT_GetTree(kInst);
            for (;;)
            {
                int k = MT_NODE_BITS - 1;
                while (k >= 0 && !tree->heads[k])
                    --k;
                if (k < 0)
                    break;
                MT_AllocIndex(kInst, k >= 13 ? 65535 : 12 << k);
            }
            Sys_SetConsoleCapture(TextToStderr);
            MT_AllocIndex(kInst, 12);
        },
        ::testing::ExitedWithCode(1),
        "0 subtree has 0 \\* 1 = 0 free buckets.*"
        "MT_AllocIndex: failed memory allocation of 12 bytes for script usage.*"
        "failed memory allocation for script usage");
}
} // namespace

// Frees that would corrupt the trees are refused and leave them as they were.
TEST_F(MemoryTreeTest, FreeRefusesBadAndRepeatedBlocks)
{
    unsigned a = MT_AllocIndex(kInst, 24);   // class 1
    unsigned b = MT_AllocIndex(kInst, 12);
    struct
    {
        int bytes;
        unsigned node;
    } bad[] = {{24, a + 1}, {12, 0}, {12, 65536}, {65535, 65535}, {12, 65535 + 1}};
    for (auto &c : bad)
        EXPECT_FALSE(MT_TryFreeIndex(c.bytes, kInst, c.node)) << c.node;
    EXPECT_TRUE(MT_TryFreeIndex(24, kInst, a));
    EXPECT_FALSE(MT_TryFreeIndex(24, kInst, a)) << "already free";
    EXPECT_FALSE(MT_TryFreeIndex(12, kInst, a)) << "inside a free block";
    EXPECT_TRUE(MT_TryFreeIndex(12, kInst, b));
    EXPECT_TRUE(ArenaIsConsistent(kInst, {}));
    const MemoryTree *tree = MT_GetTree(kInst);
    for (int k = 0; k < MT_NODE_BITS; ++k)
        EXPECT_EQ(1u << k, tree->heads[k]) << "class " << k;
    // The refusal is a drop error, raised with the tree's lock left.
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        MT_FreeIndex(12, kInst, 3);
        ADD_FAILURE() << "a refused free returned";
    }
    EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode());
    EXPECT_STREQ("\x15" "MT_FreeIndex: refused to free node 3 of 12 bytes in script instance 1", Com_GetErrorMessage());
    com_errorEntered = 0;
    EXPECT_EQ(1u, MT_AllocIndex(kInst, 12)) << "the tree is usable";
}

// Every block of every class that lies within a free block is refused,
// wherever in it the block starts. The free block is kept from merging by
// its buddy staying allocated.
TEST_F(MemoryTreeTest, FreeRefusesEveryBlockWithinAFreeOne)
{
    for (int k : {1, 2, 3, 6})
    {
        SCOPED_TRACE(k);
        std::set<unsigned> blocks;
        for (int i = 0; i < 64; ++i)
            blocks.insert(MT_AllocIndex(kInst, 12 << k));
        unsigned x = 0;
        for (unsigned n : blocks)
            if (blocks.count(n ^ (1u << k)) && __builtin_popcount(n) > __builtin_popcount(x))
                x = n;
        ASSERT_NE(0u, x);
        ASSERT_TRUE(MT_TryFreeIndex(12 << k, kInst, x));
        blocks.erase(x);
        for (int j = 0; j <= k; ++j)
            for (unsigned n = x; n < x + (1u << k); n += 1u << j)
                EXPECT_FALSE(MT_TryFreeIndex(12 << j, kInst, n)) << "class " << j << " at " << n;
        for (unsigned n : blocks)
            EXPECT_TRUE(MT_TryFreeIndex(12 << k, kInst, n));
        EXPECT_TRUE(ArenaIsConsistent(kInst, {}));
    }
}

// Links written over in a free block (as through a stale pointer to a freed
// string) that make a trie loop end the process with a message instead of
// sending a walk round for ever: a walk that inserts below the looping node
// and one that takes the root.
// Nodes 1 to 5 taken and node 3 given back (its buddy 2 stays): the only free
// block of class 0, whose links then lead back to itself.
void LoopTheOnlyFreeBlockOfClass0()
{
    for (int i = 0; i < 5; ++i)
        MT_AllocIndex(kInst, 12);
    MT_FreeIndex(12, kInst, 3);
    MemoryNode &node = const_cast<MemoryTree *>(MT_GetTree(kInst))->nodes[3];
    node.link[MT_LEFT] = 3;
    node.link[MT_RIGHT] = 3;
    Sys_SetConsoleCapture(TextToStderr);
}

TEST_F(MemoryTreeTest, ALoopingTrieIsReportedNotWalkedForEver)
{
    const char *report = "memory tree: the free blocks of class 0 in script instance 1 are corrupt";
    // Node 5 ranks below node 3: its insertion walks below it.
    EXPECT_EXIT(
        {
            LoopTheOnlyFreeBlockOfClass0();
            MT_FreeIndex(12, kInst, 5);
            exit(2);
        },
        ::testing::ExitedWithCode(1), report);
    // Taking the root promotes along the loop.
    EXPECT_EXIT(
        {
            LoopTheOnlyFreeBlockOfClass0();
            MT_AllocIndex(kInst, 12);
            exit(2);
        },
        ::testing::ExitedWithCode(1), report);
}
