// The client's mirror of destructibles: its pool, hit events through the
// state masks, burning that ends 60 s after the last burn hit, and the saved
// block that keeps definitions by name, with damaged blocks refused whole.
#include <gtest/gtest.h>

#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/support/test_fs.h"

#include "animation/animation.h"
#include "clientgame/clientgame.h"
#include "core/core.h"
#include "game/game.h"
#include "script/script.h"
#include "tests/support/test_random.h"
#include "tests/game/destructible/destructible_entity_fixture.h"
#include "tests/support/test_scr_strings.h"

namespace
{
XModel *FakeModel()
{
    static char model;
    return (XModel *)(void *)&model;
}

class CgDestructibleTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        Reset();
        memset(pieces, 0, sizeof(pieces));
        for (DestructiblePiece &p : pieces)
        {
            p.maxHealth = 100;
            p.states[0].model = FakeModel();
            p.states[0].breakHealth = 0.5f;
            p.states[1].model = FakeModel();
            p.states[1].breakHealth = 0.0f;
        }
        def = {"cart", nullptr, 2, pieces, 1};
    }
    void TearDown() override
    {
        Reset();
        fstest::TreeTest::TearDown();
    }
    static void Reset() { destructibletest::ClearPool(g_clientDestructibles); }
    Destructible *Cart(int entityNum)
    {
        Destructible *r = CG_AllocDestructible(entityNum, 0);
        r->def = &def;
        r->pieceHealth[0] = r->pieceHealth[1] = 100;
        return r;
    }
    DestructiblePiece pieces[2];
    DestructibleDef def;
};

TEST_F(CgDestructibleTest, ThePoolFindsAnEntitysRecordAndEndsTheLevelPast512)
{
    Destructible *first = CG_AllocDestructible(40, 0);
    EXPECT_EQ(first, CG_AllocDestructible(40, 0));
    EXPECT_NE(first, CG_AllocDestructible(40, 1));
    for (int i = 2; i < DESTRUCTIBLE_POOL_SIZE; ++i)
        CG_AllocDestructible(1100 + i, 0);
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "Ran out of cg destructibles",
              fstest::DropErrorOf([] { CG_AllocDestructible(5000, 0); }));
}

TEST_F(CgDestructibleTest, HitEventsBringEachPieceToTheTopOfItsState)
{
    Destructible *r = Cart(7);
    const uint32_t masks[5] = {0x2, 0x1, 0, 0, 0};
    CG_DestructibleHitEvent(r, masks, 2, 0);
    EXPECT_EQ(49, r->pieceHealth[0]);
    EXPECT_EQ(100, r->pieceHealth[1]);
    // A piece in no state is gone.
    const uint32_t gone[5] = {0, 0x1, 0, 0, 0};
    CG_DestructibleHitEvent(r, gone, 15, 0);
    EXPECT_EQ(-1, r->pieceHealth[1]);
    EXPECT_EQ(49, r->pieceHealth[0]);
}

// The break fractions come from definition files: a product past the int
// range, or not a number, is held as the server holds its thresholds (inside
// +/-1e9, not a number as 0), so both sides put the piece at the same health.
TEST_F(CgDestructibleTest, HitEventsHoldBreakFractionsPastTheIntRangeAsTheServerDoes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float breakHealth;
        int health;   // piece 0's health after the event put it in state 1
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), -1},   // threshold 0: just under it
        {inf, 100},     // threshold 1e9: already under it
        {1.0e30f, 100},
        {-inf, -1},     // threshold -1e9: the floor
        {-1.0e30f, -1},
        {0.25f, 24},
    };
    for (const auto &c : cases)
    {
        Reset();
        pieces[0].states[0].breakHealth = c.breakHealth;
        Destructible *r = Cart(7);
        const uint32_t masks[5] = {0x2, 0x1, 0, 0, 0};
        CG_DestructibleHitEvent(r, masks, 2, 0);
        EXPECT_EQ(c.health, r->pieceHealth[0]) << c.breakHealth;
        EXPECT_EQ(100, r->pieceHealth[1]) << c.breakHealth;
    }
}

TEST_F(CgDestructibleTest, BurningEndsSixtySecondsAfterTheLastBurnHit)
{
    Destructible *r = Cart(7);
    CG_DestructibleBurnCheck(1000);   // a clock of 0 reads as "not burning"
    const int start = CG_DestructibleClock();
    EXPECT_FALSE(CG_DestructiblePieceDamage(r, 0, 10, 17 /* burned */, false, start));
    EXPECT_EQ(start, r->burnStartTime);
    EXPECT_EQ(start, r->pieceTimes[0][0]);
    CG_DestructibleBurnCheck(59000);
    EXPECT_EQ(start, r->pieceTimes[0][0]);
    CG_DestructibleBurnCheck(1000);   // exactly 60 s: still burning
    EXPECT_NE(0, r->burnStartTime);
    for (int i = 0; i < 2; ++i)
        CG_DestructibleBurnCheck(200);   // checks only every 300 ms
    EXPECT_EQ(0, r->burnStartTime);
    EXPECT_EQ(0, r->pieceTimes[0][0]);
}

