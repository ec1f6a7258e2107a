// The target list rebuilt from the config strings of a saved game: what a
// slot takes from its info string, the entities it refuses, and a seeded run
// of damaged config strings.
#include <gtest/gtest.h>

#include <string>

#include "game/g_local.h"
#include "game/g_targets.h"
#include "server/server.h"
#include "tests/script/scr_test_support.h"
#include "tests/support/target_configstring_damage.h"
#include "tests/support/test_random.h"

namespace
{
// Writes info strings into the config strings from CS_TARGETS on, lets
// Target_RestoreFromConfigStrings rebuild the list, and compares g_targets, g_targetCount and the
// strings left afterwards. Slot n of the list belongs to config string CS_TARGETS + n. The fixture
// puts the server, the script instance, the config strings and the entities into a known state
// before each test; within a test, a later restore runs on what the earlier one left.
const int kInst = SCRIPTINSTANCE_SERVER;

// Returns a std::string, so that EXPECT_EQ compares the characters and the local buffer may go.
std::string Configstring(int index)
{
    char text[SV_CONFIGSTRING_SIZE];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

class TargetRestoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        SV_ClearServer();
        ScrTest_ResetInstance(kInst);
        SV_ResetConfigstrings();
        // The tests rely on entities 4, 5, 7, 8, 10 and the world being in use after this, and on
        // entity 3 being free.
        targetdamage::PrepareEntities();
    }
    void TearDown() override
    {
        // The pointer is global and would otherwise carry over into the next test.
        scr_errorJump[kInst] = nullptr;
        SV_ClearServer();
    }
};

TEST_F(TargetRestoreTest, ASlotTakesItsEntityOffsetMaterialsAndModes)
{
    SV_SetConfigstring(CS_TARGETS + 2, "\\ent\\5\\offs\\1.5 -2.25 3\\mat\\7\\offmat\\9\\flags\\3");
    SV_SetConfigstring(CS_TARGETS + 4, "\\ent\\7");
    // An offset with a single number sets x to 4.5 and leaves y at 0.
    SV_SetConfigstring(CS_TARGETS + 6, "\\ent\\8\\offs\\4.5");
    g_targets[0].entity = &g_entities[1];   // held before the load
    Target_RestoreFromConfigStrings();

    // Counts filled slots, not the highest index: 2, 4 and 6 make 3. Slot 0 has no info string, so
    // the restore must drop the entity it held.
    EXPECT_EQ(3, g_targetCount);
    EXPECT_EQ(nullptr, g_targets[0].entity);
    const TargetRecord &full = g_targets[2];
    EXPECT_EQ(&g_entities[5], full.entity);
    EXPECT_EQ(1.5f, full.offset.x);
    EXPECT_EQ(-2.25f, full.offset.y);
    EXPECT_EQ(3.0f, full.offset.z);
    EXPECT_EQ(7, full.materialIndex);
    EXPECT_EQ(9, full.offscreenMaterialIndex);
    // A saved top attack stays a top attack.
    EXPECT_EQ(TARGET_FLAG_ATTACK_MODE_TOP | TARGET_FLAG_JAVELIN_ONLY, full.flags);
    EXPECT_EQ(1, Target_GetAttackModeFlag(&g_entities[5]));
    EXPECT_NE(0, g_entities[5].flags & FL_TARGET_LIST_REFERENCE) << "freeing it must take it out";

    // A missing material key reads as -1, a missing offset or flags key as 0.
    const TargetRecord &bare = g_targets[4];
    EXPECT_EQ(&g_entities[7], bare.entity);
    EXPECT_EQ(0.0f, bare.offset.x);
    EXPECT_EQ(-1, bare.materialIndex);
    EXPECT_EQ(-1, bare.offscreenMaterialIndex);
    EXPECT_EQ(0, bare.flags);
    Vec3 offset;
    EXPECT_TRUE(Target_GetOffset(&g_entities[8], &offset));
    EXPECT_EQ(4.5f, offset.x);
    EXPECT_EQ(0.0f, offset.y);
}

