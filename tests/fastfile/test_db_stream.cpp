// The zone stream's framework helpers on their own (no file): what each check
// refuses, and the block rules that consume no stream bytes.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/ff_zone.h"

using namespace ffzone;

namespace
{
// Drives the stream helpers directly on small guarded blocks and checks both what they accept and
// what they refuse as a corrupt zone. SetUp hands the blocks to DB_InitStreams, and the tests then
// push a block, load or resolve in it, and look at the address or at the refusal. The position
// stack, deferrals and walk depth are state shared between calls, so tests call DB_InitStreams
// again where a case needs a fresh start. Probe and Other have the same layout, so only their
// record kind can tell them apart.
struct Probe
{
    uint32_t a[4];
};
struct Other
{
    uint32_t a[4];
};
DB_DEFINE_RECORD_KIND(Probe);
DB_DEFINE_RECORD_KIND(Other);

class ZoneStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_harness = &harness;
        // Indexed by block number: 1 is the runtime block and 4 the virtual one. Blocks 3, 5 and 6
        // are empty, so no offset in them is valid. The reference cases below depend on these
        // exact sizes.
        const uint32_t sizes[MAX_XFILE_COUNT] = {64, 4096, 8192, 0, 256, 0, 0};
        GuardAlloc(sizes, &harness.zone);
        // Garbage where a zero fill must land.
        memset(harness.zone.blocks[XFILE_BLOCK_RUNTIME].data, 0xAB, 4096);
        DB_InitStreams(harness.zone.blocks);
    }
    void TearDown() override
    {
        // The streams were set up on the harness's blocks, so they are shut down before that
        // memory is freed.
        DB_ShutdownStreams();
        FreeZone(&harness);
    }

    // True when the step ends the load as a corrupt zone.
    static bool Refused(const std::function<void()> &step)
    {
        ComRestartPoint restartPoint;
        // The first return is 0 and runs the step; an error raised inside it comes back here with
        // another value and skips the body.
        if (Com_SetRestartPoint(restartPoint) == 0)
        {
            step();
            return false;
        }
        std::string message = Com_GetErrorMessage();
        com_errorEntered = 0;
        // Only the corrupt-zone message counts: a step that ends in some other error gives false,
        // just like a step that returns.
        return message.find("is corrupt or unreadable.") != std::string::npos;
    }

    char *Block(int i) { return harness.zone.blocks[i].data; }

    Harness harness;
};

TEST_F(ZoneStreamTest, RuntimeBlockIsZeroFilledWithoutStreamBytes)
{
    // No file is open: any stream read would refuse the zone.
    uint32_t field = FOLLOWS;
    DB_PushStreamPos(XFILE_BLOCK_RUNTIME);
    DB_AlignStreamPos(1);
    // Ten records of 6 bytes take 60 bytes: bytes 0 to 59 become zero, byte 60 keeps its 0xAB, and
    // the position ends at 60 without rounding up.
    char *data = (char *)DB_LoadInline(&field, 10, 6, 16, nullptr);
    EXPECT_EQ(Block(XFILE_BLOCK_RUNTIME), data);
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(0, data[i]);
    EXPECT_EQ((unsigned char)0xAB, (unsigned char)data[60]);
    EXPECT_EQ(Block(XFILE_BLOCK_RUNTIME) + 60, DB_GetStreamPos());
    DB_PopStreamPos();
    // Block 4 did not move.
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    EXPECT_EQ(Block(XFILE_BLOCK_VIRTUAL), DB_GetStreamPos());
    DB_PopStreamPos();
}

TEST_F(ZoneStreamTest, LimitsOfTheStackDeferralsAndNesting)
{
    EXPECT_TRUE(Refused([] {
        // The <= makes one push more than the stack size.
        for (int i = 0; i <= DB_STREAM_STACK_SIZE; ++i)
            DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    }));
    DB_InitStreams(harness.zone.blocks);
    EXPECT_TRUE(Refused([] { DB_PopStreamPos(); }));
    DB_InitStreams(harness.zone.blocks);
    EXPECT_TRUE(Refused([] {
        DB_PushStreamPos(XFILE_BLOCK_LARGE_RUNTIME);
        for (int i = 0; i <= DB_DEFERRED_MAX; ++i)
            Load_Stream(true, DB_GetStreamPos(), 1);
    }));
    DB_InitStreams(harness.zone.blocks);
    // Exactly DB_MAX_WALK_DEPTH nested walks are allowed. The streams are not initialised again
    // afterwards, so the next DB_EnterWalk is the one too many.
    EXPECT_FALSE(Refused([] {
        for (int i = 0; i < DB_MAX_WALK_DEPTH; ++i)
            DB_EnterWalk();
    }));
    EXPECT_TRUE(Refused([] { DB_EnterWalk(); }));
}

