// Animation lists: entries, blend nodes and their child runs, kept names,
// additive nesting and the sync groups marked from the root down.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "animation/xanim_data_local.h"
#include "core/core.h"
#include "core/universal/com_memory.h"

namespace
{
alignas(8) char g_arena[16384];
int g_used;

void *Bump(int size)
{
    void *p = g_arena + g_used;
    g_used += (size + 7) & ~7;
    EXPECT_LE(g_used, (int)sizeof(g_arena));
    return p;
}

std::string DropErrorOf(void (*fn)(XAnim *), XAnim *anims)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        fn(anims);
        return "<no error>";
    }
    com_errorEntered = 0;
    return Com_GetLastErrorCode() == ERR_DROP ? Com_GetErrorMessage() : "<not a drop error>";
}

// The entries' data: registered once in the loose-file table, as a tree
// build leaves them before it creates its entries.
alignas(8) char g_dataArena[4096];
int g_dataUsed;
XAnimParts g_parts[8];

void *DataBump(int size)
{
    void *p = g_dataArena + g_dataUsed;
    g_dataUsed += (size + 7) & ~7;
    return p;
}

void RegisterEntryData()
{
    // "lc" and "ld" loop; the rest do not.
    static const char *const names[] = {"a", "c", "d", "f", "x", "lc", "ld"};
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
    {
        g_parts[i].looping = names[i][0] == 'l';
        if (!Hunk_FindDataForFile(names[i], XANIM_FILE_DATA_PARTS))
            g_parts[i].name = Hunk_SetDataForFile(names[i], XANIM_FILE_DATA_PARTS, &g_parts[i], DataBump);
    }
}

class XAnimListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        RegisterEntryData();
        g_used = 0;
        memset(g_arena, 0x5A, sizeof(g_arena));   // the list must not rely on zeroed memory
        XAnimSetKeepNames(true);
    }
    void TearDown() override { XAnimSetKeepNames(false); }
};

// root { a, b { c, d }, e : additive { f } }
XAnim *BuildSample(unsigned bFlags, unsigned eFlags)
{
    XAnim *anims = XAnimCreateAnims("sample", 7, Bump);
    XAnimBlend(anims, 0, "root", 1, 3, 0);
    XAnimCreate(anims, "a", 1);
    XAnimBlend(anims, 2, "b", 4, 2, bFlags);
    XAnimBlend(anims, 3, "e", 6, 1, eFlags);
    XAnimCreate(anims, "c", 4);
    XAnimCreate(anims, "d", 5);
    XAnimCreate(anims, "f", 6);
    return anims;
}

TEST_F(XAnimListTest, EntriesRecordTheirKindChildrenParentsAndNames)
{
    XAnim *anims = BuildSample(0, XANIM_FLAG_ADDITIVE);
    EXPECT_EQ(7, anims->size);
    EXPECT_STREQ("sample", anims->debugName);
    const XAnimEntry *e = anims->entries;
    EXPECT_EQ(0, e[0].isAnim);
    EXPECT_EQ(3, e[0].numChildren);
    EXPECT_EQ(1, e[0].u.blend.firstChild);
    EXPECT_EQ(1, e[1].isAnim);
    EXPECT_EQ(0, e[1].numChildren);
    EXPECT_EQ(&g_parts[0], e[1].u.parts) << "the data the loose-file table holds";
    EXPECT_EQ(&g_parts[3], e[6].u.parts);
    const int parents[7] = {0, 0, 0, 0, 2, 2, 3};
    const char *const names[7] = {"root", "a", "b", "e", "c", "d", "f"};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(parents[i], e[i].parent) << i;
        EXPECT_STREQ(names[i], anims->debugAnimNames[i]) << i;
    }
    XAnimReleaseList(anims);
    EXPECT_EQ(nullptr, anims->debugName);
    EXPECT_EQ(nullptr, anims->debugAnimNames);

    XAnimSetKeepNames(false);
    XAnim *bare = XAnimCreateAnims("bare", 2, Bump);
    XAnimBlend(bare, 0, "root", 1, 1, 0);
    XAnimCreate(bare, "x", 1);
    EXPECT_EQ(nullptr, bare->debugName);
    EXPECT_EQ(nullptr, bare->debugAnimNames);
    // Without fast files an animation the build did not load is an error.
    EXPECT_EQ(ERR_LITERAL_MARKER "Cannot find xanim 'nowhere'", DropErrorOf([](XAnim *a) { XAnimCreate(a, "nowhere", 1); }, bare));
}