TEST_F(TargetRestoreTest, OnlyAnEntityOfThePoolInUseAndNotYetListedTakesASlot)
{
    // The number must fill the whole value and must not be cut to 32 bits: 4294967300 would wrap
    // to 4, which the first row accepts, and -4294967295 to 1.
    struct Case
    {
        const char *info;
        int entnum;   // -1: the slot stays free
    } cases[] = {
        {"\\ent\\4", 4},
        {"\\ent\\1022", ENTITYNUM_WORLD},
        {"\\ent\\3", -1},   // not in use
        {"\\ent\\1023", -1},
        {"\\ent\\1024", -1},
        {"\\ent\\5000", -1},
        {"\\ent\\-1", -1},
        {"\\ent\\-4294967295", -1},
        {"\\ent\\4294967300", -1},   // 4 past the 32-bit range
        {"\\ent\\", -1},
        {"\\mat\\3", -1},
        {"\\ent\\4x", -1},
        {"\\ent\\ten", -1},
        {"ent", -1},
        {"\\offs\\1 2 3\\mat\\1\\offmat\\2\\flags\\1", -1},
    };
    // The rows share slot 9 without a new SetUp, so a refused row that follows an accepted one
    // also shows that the old entity is dropped.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.info);
        SV_SetConfigstring(CS_TARGETS + 9, c.info);
        Target_RestoreFromConfigStrings();
        if (c.entnum < 0)
        {
            EXPECT_EQ(0, g_targetCount);
            EXPECT_EQ(nullptr, g_targets[9].entity);
            EXPECT_EQ("", Configstring(CS_TARGETS + 9)) << "the clients see a free slot";
        }
        else
        {
            EXPECT_EQ(1, g_targetCount);
            EXPECT_EQ(&g_entities[c.entnum], g_targets[9].entity);
            EXPECT_EQ(c.info, Configstring(CS_TARGETS + 9));
        }
    }

    // One entity in two slots keeps the first.
    SV_SetConfigstring(CS_TARGETS + 1, "\\ent\\10");
    // The lower slot wins; the other loses its record and its config string together, so that list
    // and strings agree.
    SV_SetConfigstring(CS_TARGETS + 9, "\\ent\\10\\mat\\4");
    Target_RestoreFromConfigStrings();
    EXPECT_EQ(1, g_targetCount);
    EXPECT_EQ(&g_entities[10], g_targets[1].entity);
    EXPECT_EQ(nullptr, g_targets[9].entity);
    EXPECT_EQ("", Configstring(CS_TARGETS + 9));
}

TEST_F(TargetRestoreTest, OffsetsThatAreNotFiniteBecomeZero)
{
    SV_SetConfigstring(CS_TARGETS, "\\ent\\4\\offs\\nan 2 inf");
    // 1e39 is above the largest float, about 3.4e38, so it has no finite float value. Each
    // component is judged alone: the 7 survives here, as the 2 does between nan and inf.
    SV_SetConfigstring(CS_TARGETS + 1, "\\ent\\5\\offs\\1e39 -1e39 7");
    Target_RestoreFromConfigStrings();
    ASSERT_EQ(2, g_targetCount);
    EXPECT_EQ(0.0f, g_targets[0].offset.x);
    EXPECT_EQ(2.0f, g_targets[0].offset.y);
    EXPECT_EQ(0.0f, g_targets[0].offset.z);
    EXPECT_EQ(0.0f, g_targets[1].offset.x);
    EXPECT_EQ(0.0f, g_targets[1].offset.y);
    EXPECT_EQ(7.0f, g_targets[1].offset.z);
}

TEST_F(TargetRestoreTest, DamagedConfigStringsAlwaysLeaveASoundList)
{
    for (int round = 0; round < 400; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        testrandom::Random rng = testrandom::Stream(0x7a67, "target config strings", round);
        targetdamage::WriteRound(rng);
        // Nothing is reset between rounds, so each restore also has to cope with the list the
        // previous round left.
        Target_RestoreFromConfigStrings();
        ASSERT_EQ("", targetdamage::Check());
    }
}
}   // namespace