TEST_F(ZoneStreamTest, CountsAndSizesAreCheckedAgainstTheBlock)
{
    // The block holds 4096 bytes: 1024 x 4 fills it exactly and 1025 x 4 is 4 bytes too long.
    // 0x40000001 x 4 would wrap to 4 in 32 bits, and a count of 1 << 40 would be cut to 0, so both
    // need the wide check.
    const struct
    {
        int64_t count;
        uint32_t size;
        bool refused;
    } cases[] = {
        {0, 4, false}, {1024, 4, false}, {1025, 4, true}, {-1, 1, true},
        {0x40000001, 4, true}, {(int64_t)1 << 40, 1, true}, {4096, 1, false},
    };
    for (const auto &c : cases)
    {
        DB_InitStreams(harness.zone.blocks);
        DB_PushStreamPos(XFILE_BLOCK_RUNTIME);
        uint32_t field = FOLLOWS;
        EXPECT_EQ(c.refused, Refused([&] { DB_LoadInline(&field, c.count, c.size, 4, nullptr); }))
            << c.count << " x " << c.size;
    }
}

TEST_F(ZoneStreamTest, ReferencesMustNameRecordsOfTheirKindLoadedBefore)
{
    // Three Probe records at offset 32 of block 1.
    DB_PushStreamPos(XFILE_BLOCK_RUNTIME);
    uint32_t plain = FOLLOWS;
    // These 32 bytes carry no record kind, which makes offset 0 a loaded place that still cannot
    // be named as a Probe.
    DB_LoadInline(&plain, 32, 1, 1, nullptr);
    uint32_t field = FOLLOWS;
    ASSERT_EQ(Block(XFILE_BLOCK_RUNTIME) + 32, DB_LoadInline(&field, 3, sizeof(Probe), 4, &db_kindProbe));
    DB_PopStreamPos();

    // The records start at 32, 48 and 64 and end at 80. From 48, two records end exactly at 80,
    // while three would need 96. A count of 0 must still name the start of a record.
    const struct
    {
        uint32_t ref;
        int64_t count;
        const DbRecordKind *kind;
        bool refused;
    } cases[] = {
        {Ref(1, 32), 1, &db_kindProbe, false},
        {Ref(1, 48), 2, &db_kindProbe, false},
        {Ref(1, 48), 3, &db_kindProbe, true},   // runs past the loaded records
        {Ref(1, 40), 1, &db_kindProbe, true},   // inside a record
        {Ref(1, 80), 1, &db_kindProbe, true},   // after them
        {Ref(1, 80), 0, &db_kindProbe, true},   // after them, even for no records
        {Ref(1, 64), 0, &db_kindProbe, false},
        {Ref(1, 0), 1, &db_kindProbe, true},    // plain bytes before them
        {Ref(1, 32), 1, &db_kindOther, true},   // another kind
        {Ref(7, 32), 1, &db_kindProbe, true},   // no block 7
        {Ref(3, 0), 1, &db_kindProbe, true},    // an empty block
        {Ref(1, 4096), 1, &db_kindProbe, true}, // past the block
        {0xFFFFFFFDu, 1, &db_kindProbe, true},
    };
    for (const auto &c : cases)
    {
        uint32_t value = c.ref;
        EXPECT_EQ(c.refused, Refused([&] { DB_LoadShared(&value, c.count, 16, 4, c.kind); })) << std::hex << c.ref;
        if (!c.refused)
        {
            // A resolved field is overwritten in place with the target's address. A reference
            // holds block and offset plus one, so subtracting 1 and masking the low 29 bits gives
            // the offset.
            EXPECT_EQ((uintptr_t)(Block(XFILE_BLOCK_RUNTIME) + ((c.ref - 1) & 0x1FFFFFFF)), value);
        }
    }

    // Plain data is only bounds-checked; texts need a block ending in zero.
    const struct
    {
        uint32_t ref;
        uint32_t bytes;
        // Block 2 has 8192 bytes: 8184 + 8 just fits, 8185 + 8 is one byte over.
        bool refused;
    } plainCases[] = {{Ref(2, 8184), 8, false}, {Ref(2, 8185), 8, true}, {Ref(6, 0), 1, true}};
    for (const auto &c : plainCases)
        EXPECT_EQ(c.refused, Refused([&] { DB_ResolveRef(c.ref, c.bytes); })) << std::hex << c.ref;
    // Offset 63 is the last byte of block 0, and its zero reads as an empty text; 64 is already
    // outside.
    EXPECT_STREQ("", DB_ResolveStringRef(Ref(0, 63)));
    EXPECT_TRUE(Refused([] { DB_ResolveStringRef(Ref(0, 64)); }));
}

TEST_F(ZoneStreamTest, AliasSlotsAnswerOnlyOnceFilledAndForTheirKind)
{
    uint32_t *slot = DB_AllocAliasSlot(ASSET_TYPE_RAWFILE);
    EXPECT_EQ((uint32_t *)Block(XFILE_BLOCK_VIRTUAL), slot);
    uint32_t ref = Ref(4, 0);
    // The slot exists but holds no header yet, so naming it is refused until DB_FillAliasSlot has
    // run.
    EXPECT_TRUE(Refused([&] { DB_ResolveAliasRef(ref, ASSET_TYPE_RAWFILE); }));
    int header = 0;
    DB_FillAliasSlot(slot, &header);
    EXPECT_EQ(&header, DB_ResolveAliasRef(ref, ASSET_TYPE_RAWFILE));
    EXPECT_TRUE(Refused([&] { DB_ResolveAliasRef(ref, ASSET_TYPE_MATERIAL); }));
    // Offset 4 lies inside the block, but no slot was allocated there.
    EXPECT_TRUE(Refused([&] { DB_ResolveAliasRef(Ref(4, 4), ASSET_TYPE_RAWFILE); }));
}
} // namespace
