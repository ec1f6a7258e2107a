// The hud-element pool without scripts: the copy of the elements a client
// sees into its player state, and the saved-game block, read from blocks
// the test writes from the layout (tests/support/hud_save_damage.h).
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "core/core.h"
#include "tests/support/hud_save_damage.h"
#include "tests/support/test_console.h"
#include "tests/support/test_random.h"

namespace
{
class HudElemPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        memset(g_hudelems, 0, sizeof(g_hudelems));
        memset(g_clients, 0, sizeof(g_clients));
        memset(g_entities, 0, sizeof(g_entities));
    }
    void TearDown() override { memset(g_hudelems, 0, sizeof(g_hudelems)); }

    // Element i in use for owner, with x = i to tell it by.
    static void Use(int i, int owner)
    {
        HudElem_SetDefaults(&g_hudelems[i]);
        g_hudelems[i].ownerNum = owner;
        g_hudelems[i].elem.x = (float)i;
    }
};

// 40 elements that client 0 sees among others it does not: the 31 lowest
// indexes arrive in pool order; with one of them gone the 32nd moves in.
TEST_F(HudElemPoolTest, AClientGetsThe31LowestOfWhatItSees)
{
    std::vector<int> seen;
    for (int i = 0; seen.size() < 40; ++i)
    {
        const int owner = i % 3 == 0 ? 1 : (i % 3 == 1 ? 0 : HUDELEM_OWNER_ALL);
        Use(i, owner);
        if (owner != 1)
            seen.push_back(i);
    }
    GameClient *client = &g_clients[0];
    HudElem_CopyForClient(client, 0, HUDELEM_UPDATE_ARCHIVAL_AND_CURRENT);
    for (int slot = 0; slot < MAX_HUDELEMS_PLAYER; ++slot)
    {
        ASSERT_EQ(HE_TYPE_TEXT, client->ps.hud[slot].type) << slot;
        ASSERT_EQ((float)seen[slot], client->ps.hud[slot].x) << slot;
    }
    g_hudelems[seen[4]].elem.type = HE_TYPE_FREE;
    HudElem_CopyForClient(client, 0, HUDELEM_UPDATE_CURRENT);
    EXPECT_EQ((float)seen[5], client->ps.hud[4].x);
    EXPECT_EQ((float)seen[31], client->ps.hud[30].x);
    // Client 1 sees its own and the shared ones.
    HudElem_CopyForClient(&g_clients[1], 1, HUDELEM_UPDATE_CURRENT);
    EXPECT_EQ(0.0f, g_clients[1].ps.hud[0].x);
    EXPECT_EQ(2.0f, g_clients[1].ps.hud[1].x);
    EXPECT_EQ(3.0f, g_clients[1].ps.hud[2].x);
}

// Slots past the copied ones are cleared up to the first free one; without
// the current bit nothing is copied.
TEST_F(HudElemPoolTest, SlotsPastTheCopiedOnesAreClearedToTheFirstFreeOne)
{
    GameClient *client = &g_clients[2];
    for (int slot = 0; slot < MAX_HUDELEMS_PLAYER; ++slot)
    {
        client->ps.hud[slot].type = HE_TYPE_VALUE;
        client->ps.hud[slot].value = 9.0f;
    }
    client->ps.hud[10].type = HE_TYPE_FREE;
    Use(700, 2);
    Use(900, HUDELEM_OWNER_ALL);
    HudElem_CopyForClient(client, 2, HUDELEM_UPDATE_ARCHIVAL);
    EXPECT_EQ(HE_TYPE_VALUE, client->ps.hud[0].type);
    HudElem_CopyForClient(client, 2, HUDELEM_UPDATE_CURRENT);
    EXPECT_EQ(700.0f, client->ps.hud[0].x);
    EXPECT_EQ(900.0f, client->ps.hud[1].x);
    for (int slot = 2; slot < 10; ++slot)
    {
        EXPECT_EQ(HE_TYPE_FREE, client->ps.hud[slot].type) << slot;
        EXPECT_EQ(0.0f, client->ps.hud[slot].value) << slot;
    }
    EXPECT_EQ(HE_TYPE_VALUE, client->ps.hud[11].type);   // after the first free slot: left as it was
}

// The end of the frame copies for every client in use, and only those.
TEST_F(HudElemPoolTest, TheFrameCopiesForEveryClientInUse)
{
    Use(3, HUDELEM_OWNER_ALL);
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
        g_entities[i].client = &g_clients[i];
    g_entities[0].inUse = 1;
    g_entities[3].inUse = 1;
    G_UpdateHudElemsForPlayers();
    EXPECT_EQ(3.0f, g_clients[0].ps.hud[0].x);
    EXPECT_EQ(3.0f, g_clients[3].ps.hud[0].x);
    EXPECT_EQ(HE_TYPE_FREE, g_clients[1].ps.hud[0].type);
}

