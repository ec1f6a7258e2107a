// The attractor and repulsor built-ins of level scripts, and the pool's
// saved block: written slot by slot, read back, and refused whole when a
// slot names no entity or holds a value no built-in could have made.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/com_memfile.h"
#include "core/core.h"
#include "game/weapon/g_missile.h"
#include "tests/game/g_target_test_support.h"
#include "tests/support/attractor_save_damage.h"
#include "tests/support/test_random.h"

namespace
{
// Drives the attractor built-ins from level scripts and checks the saved form of the pool. The
// script tests look at the slots that the calls fill, empty or refuse. The save tests build a
// block image by hand, load it and compare the global pool: a sound block must be restored along
// with the flag on its entity, and a refused one must leave each byte of the pool as it was. The
// pool is cleared around each test because it is global.
class AttractorScriptTest : public gtargettest::TargetScriptTest
{
protected:
    void SetUp() override
    {
        TargetScriptTest::SetUp();
        G_ClearMissileAttractors();
    }
    void TearDown() override
    {
        G_ClearMissileAttractors();
        TargetScriptTest::TearDown();
    }
};

TEST_F(AttractorScriptTest, TheBuiltinsFillAndEmptySlots)
{
    Ent(12, 5, 6, 7);
    // The four creators return the index of the slot taken, lowest first.
    ASSERT_EQ("0\n1\n2\n3\n",
              Script("log(missile_createattractorent(getent(12), 100, 500));"
                     "log(missile_createattractororigin((1, 2, 3), 200, 600));"
                     "log(missile_createrepulsorent(getent(12), 300, 700));"
                     "log(missile_createrepulsororigin((4, 5, 6), 400, 800));"));
    const MissileAttractor &ent = g_missileAttractors[0];
    EXPECT_EQ(1, ent.inUse);
    EXPECT_EQ(1, ent.attractor);
    EXPECT_EQ(12, ent.entityNum);
    EXPECT_EQ(100.0f, ent.strength);
    EXPECT_EQ(500.0f, ent.maxDist);
    EXPECT_TRUE(g_entities[12].flags & MISSILE_FL_ATTRACTED);
    const MissileAttractor &point = g_missileAttractors[3];
    EXPECT_EQ(0, point.attractor);
    // A slot at a fixed point names no entity; its position is in point.
    EXPECT_EQ(ENTITYNUM_NONE, point.entityNum);
    EXPECT_EQ(5.0f, point.point.y);
    EXPECT_EQ(0, g_missileAttractors[2].attractor);

    // Deleting clears the slot, a free one is no error, and the freed index
    // is the next one taken.
    EXPECT_EQ("1\n", Script("missile_deleteattractor(1); missile_deleteattractor(1); missile_deleteattractor(31);"
                            "log(missile_createattractororigin((0, 0, 0), 1, 1));"));
    static const MissileAttractor zero = {};
    // A free slot is zero in all its bytes, not just in inUse.
    EXPECT_EQ(0, memcmp(&zero, &g_missileAttractors[31], sizeof(zero)));

    // Freeing the entity releases both of its slots.
    G_FreeEntity(&g_entities[12]);
    // Slots 0 and 2 follow entity 12; slot 3 has a fixed point and must survive.
    EXPECT_EQ(0, g_missileAttractors[0].inUse);
    EXPECT_EQ(0, g_missileAttractors[2].inUse);
    EXPECT_EQ(1, g_missileAttractors[3].inUse);
}

TEST_F(AttractorScriptTest, MisuseRaisesItsErrorAndTakesNoSlot)
{
    struct Case
    {
        const char *call;
        const char *error;
    };
    // Valid indices run from 0 to 31, so 32 and -1 lie just outside at either end. A range of 0 is
    // refused like a negative one.
    const Case cases[] = {
        {"missile_createattractororigin((0, 0, 0), 1, 0);", "ERR maxDist must be greater than zero\n"},
        {"missile_createrepulsororigin((0, 0, 0), 1, -5);", "ERR maxDist must be greater than zero\n"},
        {"missile_deleteattractor(32);", "ERR Invalid attractor or repulsor\n"},
        {"missile_deleteattractor(-1);", "ERR Invalid attractor or repulsor\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.error, Script(c.call));
        for (const MissileAttractor &slot : g_missileAttractors)
            EXPECT_EQ(0, slot.inUse);
    }
    std::string fill;
    // Exactly fills the pool, so the next creation is the first to find no free slot.
    for (int i = 0; i < MAX_MISSILE_ATTRACTORS; ++i)
        fill += "missile_createattractororigin((0, 0, 0), 1, 10);";
    EXPECT_EQ("", Script(fill));
    EXPECT_EQ("ERR Ran out of attractor/repulsors.  Max allowed: 32\n",
              Script("missile_createrepulsororigin((0, 0, 0), 1, 10);"));
    for (const MissileAttractor &slot : g_missileAttractors)
        EXPECT_EQ(1, slot.attractor);
}

namespace asd = attractorsavedamage;

class AttractorSaveTest : public AttractorScriptTest
{
protected:
    void SetUp() override
    {
        AttractorScriptTest::SetUp();
        // Slot 3 of the sample names entity 12, and a block that names an entity not in use is
        // refused.
        Ent(12);
        sample = {};
        // Two slots apart from each other with free ones around them, so the position of a slot
        // has to survive as well as its values.
        sample.present[3] = sample.present[17] = true;
        // The two spare bytes are set to show that they too come through a load and a save. The
        // other slot has a negative strength, which is accepted, unlike a negative range.
        sample.slots[3] = {1, 1, {0xAB, 0xCD}, 12, {0, 0, 0}, 50, 400};
        sample.slots[17] = {1, 0, {0, 0}, asd::kFixedPoint, {1, 2, 3}, -25, 900};
    }
    // A pool to tell whether a refused block wrote anything.
    static void SetKnownPool()
    {
        G_ClearMissileAttractors();
        // Slot 0 is not among the sample's slots, so a load that cleared the pool before refusing
        // would be noticed.
        g_missileAttractors[0] = {1, 1, {0, 0}, ENTITYNUM_NONE, {9, 9, 9}, 1, 1};
    }
    bool LoadImage(const std::vector<uint8_t> &image) { return asd::Load(image.data(), image.size()); }
    asd::Block sample;
};

TEST_F(AttractorSaveTest, TwoSlotsMakeAn88ByteBlockThatReadsBack)
{
    const std::vector<uint8_t> image = asd::BlockImage(sample);
    // A length word of 4 bytes stands before the 88 bytes of the block.
    ASSERT_EQ(4u + 88u, image.size());
    // Cleared, so that the flag found below must have been set by the load.
    g_entities[12].flags = 0;
    ASSERT_TRUE(LoadImage(image));
    EXPECT_EQ(1, g_missileAttractors[3].attractor);
    EXPECT_EQ(12, g_missileAttractors[3].entityNum);
    EXPECT_EQ(400.0f, g_missileAttractors[3].maxDist);
    EXPECT_EQ(2.0f, g_missileAttractors[17].point.y);
    EXPECT_EQ(-25.0f, g_missileAttractors[17].strength);
    EXPECT_EQ(0, g_missileAttractors[4].inUse);
    EXPECT_TRUE(g_entities[12].flags & MISSILE_FL_ATTRACTED) << "freeing the entity still releases its slot";

    // Written again, the block is the same bytes, the spare ones with them.
    static uint8_t buffer[4096];
    static MemoryFile out;
    MemFile_InitForWriting(&out, buffer, sizeof(buffer), false, MEMFILE_PLAIN);
    G_SaveMissileAttractors(&out);
    // The segment is closed before the buffer is examined.
    MemFile_EndSegment(&out);
    ASSERT_FALSE(out.hasError);
    // Makes sure that the whole block was written before its bytes are compared.
    ASSERT_GE(out.pos, 4 + 88);
    // Compares the block behind the length word, spare bytes included.
    EXPECT_EQ(0, memcmp(buffer + 4, image.data() + 4, 88));
}

TEST_F(AttractorSaveTest, ABadSlotRefusesTheBlockAndKeepsThePool)
{
    struct Case
    {
        const char *name;
        void (*damage)(asd::LayoutSlot &slot);
    };
    const Case cases[] = {
        {"an entity not in use", [](asd::LayoutSlot &s) { s.entityNum = 40; }},
        {"an entity past 1023", [](asd::LayoutSlot &s) { s.entityNum = 1024; }},
        {"a negative entity", [](asd::LayoutSlot &s) { s.entityNum = -1; }},
        {"a range of zero", [](asd::LayoutSlot &s) { s.maxDist = 0; }},
        {"an infinite strength", [](asd::LayoutSlot &s) { s.strength = INFINITY; }},
        {"a point that is not a number", [](asd::LayoutSlot &s) { s.point[1] = NAN; }},
        {"a stored slot not in use", [](asd::LayoutSlot &s) { s.inUse = 0; }},
        {"neither attractor nor repulsor", [](asd::LayoutSlot &s) { s.attractor = 2; }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        asd::Block damaged = sample;
        // The damage goes to slot 17, behind the sound slot 3. A reader that wrote slots to the
        // pool as it went would have changed slot 3 before meeting the bad one.
        c.damage(damaged.slots[17]);
        SetKnownPool();
        // Taken after the reset, as this is the state that a refusal must keep.
        const std::vector<uint8_t> before = asd::PoolBytes();
        EXPECT_FALSE(LoadImage(asd::BlockImage(damaged)));
        EXPECT_EQ(before, asd::PoolBytes());
    }
    SetKnownPool();
    const std::vector<uint8_t> before = asd::PoolBytes();
    std::vector<uint8_t> cut = asd::BlockImage(sample);
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(LoadImage(cut)) << "a short block";
    EXPECT_EQ(before, asd::PoolBytes());
    // A whole block under a length word that claims more than the image
    // holds (a cut image keeps its word): the segment is refused, and the
    // layout's read says so.
    std::vector<uint8_t> overlong = asd::BlockImage(sample);
    // The image has 92 bytes, so the word claims 93. The block itself is whole, which leaves the
    // length as the one thing wrong.
    const int32_t claimed = (int32_t)overlong.size() + 1;
    memcpy(overlong.data(), &claimed, 4);
    const bool loaded = LoadImage(overlong);
    EXPECT_FALSE(loaded) << "a length word past the image";
    // Check sets the result against a separate read of the layout, so the refusal must be its
    // verdict too, with the pool still equal to the bytes taken before.
    EXPECT_EQ("", asd::Check(overlong, loaded, before));
}

// Seeded damage of sound blocks: what loads is what a sound read of the
// layout keeps; what fails leaves the pool alone.
TEST_F(AttractorSaveTest, DamagedBlocksLoadAsTheLayoutReads)
{
    for (int round = 0; round < 400; ++round)
    {
        SCOPED_TRACE(round);
        // Seed, name and round fix the stream, so a round that fails gives the same image again.
        testrandom::Random rng = testrandom::Stream(20270101u, "missile attractor block", round);
        // The block refers to entity 12, which SetUp has put in use, so an undamaged reference can
        // load.
        const std::vector<uint8_t> image = asd::Damage(rng, asd::BlockImage(asd::SampleBlock(rng, 12)));
        SetKnownPool();
        const std::vector<uint8_t> before = asd::PoolBytes();
        const bool loaded = LoadImage(image);
        // Either outcome can be right for a damaged image; Check decides from the image which one
        // it is.
        EXPECT_EQ("", asd::Check(image, loaded, before));
    }
}
}   // namespace
