// Server destructibles: states from health, damage state by state, blasts
// with treads, the pool's limit, the saved block and the game-state entries,
// with damaged blocks and messages that are refused or read soundly.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "tests/support/test_fs.h"

#include "game/destructible/g_destructible.h"
#include "game/g_local.h"
#include "game/weapon/g_combat.h"
#include "net/net.h"
#include "net/net_msg.h"
#include "script/script.h"
#include "tests/support/test_random.h"
#include "tests/support/test_scr_strings.h"
#include "vehicles/vehicles.h"

namespace
{
XModel *FakeModel(int n)
{
    static char models[8];
    return (XModel *)(void *)&models[n];
}

// A car: the body (health 100: state 0 down to 50, the explosive-only state
// 1 down to 20, then state 2), a door (health 40, one state) that takes a
// quarter of the body's damage, and two treads.
struct Car
{
    DestructiblePiece pieces[4];
    DestructibleDef def;
    Destructible record;
    GameEntity ent;

    Car()
    {
        memset(pieces, 0, sizeof(pieces));
        pieces[0].maxHealth = 100;
        pieces[0].states[0].model = FakeModel(0);
        pieces[0].states[0].breakHealth = 0.5f;
        pieces[0].states[1] = pieces[0].states[0];
        pieces[0].states[1].breakHealth = 0.2f;
        pieces[0].states[1].explosiveDamageOnly = 1;
        pieces[0].states[2] = pieces[0].states[0];
        pieces[0].states[2].breakHealth = 0.0f;
        pieces[0].explosiveDamageScale = 1.0f;
        pieces[0].bulletDamageScale = 1.0f;
        pieces[1].maxHealth = 40;
        pieces[1].states[0].model = FakeModel(1);
        pieces[1].parentPiece = 0;
        pieces[1].parentDamage = 0.25f;
        pieces[1].explosiveDamageScale = 1.0f;
        for (int t = 2; t < 4; ++t)
        {
            pieces[t].maxHealth = 300;
            pieces[t].states[0].model = FakeModel(t);
            pieces[t].parentPiece = 9;
            pieces[t].explosiveDamageScale = 1.0f;
            pieces[t].pieceLabel = Scr_InternString(t == 2 ? "left_tread" : "right_tread", SCRIPTINSTANCE_SERVER, 0);
        }
        def = {"car", nullptr, 4, pieces, 0};
        memset(&record, 0, sizeof(record));
        record.def = &def;
        record.entityNum = 5;
        G_DestructibleSetUpPieces(&record);
        memset(&ent, 0, sizeof(ent));
        ent.s.number = 5;
        ent.destructible = &record;
    }
    bool Hit(int piece, int damage, int mod)
    {
        const float point[3] = {0, 0, 0};
        const float dir[3] = {0, 0, 1};
        return G_DestructiblePieceDamage(&ent, piece, damage, point, dir, mod, true, nullptr);
    }
};

class DestructibleTest : public ::testing::Test
{
protected:
    void SetUp() override { testscr::InitStrings(SCRIPTINSTANCE_SERVER); }
};

TEST_F(DestructibleTest, TheBodyKeepsItsLastModelAndOtherPiecesVanish)
{
    Car car;
    const struct
    {
        int piece, health, state;
    } cases[] = {
        {0, 100, 0}, {0, 50, 0}, {0, 49, 1}, {0, 20, 1}, {0, 19, 2}, {0, 0, 2}, {0, -1, 2},
        {1, 40, 0},  {1, 1, 0},  {1, 0, 0},  {1, -1, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.state, Destructible_GetPieceState(&car.def, c.piece, c.health)) << c.piece << " " << c.health;
    // A body whose next state has no model stays at the last one with one.
    car.pieces[0].states[1].model = nullptr;
    EXPECT_EQ(0, Destructible_GetPieceState(&car.def, 0, 10));
}

TEST_F(DestructibleTest, BulletsStopAtExplosiveOnlyStatesAndGrenadesPass)
{
    Car car;
    // A bullet that would skip into the explosive-only state stops at its
    // threshold + 1.
    EXPECT_TRUE(car.Hit(0, 95, MOD_RIFLE_BULLET));
    EXPECT_EQ(21, car.record.pieceHealth[0]);
    // The door took a quarter of the 95.
    EXPECT_EQ(40 - 23, car.record.pieceHealth[1]);
    // In the explosive-only state a bullet does nothing.
    EXPECT_FALSE(car.Hit(0, 15, MOD_RIFLE_BULLET));
    EXPECT_EQ(21, car.record.pieceHealth[0]);
    // Splash takes it down, never below -1.
    EXPECT_TRUE(car.Hit(0, 500, MOD_GRENADE_SPLASH));
    EXPECT_EQ(-1, car.record.pieceHealth[0]);
    EXPECT_EQ(-1, car.record.pieceHealth[1]);
    EXPECT_FALSE(car.Hit(1, 500, MOD_EXPLOSIVE));
    EXPECT_EQ(-1, car.record.pieceHealth[1]);
    // Out of range pieces are refused.
    EXPECT_FALSE(car.Hit(4, 5, MOD_EXPLOSIVE));
    EXPECT_FALSE(car.Hit(-1, 5, MOD_EXPLOSIVE));
}

TEST_F(DestructibleTest, TreadsTakeTheirBlastLastLessWhatTheOtherPiecesAbsorbed)
{
    Car car;
    car.pieces[1].damageEntity = 0.25f;
    const float points[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const float centre[3] = {0, 0, 0};
    bool changed = false;
    const float result =
        G_DestructibleBlastPieces(&car.ent, points, centre, 200.0f, 0.0f, 100.0f, MOD_GRENADE_SPLASH, nullptr, &changed);
    EXPECT_TRUE(changed);
    // The door absorbed 200 - 50 = 150 (capped at the body's 100).
    EXPECT_FLOAT_EQ(50.0f, result);
    EXPECT_EQ(300 - 100, car.record.pieceHealth[2]);
    EXPECT_EQ(300 - 100, car.record.pieceHealth[3]);
    // A client-only definition takes none.
    Car client;
    client.def.clientOnly = 1;
    EXPECT_EQ(0.0f, G_DestructibleBlastPieces(&client.ent, points, centre, 200.0f, 0.0f, 100.0f, MOD_EXPLOSIVE,
                                              nullptr, &changed));
    EXPECT_EQ(100, client.record.pieceHealth[0]);
}

// A vehicle keeps back what its treads or its other pieces took: the larger
// of the two leaves the entity's share; the other pieces' part counts only
// while one of them is in the blast or the body is not.
TEST_F(DestructibleTest, AVehicleKeepsBackWhatItsTreadsOrOtherPiecesTook)
{
    const float centre[3] = {0, 0, 0};
    const struct
    {
        float doorAt, bodyAt, bodyShare, doorShare, leftShare;
        float result;
    } cases[] = {
        // All at the centre: the door absorbs 150 (capped at 100), each tread
        // takes 100; 50 - max(100, 100).
        {0, 0, 0, 0.25f, 0, 0},
        // The door out of the blast and the body at the centre: the treads'
        // absorbed part (100) is not kept; they take 200 - 100 each, the left
        // one passing half of it on: 200 - 50.
        {500, 0, 1, 0, 0.5f, 150},
        // The door in the blast: its absorbed part is kept (100), the left
        // tread passing all on leaves nothing of the treads': 200 - 100.
        {0, 2, 1, 0.25f, 1, 100},
    };
    for (const auto &c : cases)
    {
        Car car;
        car.ent.s.eType = ET_VEHICLE;
        car.pieces[0].damageEntity = c.bodyShare;
        car.pieces[1].damageEntity = c.doorShare;
        car.pieces[2].damageEntity = c.leftShare;
        const float points[4][3] = {{c.bodyAt, 0, 0}, {c.doorAt, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        bool changed = false;
        EXPECT_FLOAT_EQ(c.result, G_DestructibleBlastPieces(&car.ent, points, centre, 200.0f, 0.0f, 100.0f,
                                                            MOD_GRENADE_SPLASH, nullptr, &changed))
            << c.doorAt << " " << c.bodyAt;
    }
    // Not a vehicle: the entity's share alone.
    Car car;
    car.pieces[1].damageEntity = 0.25f;
    const float points[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    bool changed = false;
    EXPECT_FLOAT_EQ(50.0f, G_DestructibleBlastPieces(&car.ent, points, centre, 200.0f, 0.0f, 100.0f,
                                                     MOD_GRENADE_SPLASH, nullptr, &changed));
}

// A vehicle's body without a bone is reached at the point of its box nearest
// the blast, the centre itself when it has no vehicle record.
TEST_F(DestructibleTest, AVehiclesBodyIsReachedAtItsBoxsNearestPoint)
{
    Car car;
    car.ent.s.eType = ET_VEHICLE;
    car.ent.currentOrigin = Vec3{10, 0, 0};
    car.ent.currentAngles = Vec3{0, 90, 0};
    const float centre[3] = {10, 300, 30};
    float at[3];
    ASSERT_TRUE(G_DestructiblePiecePoint(&car.ent, 0, centre, at));
    EXPECT_FLOAT_EQ(10.0f, at[0]) << "no vehicle record: the centre";
    EXPECT_FLOAT_EQ(300.0f, at[1]);
    static Vehicle veh;
    veh.mins = Vec3{-50, -20, 0};
    veh.maxs = Vec3{50, 20, 60};
    car.ent.vehicle = &veh;
    ASSERT_TRUE(G_DestructiblePiecePoint(&car.ent, 0, centre, at));
    // Turned a quarter, its forward 50 lies along +y.
    EXPECT_NEAR(10.0f, at[0], 1e-3f);
    EXPECT_NEAR(50.0f, at[1], 1e-3f);
    EXPECT_NEAR(30.0f, at[2], 1e-3f);
    // Other pieces without a bone, and any piece of an ordinary entity, stand at the origin.
    ASSERT_TRUE(G_DestructiblePiecePoint(&car.ent, 1, centre, at));
    EXPECT_FLOAT_EQ(0.0f, at[1]);
    car.ent.s.eType = 0;
    ASSERT_TRUE(G_DestructiblePiecePoint(&car.ent, 0, centre, at));
    EXPECT_FLOAT_EQ(0.0f, at[1]);
    car.ent.vehicle = nullptr;
}

TEST_F(DestructibleTest, StateMasksSetOneBitPerPiece)
{
    Car car;
    car.record.pieceHealth[0] = 30;
    car.record.pieceHealth[1] = -1;
    uint32_t masks[5];
    G_DestructibleBuildStateMasks(&car.record, masks);
    EXPECT_EQ(0xCu, masks[0]);
    EXPECT_EQ(0x1u, masks[1]);
    EXPECT_EQ(0u, masks[2] | masks[3] | masks[4]);
}

class DestructiblePoolTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        ResetPool();
    }
    void TearDown() override
    {
        ResetPool();
        fstest::TreeTest::TearDown();
    }
    static void ResetPool()
    {
        for (Destructible &r : g_serverDestructibles.records)
        {
            memset(&r, 0, sizeof(r));
            r.entityNum = ENTITYNUM_NONE;
        }
        g_serverDestructibles.inUseCount = 0;
    }
    static std::vector<uint8_t> SavedImage()
    {
        std::vector<uint8_t> buffer(DESTRUCTIBLE_POOL_SIZE * 600 + 64);
        MemoryFile file;
        MemFile_InitForWriting(&file, buffer.data(), (int)buffer.size(), false, MEMFILE_PLAIN);
        G_WriteDestructibles(&file);
        MemFile_EndSegment(&file);
        buffer.resize((size_t)file.pos);
        return buffer;
    }
    static bool Read(const std::vector<uint8_t> &image)
    {
        static MemoryFile file;
        MemFile_InitForReading(&file, image.data(), (int)image.size(), false, MEMFILE_PLAIN);
        return G_ReadDestructibles(&file) && !file.hasError;
    }
};

TEST_F(DestructiblePoolTest, ThePoolEndsTheLevelPast512)
{
    for (int i = 0; i < DESTRUCTIBLE_POOL_SIZE; ++i)
        G_AllocDestructible()->entityNum = i;
    EXPECT_EQ(512, g_serverDestructibles.inUseCount);
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "Ran out of destructibles Max is 512", fstest::DropErrorOf([] { G_AllocDestructible(); }));
    G_FreeDestructible(&g_serverDestructibles.records[7]);
    EXPECT_EQ(&g_serverDestructibles.records[7], G_AllocDestructible());
}

TEST_F(DestructiblePoolTest, TheSavedBlockReadsBackAndDamagedBlocksAreRefused)
{
    for (int i : {3, 40, 511})
    {
        Destructible *r = &g_serverDestructibles.records[i];
        r->entityNum = 100 + i;
        r->pieceHealth[0] = (int16_t)i;
        r->boneRow = 3;
        ++g_serverDestructibles.inUseCount;
    }
    const std::vector<uint8_t> image = SavedImage();
    ResetPool();
    ASSERT_TRUE(Read(image));
    EXPECT_EQ(3, g_serverDestructibles.inUseCount);
    EXPECT_EQ(140, g_serverDestructibles.records[40].entityNum);
    EXPECT_EQ(511, g_serverDestructibles.records[511].pieceHealth[0]);
    EXPECT_EQ(0, g_serverDestructibles.records[511].boneRow);

    auto withInt = [&image](size_t at, int32_t value) {
        std::vector<uint8_t> damaged = image;
        memcpy(damaged.data() + at, &value, 4);
        return damaged;
    };
    const size_t first = 8, second = 8 + 4 + sizeof(Destructible);
    const struct
    {
        const char *what;
        std::vector<uint8_t> image;
    } cases[] = {
        {"count 513", withInt(4, 513)},
        {"count -1", withInt(4, -1)},
        {"count beyond the records", withInt(4, 4)},
        {"index 512", withInt(first, 512)},
        {"index -1", withInt(first, -1)},
        {"indexes not rising", withInt(second, 3)},
        {"an entity number of 1023", withInt(first + 4, 1023)},
        {"cut short", std::vector<uint8_t>(image.begin(), image.begin() + 100)},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = c.image;
        const uint32_t length = (uint32_t)damaged.size() - 4;
        memcpy(damaged.data(), &length, 4);
        EXPECT_FALSE(Read(damaged));
        EXPECT_EQ(0, g_serverDestructibles.inUseCount) << "a refused block loads nothing";
    }
    // Seeded damage never crashes the reader: the block reads or is refused whole.
    for (int i = 0; i < 200; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20270101, "destructible save", i);
        std::vector<uint8_t> damaged = image;
        for (int n = 1 + (int)(rng() % 6); n > 0; --n)
            damaged[4 + rng() % (damaged.size() - 4)] = (uint8_t)rng();
        if (rng() % 3 == 0)
            damaged.resize(4 + rng() % (damaged.size() - 4));
        const uint32_t length = (uint32_t)damaged.size() - 4;
        memcpy(damaged.data(), &length, 4);
        if (Read(damaged))
        {
            for (const Destructible &r : g_serverDestructibles.records)
                ASSERT_TRUE(r.entityNum == ENTITYNUM_NONE || (r.entityNum >= 0 && r.entityNum < ENTITYNUM_WORLD));
        }
        else
        {
            ASSERT_EQ(0, g_serverDestructibles.inUseCount);
        }
    }
}

TEST_F(DestructiblePoolTest, ALateClientHearsOfAtMost32DamagedDestructibles)
{
    testscr::InitStrings(SCRIPTINSTANCE_SERVER);
    Car car;
    for (int i = 0; i < 40; ++i)
    {
        Destructible &r = g_serverDestructibles.records[i];
        r.def = &car.def;
        r.entityNum = 200 + i;
        G_DestructibleSetUpPieces(&r);
        if (i != 5)
            r.pieceHealth[0] = 30;   // state 1
    }
    std::vector<uint8_t> buffer(8192);
    Msg msg;
    MSG_Init(&msg, buffer.data(), (int)buffer.size());
    G_WriteDestructibleGamestate(&msg);
    ASSERT_FALSE(msg.overflowed);
    std::vector<uint8_t> sent(buffer.begin(), buffer.begin() + msg.curSize);
    Msg in;
    MSG_InitReadOnly(&in, sent.data(), (int)sent.size());
    MSG_BeginReading(&in);
    ASSERT_EQ(32, CG_ParseDestructibleGamestate(&in));
    EXPECT_EQ(200, g_destructibleSavedState[0].entityNum);
    EXPECT_EQ(206, g_destructibleSavedState[5].entityNum) << "the undamaged one is left out";
    EXPECT_EQ(4, g_destructibleSavedState[0].pieceCount);
    EXPECT_EQ(30, g_destructibleSavedState[0].health[0]);

    // Damaged messages: bad entity numbers, piece counts past 32, entries
    // past 32 and messages cut short read only the sound entries before.
    const struct
    {
        const char *what;
        std::vector<int> shorts;   // -1000 - n: a byte n
        int entries;
    } cases[] = {
        {"entity 1023 ends the list", {1023}, 0},
        {"entity 1024", {1024, -1001, 5, 1023}, 0},
        {"entity -2", {-2, -1001, 5, 1023}, 0},
        {"33 pieces", {7, -1033}, 0},
        {"one then a cut", {7, -1001, 5, 8, -1002, 1}, 1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out(4096);
        Msg m;
        MSG_Init(&m, out.data(), (int)out.size());
        for (int v : c.shorts)
        {
            if (v <= -1000)
                MSG_WriteByte(&m, -1000 - v);
            else
                MSG_WriteShort(&m, v);
        }
        Msg r;
        MSG_InitReadOnly(&r, out.data(), m.curSize);
        MSG_BeginReading(&r);
        EXPECT_EQ(c.entries, CG_ParseDestructibleGamestate(&r));
    }
    for (int i = 0; i < 40; ++i)
        g_serverDestructibles.records[i].def = nullptr;
}
}   // namespace