TEST_F(CgDestructibleTest, SavesKeepTheDefinitionByNameAndDamagedBlocksAreRefused)
{
    Destructible *r = Cart(1200);
    r->pieceHealth[0] = 33;
    r->boneRow = 2;
    r->physObj[0] = 77;
    std::vector<uint8_t> buffer(DESTRUCTIBLE_POOL_SIZE * 700);
    MemoryFile file;
    MemFile_InitForWriting(&file, buffer.data(), (int)buffer.size(), false, MEMFILE_PLAIN);
    CG_WriteDestructibles(&file);
    MemFile_EndSegment(&file);
    buffer.resize((size_t)file.pos);
    // No address of the writing run is kept.
    EXPECT_EQ(nullptr, *(void **)(buffer.data() + 8 + 4 + offsetof(Destructible, def)));
    static MemoryFile in;
    MemFile_InitForReading(&in, buffer.data(), (int)buffer.size(), false, MEMFILE_PLAIN);
    ASSERT_TRUE(CG_ReadDestructibles(&in));
    const Destructible &back = g_clientDestructibles.records[0];
    EXPECT_EQ(1200, back.entityNum);
    EXPECT_EQ(33, back.pieceHealth[0]);
    EXPECT_EQ(0, back.boneRow);
    EXPECT_EQ(0, back.physObj[0]);
    EXPECT_EQ(nullptr, back.def) << "\"cart\" has no file here: registered again, it is none";

    for (int i = 0; i < 200; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20270101, "cg destructible save", i);
        std::vector<uint8_t> damaged = buffer;
        for (int n = 1 + (int)(rng() % 4); n > 0; --n)
            damaged[4 + rng() % (damaged.size() - 4)] = (uint8_t)rng();
        if (rng() % 3 == 0)
            damaged.resize(4 + rng() % (damaged.size() - 4));
        const uint32_t length = (uint32_t)damaged.size() - 4;
        memcpy(damaged.data(), &length, 4);
        fstest::g_console.clear();
        MemFile_InitForReading(&in, damaged.data(), (int)damaged.size(), false, MEMFILE_PLAIN);
        if (CG_ReadDestructibles(&in))
        {
            for (const Destructible &rec : g_clientDestructibles.records)
                ASSERT_TRUE(rec.entityNum >= 0 && rec.entityNum < 0x8000) << i;
        }
        else
        {
            ASSERT_EQ(0, g_clientDestructibles.inUseCount) << i;
        }
    }
}
TEST_F(CgDestructibleTest, TheMirrorsModelsComeFromThePristineModelThePiecesAndTheGameState)
{
    testscr::InitStrings(SCRIPTINSTANCE_SERVER);
    static char pristineBytes, doorBytes;
    XModel *pristine = (XModel *)(void *)&pristineBytes, *door = (XModel *)(void *)&doorBytes;
    pieces[1].states[0].model = door;
    pieces[1].states[1].model = door;
    pieces[1].attachBone = Scr_InternString("tag_door", SCRIPTINSTANCE_SERVER, 0);
    pieces[1].pieceLabel = Scr_InternString("door", SCRIPTINSTANCE_SERVER, 0);
    pieces[0].states[1].loopSound = "burning";
    def.pristineModel = pristine;
    // The game state told of entity 60 with its body at 30 (state 1).
    memset(g_destructibleSavedState, 0, sizeof(g_destructibleSavedState));
    g_destructibleSavedState[3] = {1, 2, 60, {30, 100}};

    DObjModel list[8] = {};
    const char *loop = "none";
    EXPECT_EQ(1, CG_DestructibleUpdateModels(0, 60, &def, list, 0, &loop));
    EXPECT_EQ(pristine, list[0].model) << "untouched, it shows its pristine model";
    Destructible *record = CG_AllocDestructible(60, 0);
    EXPECT_EQ(30, record->pieceHealth[0]);
    EXPECT_EQ(0, g_destructibleSavedState[3].used) << "the entry is used up";

    // Once damaged, the pieces: the body in state 1 with its loop, the door
    // at its bone.
    CG_DestructiblePieceDamage(record, 1, 10, 0, false, 0);
    ASSERT_EQ(2, CG_DestructibleUpdateModels(0, 60, &def, list, 0, &loop));
    EXPECT_EQ(FakeModel(), list[0].model);
    EXPECT_EQ(door, list[1].model);
    EXPECT_EQ(pieces[1].attachBone, list[1].parentTag);
    EXPECT_STREQ("burning", loop);
    // A label the local client disabled takes its piece away; another local
    // client's list is its own.
    CG_DisableDestructiblePieces("DOOR", 0);
    EXPECT_EQ(1, CG_DestructibleUpdateModels(0, 60, &def, list, 0, &loop));
    EXPECT_EQ(-1, record->pieceHealth[1]);
    CG_AllocDestructible(60, 1)->flags |= DESTRUCTIBLE_FLAG_LEFT_PRISTINE;
    EXPECT_EQ(2, CG_DestructibleUpdateModels(1, 60, &def, list, 0, &loop)) << "local client 1 keeps the door";
    CG_DisableDestructiblePieces(nullptr, 0);
    // Without a definition, or for a local client past the four, nothing.
    EXPECT_EQ(3, CG_DestructibleUpdateModels(0, 61, nullptr, list, 3, &loop));
    EXPECT_EQ(nullptr, loop);
    EXPECT_EQ(3, CG_DestructibleUpdateModels(4, 61, &def, list, 3, &loop));
}
// The list keeps labels of 63 characters, as the server's: a longer one is
// not kept, so that it never takes away a piece whose label is only its start.
TEST_F(CgDestructibleTest, ALabelTooLongForTheListTakesNoPieceAway)
{
    testscr::InitStrings(SCRIPTINSTANCE_SERVER);
    const std::string fits(63, 'k');
    pieces[1].attachBone = Scr_InternString("tag_door", SCRIPTINSTANCE_SERVER, 0);
    pieces[1].pieceLabel = Scr_InternString(fits.c_str(), SCRIPTINSTANCE_SERVER, 0);
    DObjModel list[8] = {};
    const char *loop = nullptr;
    Destructible *record = Cart(60);
    CG_DestructiblePieceDamage(record, 0, 10, 0, false, 0);
    ASSERT_EQ(2, CG_DestructibleUpdateModels(0, 60, &def, list, 0, &loop));
    for (const std::string &label : {fits + "s", fits + std::string(500, 's')})
    {
        SCOPED_TRACE(label.size());
        CG_DisableDestructiblePieces(label.c_str(), 0);
        EXPECT_EQ(2, CG_DestructibleUpdateModels(0, 60, &def, list, 0, &loop));
        EXPECT_EQ(100, record->pieceHealth[1]);
    }
    CG_DisableDestructiblePieces(fits.c_str(), 0);
    EXPECT_EQ(1, CG_DestructibleUpdateModels(0, 60, &def, list, 0, &loop)) << "the label of 63 is kept";
    EXPECT_EQ(-1, record->pieceHealth[1]);
    CG_DisableDestructiblePieces(nullptr, 0);
}
// Damage passes down the parent links: each piece whose parent took damage
// takes its share. The links come from the definition, so a loop through
// them (each piece the other's parent) must still end, with each piece of
// the loop hurt once by the blow.
TEST_F(CgDestructibleTest, DamagePassesToChildPiecesOnceEvenThroughALoopOfParents)
{
    struct Case
    {
        const char *what;
        int parents[3];   // parentPiece of each piece
        float shares[3];  // parentDamage of each piece
        int hitPiece;
        int health[3];    // after a blow of 40
    };
    const Case cases[] = {
        {"a chain from the body", {0, 0, 1}, {0, 0.5f, 0.5f}, 0, {60, 80, 90}},
        {"two pieces each the other's parent", {0, 2, 1}, {0, 1.0f, 1.0f}, 1, {100, 60, 60}},
        {"a piece in a loop of three", {2, 0, 1}, {1.0f, 1.0f, 1.0f}, 0, {60, 60, 60}},
    };
    DestructiblePiece three[3];
    for (const Case &c : cases)
    {
        memset(three, 0, sizeof(three));
        for (int i = 0; i < 3; ++i)
        {
            three[i].maxHealth = 100;
            three[i].states[0].model = FakeModel();
            three[i].states[0].breakHealth = 0.0f;
            three[i].parentPiece = (uint8_t)c.parents[i];
            three[i].parentDamage = c.shares[i];
        }
        DestructibleDef loopDef = {"loop", nullptr, 3, three, 1};
        Destructible *r = CG_AllocDestructible(9, 0);
        r->def = &loopDef;
        for (int i = 0; i < 3; ++i)
            r->pieceHealth[i] = 100;
        CG_DestructiblePieceDamage(r, c.hitPiece, 40, 1 /* pistol bullet */, true, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.health[i], r->pieceHealth[i]) << c.what << ", piece " << i;
        CG_FreeDestructible(r);
    }
}
}   // namespace
