// A dog's attack spots around its enemy on a world of two platforms beside
// the floor (one 70 high, one 30 high) and a pillar: the spot facing the dog
// first, a spot over a deep drop or in a wall refused, spots held by nearer
// dogs skipped and by farther ones taken over, the point a moving player is
// struck at, the strike without a spot, and every spot given back when the
// dog's enemy changes or the dog leaves play.
#include "tests/ai/ai_floor_actor_fixture.h"

#include <float.h>

#include <string>

#include "ai/ai_dog_local.h"
#include "client/client.h"
#include "core/dvar.h"

namespace
{
namespace mw = mapwriter;

enum
{
    SPOT_PX,
    SPOT_PY,
    SPOT_NX,
    SPOT_NY,
};
const float kMeleeDist = 40.0f;

void SetBoolDvar(const char *name, bool value)
{
    const Dvar *d = Dvar_FindVar(name);
    if (!d)
        d = Dvar_RegisterBool(name, value, 0, name);
    Dvar_SetBool(d, value);
}

class DogSpotTest : public aitest::FloorActorTest
{
protected:
    enum
    {
        ENEMY_ENT = 12,
        OTHER_DOG_ENT = 13,   // and on
    };
    void AddBrushes(mw::WorldLayout *layout) override
    {
        layout->brushes.push_back(mw::BoxBrush(0, -300, 0, 300, 0, 70, 0));        // deep: 70 above the floor
        layout->brushes.push_back(mw::BoxBrush(0, 0, 0, 300, 300, 30, 0));         // shallow: 30 above
        layout->brushes.push_back(mw::BoxBrush(-260, -20, 0, -240, 20, 100, 0));   // a pillar
    }
    void SetUp() override
    {
        FloorActorTest::SetUp();
        memset(g_sentients, 0, sizeof(g_sentients));
        SetBoolDvar("zombiemode", false);
        SetBoolDvar("ai_debugMeleeAttackSpots", false);
        actor->type = ACTOR_SPECIES_DOG;
        actor->meleeattackdist = kMeleeDist;
        actor->pathenemyfightdist = 2.0f;
        sentient.team = SENTIENT_TEAM_AXIS;
        actor->codeGoal = ActorGoal{};
        actor->codeGoal.radius = 4000;
        actor->codeGoal.height = 4000;

        enemy = &g_entities[ENEMY_ENT];
        enemy->inUse = 1;
        enemySentient = &g_sentients[1];
        enemySentient->inUse = 1;
        enemySentient->ent = enemy;
        enemySentient->team = SENTIENT_TEAM_ALLIES;
        enemy->sentient = enemySentient;
        EntHandle_SetEnt(&sentient.enemy, enemy);
    }
    void TearDown() override
    {
        EntHandle_SetEnt(&sentient.enemy, nullptr);
        SetBoolDvar("zombiemode", false);
        SetBoolDvar("ai_debugMeleeAttackSpots", false);
        memset(g_clients, 0, sizeof(g_clients));
        memset(g_sentients, 0, sizeof(g_sentients));
        FloorActorTest::TearDown();
    }
    void Place(GameEntity *ent, const Vec3 &at) { ent->currentOrigin = at; }
    // Another dog's entity standing at the point.
    int OtherDog(int i, const Vec3 &at)
    {
        GameEntity *ent = &g_entities[OTHER_DOG_ENT + i];
        ent->inUse = 1;
        ent->currentOrigin = at;
        return OTHER_DOG_ENT + i;
    }
    int Self() const { return actor->ent->s.number; }
    int *Spots() { return enemySentient->meleeAttackSpots; }
    // The spot the search took, and which slot holds this dog (-1 none).
    int FindSpot(const Vec3 &target, Vec3 *spot)
    {
        if (!Actor_Dog_FindAttackSpot(actor, target, spot))
            return -1;
        int held = -1;
        for (int i = 0; i < SENTIENT_MELEE_SPOTS; ++i)
        {
            if (Spots()[i] == Self())
            {
                EXPECT_EQ(-1, held) << "a dog holds one spot";
                held = i;
            }
        }
        return held;
    }