// The block as written is the layout's bytes, and reads back whole.
TEST_F(HudElemPoolTest, TheSavedBlockIsIndexAndRecordThenTheEndMark)
{
    testrandom::Random rng = testrandom::Stream(7u, "hud elements");
    const std::vector<hudsavedamage::Entry> entries = hudsavedamage::SampleEntries(rng, 60);
    ASSERT_GT(entries.size(), 20u);
    const std::vector<uint8_t> image = hudsavedamage::BlockImage(entries);
    ASSERT_TRUE(hudsavedamage::Load(image));
    EXPECT_EQ("", hudsavedamage::Check(image, true));
    const hudsavedamage::Entry &last = entries.back();
    EXPECT_EQ(last.record.words[0], g_hudelems[last.index].elem.type);
    EXPECT_EQ(last.record.words[43], g_hudelems[last.index].ownerNum);
    EXPECT_EQ(last.record.words[42], g_hudelems[last.index].elem.flags);

    static uint8_t buffer[4 + 1024 * 178 + 64];
    static MemoryFile out;
    MemFile_InitForWriting(&out, buffer, sizeof(buffer), false, MEMFILE_PLAIN);
    HudElem_WriteSaved(&out);
    ASSERT_FALSE(out.hasError);
    ASSERT_EQ((int)image.size(), out.pos);
    EXPECT_EQ(0, memcmp(buffer + 4, image.data() + 4, image.size() - 4));

    // An empty pool is the end mark alone.
    memset(g_hudelems, 0, sizeof(g_hudelems));
    MemFile_InitForWriting(&out, buffer, sizeof(buffer), false, MEMFILE_PLAIN);
    HudElem_WriteSaved(&out);
    EXPECT_EQ(6, out.pos);
    EXPECT_EQ(0xff, buffer[4]);
    EXPECT_EQ(0xff, buffer[5]);
}

// An index outside the pool, a type outside 0..11 or a block cut short is
// refused with a message on the error channel, and loads nothing.
TEST_F(HudElemPoolTest, ABadBlockIsRefusedAndLoadsNothing)
{
    struct Case
    {
        const char *name;
        int16_t index;
        int32_t type;
        size_t cut;   // bytes taken off the end
        const char *message;
    };
    const Case cases[] = {
        {"index 1024", 1024, 1, 0, "hud element at index 1024; the pool holds 1024"},
        {"index -2", -2, 1, 0, "hud element at index -2"},
        {"most negative index", -32768, 1, 0, "hud element at index -32768"},
        {"type 12", 5, 12, 0, "hud element 5 has type 12; types run 0 to 11"},
        {"type -1", 5, -1, 0, "hud element 5 has type -1"},
        {"no end mark", 5, 1, 2, "hud element block ends before its end mark"},
        {"half an end mark", 5, 1, 1, "hud element block ends before its end mark"},
        {"record cut short", 5, 1, 3, "hud element 5 is cut short"},
    };
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<hudsavedamage::Entry> entries = {{2, hudsavedamage::SampleRecord(2, 4)},
                                                     {c.index, hudsavedamage::SampleRecord(c.index, c.type)},
                                                     {9, hudsavedamage::SampleRecord(9, 11)}};
        if (c.cut)
            entries.pop_back();
        std::vector<uint8_t> image = hudsavedamage::BlockImage(entries);
        image.resize(image.size() - c.cut);
        const int32_t length = (int32_t)image.size();
        memcpy(image.data(), &length, 4);
        Use(1, 0);   // what the pool held before
        testconsole::g_console.clear();
        EXPECT_FALSE(hudsavedamage::Load(image));
        for (int i = 0; i < MAX_HUDELEMS; ++i)
            ASSERT_EQ(HE_TYPE_FREE, g_hudelems[i].elem.type) << i;
        EXPECT_NE(std::string::npos, testconsole::g_console.find(c.message)) << testconsole::g_console;
    }
    Sys_SetConsoleCapture(nullptr);
    // Type 0 and the last index are within the block's bounds.
    const std::vector<uint8_t> edges = hudsavedamage::BlockImage(
        {{1023, hudsavedamage::SampleRecord(1023, 0)}, {0, hudsavedamage::SampleRecord(0, 11)}});
    EXPECT_TRUE(hudsavedamage::Load(edges));
    EXPECT_EQ(HE_TYPE_WAYPOINT, g_hudelems[0].elem.type);
    EXPECT_EQ(3, g_hudelems[1023].ownerNum);   // in use or not, the record is kept as written
}

// Seeded damage of sound blocks: whatever the bytes, the reader does what a
// sound read of the layout does, and never writes outside the pool.
TEST_F(HudElemPoolTest, DamagedBlocksLoadSoundlyOrNotAtAll)
{
    int refused = 0;
    for (int round = 0; round < 400; ++round)
    {
        SCOPED_TRACE(round);
        testrandom::Random rng = testrandom::Stream(20261229u, "hud element block", round);
        const std::vector<uint8_t> image =
            hudsavedamage::Damage(rng, hudsavedamage::BlockImage(hudsavedamage::SampleEntries(rng, (int)(rng() % 30))));
        Use(1, 0);
        const bool loaded = hudsavedamage::Load(image);
        refused += loaded ? 0 : 1;
        ASSERT_EQ("", hudsavedamage::Check(image, loaded));
    }
    EXPECT_GT(refused, 50);
    EXPECT_LT(refused, 350);
}
}   // namespace