TEST_F(XAnimListTest, AdditiveNodesMayNotNest)
{
    // Side by side is fine; one below another is not.
    XAnim *anims = BuildSample(XANIM_FLAG_ADDITIVE, XANIM_FLAG_ADDITIVE);
    EXPECT_EQ(XANIM_FLAG_ADDITIVE, anims->entries[2].u.blend.flags);
    XAnim *nested = XAnimCreateAnims("nested", 4, Bump);
    XAnimBlend(nested, 0, "root", 1, 1, 0);
    XAnimBlend(nested, 1, "outer", 2, 1, XANIM_FLAG_ADDITIVE);
    EXPECT_EQ(ERR_LITERAL_MARKER "Do not nest additives", DropErrorOf(
                                                               [](XAnim *a) {
                                                                   XAnimBlend(a, 2, "inner", 3, 1, XANIM_FLAG_ADDITIVE);
                                                               },
                                                               nested));
    // A child run past the end of the list is refused, not written.
    EXPECT_EQ(ERR_LITERAL_MARKER "animation 'wide' has children past the end of 'nested'",
              DropErrorOf([](XAnim *a) { XAnimBlend(a, 3, "wide", 3, 2, 0); }, nested));
}

TEST_F(XAnimListTest, SyncGroupsAreMarkedFromTheirRoot)
{
    // A looping group at b marks b as its root and its blend children looping.
    XAnim *anims = XAnimCreateAnims("sync", 5, Bump);
    XAnimBlend(anims, 0, "root", 1, 1, 0);
    XAnimBlend(anims, 1, "b", 2, 2, XANIM_FLAG_SYNC_LOOP);
    XAnimCreate(anims, "lc", 2);
    XAnimBlend(anims, 3, "inner", 4, 1, 0);
    XAnimCreate(anims, "ld", 4);
    XAnimSetupSync(anims, 0);
    EXPECT_EQ(0, anims->entries[0].u.blend.flags);
    EXPECT_EQ(XANIM_FLAG_SYNC_LOOP | XANIM_FLAG_SYNC_ROOT, anims->entries[1].u.blend.flags);
    EXPECT_EQ(XANIM_FLAG_SYNC_LOOP, anims->entries[3].u.blend.flags);

    struct Case
    {
        unsigned outer, inner;
        const char *message;
        bool loopingData;
    } cases[] = {
        {XANIM_FLAG_SYNC_LOOP | XANIM_FLAG_SYNC_NONLOOP, 0, "animation cannot be sync looping and sync nonlooping",
         true},
        {XANIM_FLAG_SYNC_LOOP, XANIM_FLAG_SYNC_NONLOOP,
         "duplicate declaration of animation sync in 'sync', 1 nodes above 'inner'", true},
        {XANIM_FLAG_SYNC_NONLOOP, XANIM_FLAG_SYNC_NONLOOP,
         "duplicate declaration of animation sync in 'sync', 1 nodes above 'inner'", false},
        // The animations' own loop flags must agree with their group.
        {XANIM_FLAG_SYNC_LOOP, 0, "animation 'c' in 'sync' cannot be sync looping and nonlooping", false},
        {XANIM_FLAG_SYNC_NONLOOP, 0, "animation 'lc' in 'sync' cannot be sync nonlooping and looping", true},
    };
    for (const Case &c : cases)
    {
        XAnim *a = XAnimCreateAnims("sync", 5, Bump);
        XAnimBlend(a, 0, "root", 1, 1, 0);
        XAnimBlend(a, 1, "b", 2, 2, c.outer);
        XAnimCreate(a, c.loopingData ? "lc" : "c", 2);
        XAnimBlend(a, 3, "inner", 4, 1, c.inner);
        XAnimCreate(a, c.loopingData ? "ld" : "d", 4);
        EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + c.message, DropErrorOf([](XAnim *l) { XAnimSetupSync(l, 0); }, a));
    }
}
} // namespace