    GameEntity *enemy = nullptr;
    Sentient *enemySentient = nullptr;
};

// The spot facing the dog first; on a tie between two sides the later
// direction (-y before +y). A spot over the floor 70 below the deep platform
// is refused (and taken in "zombiemode", whose probe reaches 90 down); one
// 30 below the shallow platform is taken; one inside the pillar is refused.
TEST_F(DogSpotTest, TheSpotFacingTheDogComesFirstUnlessItIsOverADropOrInAWall)
{
    struct Case
    {
        const char *what;
        Vec3 target, dog;
        bool zombie;
        int slot;
        float z;   // the spot's height
    } cases[] = {
        {"open floor, dog to -x", {-600, 400, 0}, {-800, 400, 0}, false, SPOT_NX, 0},
        {"open floor, dog to +y", {-600, 400, 0}, {-590, 600, 0}, false, SPOT_PY, 0},
        {"shallow platform edge", {280, 150, 30}, {500, 150, 0}, false, SPOT_PX, 30},
        {"deep platform edge", {280, -150, 70}, {500, -150, 0}, false, SPOT_NY, 70},
        {"deep platform edge, zombiemode", {280, -150, 70}, {500, -150, 0}, true, SPOT_PX, -17},
        {"pillar", {-300, 0, 0}, {-100, 0, 0}, false, SPOT_NY, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        memset(Spots(), 0, sizeof(int) * SENTIENT_MELEE_SPOTS);
        SetBoolDvar("zombiemode", c.zombie);
        Place(actor->ent, c.dog);
        Place(enemy, c.target);
        Vec3 spot{};
        ASSERT_EQ(c.slot, FindSpot(c.target, &spot));
        const float dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        EXPECT_FLOAT_EQ(c.target.x + kMeleeDist * dirs[c.slot][0], spot.x);
        EXPECT_FLOAT_EQ(c.target.y + kMeleeDist * dirs[c.slot][1], spot.y);
        // In "zombiemode" the spot drops with the probe: 90 x 88/90 down, then 1 up.
        EXPECT_NEAR(c.z, spot.z, 0.2f);
    }
}

// A spot another dog holds is skipped while that dog is at least as near to
// it, and taken over from a farther one; the dog's own earlier spot is given
// back by its next search.
TEST_F(DogSpotTest, SpotsHeldByNearerDogsAreSkippedAndFartherOnesTakenOver)
{
    const Vec3 target = {-600, 400, 0};
    const Vec3 spotNX = {target.x - kMeleeDist, target.y, 0};
    Place(enemy, target);
    Place(actor->ent, Vec3{-700, 400, 0});   // 60 from the -x spot
    struct Case
    {
        const char *what;
        float otherDist;   // of the holder from the -x spot
        int slot;
    } cases[] = {{"holder nearer", 20, SPOT_NY}, {"holder as near", 60, SPOT_NY}, {"holder farther", 61, SPOT_NX}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        memset(Spots(), 0, sizeof(int) * SENTIENT_MELEE_SPOTS);
        const int other = OtherDog(0, Vec3{spotNX.x - c.otherDist, spotNX.y, 0});
        Spots()[SPOT_NX] = other;
        Spots()[SPOT_PY] = Self();   // the dog's spot from an earlier search
        Vec3 spot{};
        EXPECT_EQ(c.slot, FindSpot(target, &spot));
        EXPECT_EQ(c.slot == SPOT_NX ? Self() : other, Spots()[SPOT_NX]);
    }
}

// "ai_debugMeleeAttackSpots": a refused spot is a red line (to the end of
// the ground probe when the ground was missing); the spot taken a yellow
// circle with the dog's number and a green line to the target.
TEST_F(DogSpotTest, TheDebugSwitchDrawsRefusedSpotsRedAndTheTakenOneYellowAndGreen)
{
    CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
    CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
    CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
    const Vec3 target = {280, -150, 70};   // the deep platform's edge: +x has no ground
    Place(enemy, target);
    Place(actor->ent, Vec3{500, -150, 0});
    Vec3 spot;
    for (bool debug : {false, true})
    {
        SetBoolDvar("ai_debugMeleeAttackSpots", debug);
        ASSERT_EQ(SPOT_NY, FindSpot(target, &spot));
    }
    SetBoolDvar("ai_debugMeleeAttackSpots", false);

    int red = 0, yellow = 0, green = 0, other = 0;
    const ClDebugLinePool &lines = *CL_GetServerDebugLinePool();
    for (int i = 0; i < lines.count; ++i)
    {
        const ClDebugLine &l = lines.lines[i];
        const float *c = l.colour;
        if (c[0] == 1 && c[1] == 0 && c[2] == 0)
        {
            ++red;
            EXPECT_FLOAT_EQ(target.x + kMeleeDist, l.start.x);
            EXPECT_FLOAT_EQ(70 - 60, l.end.z) << "to the end of the ground probe";
        }
        else if (c[0] == 1 && c[1] == 1 && c[2] == 0)
            ++yellow;
        else if (c[0] == 0 && c[1] == 1 && c[2] == 0)
        {
            ++green;
            EXPECT_FLOAT_EQ(spot.y, l.start.y);
            EXPECT_FLOAT_EQ(target.y, l.end.y);
        }
        else
            ++other;
    }
    EXPECT_EQ(1, red) << "drawn only with the switch on";
    EXPECT_GT(yellow, 2) << "the circle";
    EXPECT_EQ(1, green);
    EXPECT_EQ(0, other);
    const ClDebugStringPool &strings = *CL_GetServerDebugStringPool();
    ASSERT_EQ(1, strings.count);
    EXPECT_EQ(std::to_string(Self()), strings.strings[0].text);
    CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
    CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
}

// The point struck at: a moving player a quarter second ahead, with 15 more
// reach; a synced melee raises it 64.
TEST_F(DogSpotTest, AMovingPlayerIsStruckAQuarterSecondAheadWithMoreReach)
{
    Place(enemy, Vec3{100, -500, 0});
    Vec3 target;
    EXPECT_FLOAT_EQ(kMeleeDist + 15, Actor_Dog_GetTargetPos(enemySentient, actor, &target)) << "not a player";
    EXPECT_FLOAT_EQ(100, target.x);

    enemy->client = &g_clients[0];
    PlayerState &ps = enemy->client->ps;
    ps.velocity[0] = 200;
    ps.velocity[1] = 0;
    ps.velocity[2] = 40;
    EXPECT_FLOAT_EQ(kMeleeDist + 30, Actor_Dog_GetTargetPos(enemySentient, actor, &target));
    EXPECT_FLOAT_EQ(150, target.x);
    EXPECT_FLOAT_EQ(10, target.z);
    ps.velocity[0] = 0.5f;   // speed squared 0.25: standing
    ps.velocity[2] = 0;
    EXPECT_FLOAT_EQ(kMeleeDist + 15, Actor_Dog_GetTargetPos(enemySentient, actor, &target));
    EXPECT_FLOAT_EQ(100, target.x);

    GameEntity *partner = &g_entities[OTHER_DOG_ENT];
    partner->inUse = 1;
    EntHandle_SetEnt(&enemySentient->syncedmeleetarget, partner);
    Actor_Dog_GetTargetPos(enemySentient, actor, &target);
    EXPECT_FLOAT_EQ(64, target.z);
    EntHandle_SetEnt(&enemySentient->syncedmeleetarget, nullptr);
}

// The attack check against a player running along x: the dog 65 from where
// the player will be strikes (reach 40 + 30); against the standing player it
// is out of reach. Either way the spot becomes the dog's code goal.
TEST_F(DogSpotTest, TheAttackReachIsMeasuredToTheMovingPlayersPointAhead)
{
    enemy->client = &g_clients[0];
    const Vec3 at = {-600, -400, 0};
    Place(enemy, at);
    Place(actor->ent, Vec3{at.x + 50 + 65, at.y, 0});
    for (float speed : {200.0f, 0.0f})
    {
        SCOPED_TRACE(speed);
        enemy->client->ps.velocity[0] = speed;
        actor->closeToEnemy = 0;
        actor->codeGoal.radius = 4000;   // the last check made the spot the goal
        bool goalSet = false;
        EXPECT_EQ(speed > 0, Actor_Dog_CheckAttack(actor, enemySentient, &goalSet));
        EXPECT_TRUE(goalSet);
        EXPECT_EQ(1, actor->closeToEnemy);
        EXPECT_EQ(1, actor->noPathReport);
        EXPECT_EQ(ACTOR_GOAL_KIND_ENEMY, actor->codeGoalKind);
        EXPECT_FLOAT_EQ(4.0f, actor->codeGoal.radius) << "at least 4";
        EXPECT_FLOAT_EQ(at.x + speed * 0.25f + kMeleeDist, actor->codeGoal.pos.x) << "the +x spot";
        EXPECT_EQ(nullptr, actor->codeGoal.node);
    }
}

// Without a spot (all four held by dogs standing on them) the dog strikes
// when it is within reach and 80 units of height and its box passes to the
// target; a dog that could strike but whose spot lies on the enemy's far side
// does not; an enemy outside the code goal is not attacked at all.
TEST_F(DogSpotTest, WithoutASpotTheDogStrikesFromWithinReachWhenItsBoxPasses)
{
    const Vec3 target = {-300, 0, 0};
    Place(enemy, target);
    const float dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    struct Case
    {
        const char *what;
        Vec3 dog;
        bool attack;
    } cases[] = {
        {"within reach", {-300, -54, 0}, true},      {"out of reach", {-300, -56, 0}, false},
        {"80 above", {-300, -50, 80}, true},         {"81 above", {-300, -50, 81}, false},
        {"the pillar between", {-200, 0, 0}, false},
    };
    actor->meleeattackdist = 40;   // reach 55
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < SENTIENT_MELEE_SPOTS; ++i)
            Spots()[i] = OtherDog(i, Vec3{target.x + kMeleeDist * dirs[i][0], target.y + kMeleeDist * dirs[i][1], 0});
        Place(actor->ent, c.dog);
        bool goalSet = true;
        EXPECT_EQ(c.attack, Actor_Dog_CheckAttack(actor, enemySentient, &goalSet));
        EXPECT_FALSE(goalSet);
    }

    // A spot is free only on the far side of the enemy: no strike from here.
    memset(Spots(), 0, sizeof(int) * SENTIENT_MELEE_SPOTS);
    Place(enemy, Vec3{-600, 400, 0});
    Place(actor->ent, Vec3{-650, 400, 0});
    Spots()[SPOT_NX] = OtherDog(0, Vec3{-640, 400, 0});
    Spots()[SPOT_NY] = OtherDog(1, Vec3{-600, 360, 0});
    Spots()[SPOT_PY] = OtherDog(2, Vec3{-600, 440, 0});
    bool goalSet = false;
    EXPECT_FALSE(Actor_Dog_CheckAttack(actor, enemySentient, &goalSet));
    EXPECT_TRUE(goalSet);
    EXPECT_EQ(Self(), Spots()[SPOT_PX]);

    actor->codeGoal.pos = Vec3{2000, 2000, 0};
    actor->codeGoal.radius = 100;
    actor->closeToEnemy = 0;
    EXPECT_FALSE(Actor_Dog_CheckAttack(actor, enemySentient, &goalSet)) << "outside the code goal";
    EXPECT_FALSE(goalSet);
    EXPECT_EQ(0, actor->closeToEnemy);
}

// In "zombiemode" the code goal does not hold the dog back, and its strike
// trace, passing nobody, counts a hit on the enemy's own body as clear.
TEST_F(DogSpotTest, InZombiemodeTheDogStrikesOutsideItsGoalAndThroughItsEnemysBody)
{
    const Vec3 target = {-600, -400, 0};
    Place(enemy, target);
    enemy->mins = Vec3{-15, -15, 0};
    enemy->maxs = Vec3{15, 15, 70};
    enemy->contents = 0x2000000;
    SV_LinkEntity(enemy);
    const float dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    actor->codeGoal.pos = Vec3{2000, 2000, 0};
    actor->codeGoal.radius = 100;
    struct Case
    {
        bool zombie;
        float dist;
        bool attack;
    } cases[] = {{false, 50, false}, {true, 50, true}, {true, 60, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.zombie << " at " << c.dist);
        SetBoolDvar("zombiemode", c.zombie);
        for (int i = 0; i < SENTIENT_MELEE_SPOTS; ++i)
            Spots()[i] = OtherDog(i, Vec3{target.x + kMeleeDist * dirs[i][0], target.y + kMeleeDist * dirs[i][1], 0});
        Place(actor->ent, Vec3{target.x + c.dist, target.y, 0});
        bool goalSet = false;
        EXPECT_EQ(c.attack, Actor_Dog_CheckAttack(actor, enemySentient, &goalSet));
    }
    SV_UnlinkEntity(enemy);
}

// A dog gives its spot back when its enemy changes or goes, and when it
// leaves play (the death and the free both dissociate its sentient).
TEST_F(DogSpotTest, ADogsSpotIsGivenBackWhenItLosesItsEnemyDiesOrIsFreed)
{
    Place(enemy, Vec3{-600, 400, 0});
    Place(actor->ent, Vec3{-700, 400, 0});
    GameEntity *second = &g_entities[OTHER_DOG_ENT + 3];
    second->inUse = 1;
    struct Case
    {
        const char *what;
        void (*leave)(Sentient *dog, GameEntity *other);
    } cases[] = {
        {"enemy gone", [](Sentient *dog, GameEntity *) { Sentient_SetEnemy(dog, nullptr, false); }},
        {"another enemy", [](Sentient *dog, GameEntity *other) { Sentient_SetEnemy(dog, other, false); }},
        {"dies or is freed", [](Sentient *dog, GameEntity *) { Sentient_Dissociate(dog); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        sentient.team = SENTIENT_TEAM_AXIS;
        EntHandle_SetEnt(&sentient.enemy, enemy);
        Vec3 spot;
        ASSERT_EQ(SPOT_NX, FindSpot(enemy->currentOrigin, &spot));
        enemySentient->meleeAttackSpots[SPOT_PX] = OTHER_DOG_ENT;   // another dog's spot stays
        c.leave(&sentient, second);
        EXPECT_EQ(0, Spots()[SPOT_NX]);
        EXPECT_EQ(OTHER_DOG_ENT, Spots()[SPOT_PX]);
    }
}
}   // namespace
