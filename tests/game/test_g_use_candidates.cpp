// The use candidates around a player and their order, and the crosshair's
// flags for friendlies and enemies, in a generated world.
#include "tests/game/trigger/g_touch_world_fixture.h"

#include <math.h>

#include <algorithm>

#include "ai/ai.h"
#include "game/weapon/g_combat_standins.h"
#include "game/g_dvars.h"
#include "game/g_entity_pool.h"
#include "game/g_use.h"
#include "game/g_use_standins.h"
#include "game/trigger/g_trigger.h"
#include "script/scr_local.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/actor_test_support.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/pmove/bg_pmove.h"
#include "gameshared/weapon/bg_weapons.h"
#include "tests/support/weapon_table.h"
#include "tests/vehicles/veh_seats_fixture.h"
#include "vehicles/vehicles.h"

namespace
{
using gtouchtest::TouchWorldTest;

class UseCandidateTest : public TouchWorldTest
{
protected:
    void SetUp() override
    {
        TouchWorldTest::SetUp();
        // Made again each time: the table may have started afresh since the last
        // test made them (a string that is constant already keeps its one reference).
        Scr_CreateConstStrings();   // classnames of the hint triggers
        G_RegisterDvars();
        G_ResetUseStandins();
        actortest::ClearActors();
        savedWeapons = bg_weaponTable;
        weapontest::ResetTestWeaponTable();
        PlayerState &ps = player->client->ps;
        ps.viewHeightCurrent = 60.0f;
        ps.cursorHintEntIndex = ENTITYNUM_NONE;
        eye = At(0, 0, 60);
    }
    void TearDown() override
    {
        bg_weaponTable = savedWeapons;
        G_ResetUseStandins();
        actortest::ClearActors();
        TouchWorldTest::TearDown();
    }
    // A usable box centred at the point ahead of the eye.
    GameEntity *Usable(int n, float ahead, float side = 0.0f, float up = 0.0f, int contents = 0x200000)
    {
        GameEntity *ent = Thing(n, 0, contents, At(ahead, side, 60 + up - 1.0f), 1.0f);
        return ent;
    }
    int Find(GameEntity **out, int previous = ENTITYNUM_NONE) { return G_FindUseCandidates(player, out, previous); }
    WeaponTable savedWeapons;
    Vec3 eye;
    GameEntity *list[USE_CANDIDATES_MAX];
};

// A live grenade within the inner radius is offered only while it is slow;
// the one the last hint named stays offered.
TEST_F(UseCandidateTest, AGrenadeFasterThanTheIndicatorSpeedIsNotOffered)
{
    const float limit = bgdvar.bg_maxGrenadeIndicatorSpeed->current.value;
    GameEntity *grenade = Usable(5, 30.0f, 0.0f, -20.0f);
    grenade->s.eType = ET_MISSILE;
    struct Case
    {
        float speed;
        int previous;
        int count;
    };
    const Case cases[] = {
        {limit - 1.0f, ENTITYNUM_NONE, 1},
        {limit + 1.0f, ENTITYNUM_NONE, 0},
        {limit + 1.0f, 5, 1},
    };
    for (const Case &c : cases)
    {
        grenade->s.lerp.pos.trDelta[1] = c.speed;
        const int count = Find(list, c.previous);
        EXPECT_EQ(count, c.count) << c.speed << " " << c.previous;
        if (count)
        {
            EXPECT_EQ(list[0], grenade);
        }
    }
}

// Scores 0.5 apart keep their order by value whatever the entity numbers;
// equal scores go by entity number.
TEST_F(UseCandidateTest, CandidatesAreOrderedByScoreThenEntityNumber)
{
    GameEntity a = {}, b = {};
    a.s.number = 3;
    b.s.number = 7;
    UseCandidateScore scores[] = {{&a, 10.5f}, {&b, 10.0f}};
    std::sort(scores, scores + 2, G_UseCandidateBefore);
    EXPECT_EQ(scores[0].ent, &b);
    UseCandidateScore ties[] = {{&b, 4.0f}, {&a, 4.0f}};
    std::sort(ties, ties + 2, G_UseCandidateBefore);
    EXPECT_EQ(ties[0].ent, &a);

    // Through the search: two boxes straight ahead half a unit apart, the
    // nearer the lower or the higher entity number.
    for (bool nearerFirst : {true, false})
    {
        GameEntity *low = Usable(5, nearerFirst ? 40.0f : 40.5f);
        GameEntity *high = Usable(6, nearerFirst ? 40.5f : 40.0f);
        ASSERT_EQ(Find(list), 2);
        EXPECT_EQ(list[0], nearerFirst ? low : high) << nearerFirst;
        SV_UnlinkEntity(low);
        SV_UnlinkEntity(high);
    }
    // Mirrored about the view: equal scores, the lower number first.
    Usable(7, 40.0f, -10.0f);
    Usable(6, 40.0f, 10.0f);
    ASSERT_EQ(Find(list), 2);
    EXPECT_EQ(list[0]->s.number, 6);
}

TEST_F(UseCandidateTest, OutOfReachHiddenAndUnseenCandidatesAreLeftOut)
{
    Usable(5, 80.0f);   // beyond 72
    GameEntity *hidden = Usable(6, 30.0f, 5.0f);
    hidden->clientMask[0] = 1;   // hidden from client 0
    ASSERT_EQ(Find(list), 0);
    GameEntity *behindWall = Usable(7, 30.0f, -5.0f);
    Thing(8, 0, 0x1, At(15, -2.5f, 55), 6.0f);   // solid between the eye and it
    EXPECT_EQ(Find(list), 0) << "the sight test rejects it";
    EXPECT_EQ(list[0], behindWall) << "rejected candidates come last";
}

// The first candidate that decides sets the hint: a use trigger its own
// type and string, an actor the activate hint and its string; a general
// entity that is no hint trigger ends the pass with no hint.
TEST_F(UseCandidateTest, TheBestCandidateGivesTheCursorHint)
{
    PlayerState &ps = player->client->ps;
    player->health = 100;
    GameEntity *trigger = Usable(5, 30.0f);
    trigger->classname = scr_const.trigger_use;
    trigger->kind.trigger.cursorHint = 3;
    trigger->kind.trigger.hintString = 5;
    GameEntity *actor = Usable(6, 50.0f, 0.0f, 0.0f, 0x4000);
    actor->s.eType = ET_ACTOR;
    Actor *record = actortest::MakeActor(2, actor, nullptr);
    record->useable = 1;
    Actor_SetHintString(record, 7);
    G_UpdateCursorHints(player);
    EXPECT_EQ(ps.cursorHint, 3);
    EXPECT_EQ(ps.cursorHintString, 5);
    EXPECT_EQ(ps.cursorHintEntIndex, 5);
    EXPECT_EQ(trigger->flags & FL_CURSOR_HINT_REFERENCE, FL_CURSOR_HINT_REFERENCE);

    SV_UnlinkEntity(trigger);
    G_UpdateCursorHints(player);
    EXPECT_EQ(ps.cursorHint, 1);
    EXPECT_EQ(ps.cursorHintString, 7);
    EXPECT_EQ(ps.cursorHintEntIndex, 6);

    GameEntity *plain = Usable(7, 30.0f);   // usable contents, no hint of its own
    G_UpdateCursorHints(player);
    EXPECT_EQ(ps.cursorHint, 0);
    EXPECT_EQ(ps.cursorHintString, -1);
    EXPECT_EQ(ps.cursorHintEntIndex, ENTITYNUM_NONE);
    SV_UnlinkEntity(plain);

    // Nothing while sprinting.
    ps.pm_flags |= PMF_SPRINTING;
    G_UpdateCursorHints(player);
    EXPECT_EQ(ps.cursorHintEntIndex, ENTITYNUM_NONE);
}

class CrosshairTest : public UseCandidateTest
{
protected:
    void SetUp() override
    {
        UseCandidateTest::SetUp();
        EntHandle_Init();   // the look-at handle
        weapontest::testWeaponDefs[0].enemyCrosshairRange = 500.0f;
    }
    void TearDown() override
    {
        EntHandle_SetEnt(&player->client->lookAtEnt, nullptr);
        UseCandidateTest::TearDown();
    }
    // A soldier of the team straight ahead at that distance from the eye.
    GameEntity *Soldier(float distance, int team)
    {
        GameEntity *ent = Thing(5, 0, 0x2000000, At(distance, 0, 30), 15.0f);
        ent->s.eType = ET_ACTOR;
        soldier = Sentient{};
        soldier.ent = ent;
        soldier.team = team;
        ent->sentient = &soldier;
        actortest::MakeActor(1, ent, &soldier);
        return ent;
    }
    int LookFlags()
    {
        G_UpdatePlayerLookAt(player);
        return player->client->ps.weapFlags &
               (WEAPFLAG_FRIENDLY_IN_FIRE | WEAPFLAG_TARGET_IN_RANGE | WEAPFLAG_FRIENDLY_REACTS);
    }
    GameEntity *LookAt() { return EntHandle_GetEnt(&player->client->lookAtEnt); }
    Sentient soldier;
};

TEST_F(CrosshairTest, AFriendlyInFireRangeSetsItsFlagsAndAnEnemyInRangeItsOwn)
{
    GameEntity *friendly = Soldier(100.0f, SENTIENT_TEAM_ALLIES);
    EXPECT_EQ(LookFlags(), WEAPFLAG_FRIENDLY_IN_FIRE | WEAPFLAG_FRIENDLY_REACTS) << "it does not step aside";
    EXPECT_EQ(LookAt(), friendly);
    g_actors[1].moveFlags = ACTOR_FLAG_AVOID_PLAYER;
    EXPECT_EQ(LookFlags(), WEAPFLAG_FRIENDLY_IN_FIRE);
    g_actors[1].dontavoidplayer = 1;
    EXPECT_EQ(LookFlags(), WEAPFLAG_FRIENDLY_IN_FIRE | WEAPFLAG_FRIENDLY_REACTS);

    soldier.team = SENTIENT_TEAM_AXIS;
    EXPECT_EQ(LookFlags(), WEAPFLAG_TARGET_IN_RANGE);
    EXPECT_EQ(LookAt(), friendly);

    // Beyond both ranges an enemy sets nothing and a friendly is only named;
    // the flags of the last frame do not stay.
    Place(friendly, At(600, 0, 30));
    EXPECT_EQ(LookFlags(), 0);
    EXPECT_EQ(LookAt(), nullptr);
    soldier.team = SENTIENT_TEAM_ALLIES;
    EXPECT_EQ(LookFlags(), 0);
    EXPECT_EQ(LookAt(), friendly);

    // A soldier that keeps the crosshair quiet.
    Place(friendly, At(100, 0, 30));
    g_actors[1].activatecrosshair = 0;
    EXPECT_EQ(LookFlags(), 0);
    EXPECT_EQ(LookAt(), nullptr);
}

// A named script mover in fire range blocks the weapon; the name distance
// decides only whether it is named.
TEST_F(CrosshairTest, ANamedMoverInFireRangeSetsTheFriendlyFlag)
{
    // A brush mover (the map's inline model 1) centred on the view line.
    GameEntity *mover = &g_entities[5];
    mover->inUse = 1;
    mover->bmodel = 1;
    mover->s.index = 1;
    mover->s.eType = ET_SCRIPTMOVER;
    mover->contents = 1;
    CM_ModelBounds(1, &mover->mins.x, &mover->maxs.x);
    const Vec3 centre = Vec3Scale(Vec3Add(mover->mins, mover->maxs), 0.5f);
    auto PlaceMover = [&](float ahead)
    {
        const Vec3 at = Vec3Sub(At(ahead, 0, 60), centre);
        const float origin[3] = {at.x, at.y, at.z};
        G_SetOrigin(mover, origin);
        SV_LinkEntity(mover);
    };
    PlaceMover(100.0f);
    EXPECT_EQ(LookFlags(), 0) << "no look-at name: nothing";
    mover->lookAtName = scr_const.touch;
    EXPECT_EQ(LookFlags(), WEAPFLAG_FRIENDLY_IN_FIRE);
    EXPECT_EQ(LookAt(), mover);

    const Dvar *nameDist = gdvar.g_friendlyNameDist;
    const float savedNameDist = nameDist->current.value;
    Dvar_SetFloatDirect(nameDist, 50.0f);
    EXPECT_EQ(LookFlags(), WEAPFLAG_FRIENDLY_IN_FIRE);
    EXPECT_EQ(LookAt(), nullptr);
    Dvar_SetFloatDirect(nameDist, savedNameDist);

    PlaceMover(400.0f);
    EXPECT_EQ(LookFlags(), 0);
    EXPECT_EQ(LookAt(), mover);
}

// A look-at trigger in view sends its notify through the trigger queue: with
// the queue full it goes out at once, and without running scripts not at all.
TEST_F(CrosshairTest, ALookAtTriggerNotifiesThroughTheTriggerQueue)
{
    GameEntity *trigger = Thing(6, 0, TRIGGER_CONTENTS_LOOKAT, At(50, 0, 40), 30.0f);
    trigger->classname = scr_const.trigger_lookat;
    ScrVarPub &pub = scr_varPub[SCRIPTINSTANCE_SERVER];
    const unsigned savedTimes = pub.timeArrayId;
    pub.timeArrayId = 1;   // scripts running
    G_ClearTriggerNotifies();
    level.pendingTriggerNotifies.count = TRIGGER_NOTIFY_QUEUE_SIZE;
    LookFlags();
    EXPECT_EQ(Notified("6 trigger 0"), 1);
    EXPECT_EQ(LookAt(), trigger);

    pub.timeArrayId = 0;   // no scripts: nothing is queued
    G_ClearTriggerNotifies();
    LookFlags();
    EXPECT_EQ(level.pendingTriggerNotifies.count, 0);
    pub.timeArrayId = savedTimes;
}

// A gunner looks along his gun's bone, and sees his vehicle when the vehicle
// does not tell where the bone is.
TEST_F(CrosshairTest, AGunnerLooksAlongHisBoneOrSeesHisVehicle)
{
    GameEntity *vehicle = Thing(7, 0, 0, At(-300, 0, 0));
    GameEntity *enemy = Soldier(100.0f, SENTIENT_TEAM_AXIS);
    VEH_ClearVehicles();
    veh_infoTable.count = 0;
    vehseats::MakeVehicleByHand(vehicle, vehseats::AddInfo("crosshair_jeep", VEH_WHEELS4, 1, 3, 1));
    vehseats::SeatByHand(vehicle, player, 1);
    EXPECT_EQ(LookFlags(), 0);
    EXPECT_EQ(LookAt(), vehicle) << "no bone: the vehicle";

    // The gun's flash (without a model, the vehicle's own placement) points
    // left, at the enemy moved there.
    Place(enemy, At(0, 100, 0));
    memset(&vehicle->vehicle->bones, 0xff, sizeof(vehicle->vehicle->bones));
    vehicle->vehicle->bones.gunnerFlash[0] = 0;
    // Without a model that flash stands at the vehicle's origin: the box is
    // kept below it.
    vehicle->mins = Vec3{-8, -8, -15};
    vehicle->maxs = Vec3{8, 8, -10};
    Place(vehicle, At(0, 0, 15));
    vehicle->currentAngles = {0, 90, 0};
    EXPECT_EQ(LookFlags(), WEAPFLAG_TARGET_IN_RANGE);
    EXPECT_EQ(LookAt(), enemy);

    // A passenger looks with his own eyes.
    vehicle->vehicle->occupant[1] = VEH_ENTNUM_NONE;
    vehseats::SeatByHand(vehicle, player, 5);
    EXPECT_EQ(LookFlags(), 0);
    EXPECT_EQ(LookAt(), nullptr);
    Place(enemy, At(100, 0, 30));
    EXPECT_EQ(LookFlags(), WEAPFLAG_TARGET_IN_RANGE);
    EXPECT_EQ(LookAt(), enemy);
    EntHandle_SetEnt(&player->ownerNum, nullptr);
    EntHandle_SetEnt(&vehicle->ownerNum, nullptr);
    VEH_ClearVehicles();
    veh_infoTable.count = 0;
}
}   // namespace

namespace
{
class LineOfSightTest : public UseCandidateTest
{
protected:
    void SetUp() override
    {
        UseCandidateTest::SetUp();
        Sentient_InitPool();
        path_test::Begin();
        G_ResetCombatStandins();
    }
    void TearDown() override
    {
        path_test::Begin();
        Sentient_InitPool();
        UseCandidateTest::TearDown();
    }
    bool Stable(float yaw)
    {
        const float radians = yaw * 0.017453292f;
        return G_PlayerLOSStable({cosf(radians), sinf(radians), 0.0f}, player);
    }
};

// A steady view counts once "ai_playerLOSMinTime" has passed since the last
// time it counted; moving or turning starts over.
TEST_F(LineOfSightTest, AViewIsStableWhenHeldStillLongEnough)
{
    const int minTime = Dvar_GetInt("ai_playerLOSMinTime");
    EXPECT_FALSE(Stable(0.0f)) << "the first view is only stored";
    level.time += minTime - 50;
    EXPECT_FALSE(Stable(5.0f));
    level.time += 50;
    EXPECT_TRUE(Stable(5.0f));
    EXPECT_FALSE(Stable(5.0f)) << "counted again only after another wait";
    level.time += minTime;
    EXPECT_FALSE(Stable(30.0f)) << "a turn of more than 10 degrees starts over";
    level.time += minTime;
    Place(player, At(40, 0, 0));
    EXPECT_FALSE(Stable(30.0f)) << "so does a step wider than the half width";
    level.time += minTime;
    EXPECT_TRUE(Stable(30.0f));
}

// A friendly actor that has used its node twice and does not stand on it
// gives the node up when it lies on the player's line of sight.
TEST_F(LineOfSightTest, FriendlyActorsLeaveNodesOnTheLineOfSight)
{
    PathNode *node = Path_NodeAt(path_test::AddNode(NODE_PATHNODE, At(60, 5, 0)));
    PathNode *other = Path_NodeAt(path_test::AddNode(NODE_PATHNODE, At(60, 40, 0)));
    path_test::Finish();
    struct Case
    {
        PathNode *node;
        int team;
        int uses;
        bool standsOnIt;
        bool leaves;
    };
    const Case cases[] = {
        {node, SENTIENT_TEAM_ALLIES, 2, false, true},   {node, SENTIENT_TEAM_ALLIES, 1, false, false},
        {node, SENTIENT_TEAM_AXIS, 2, false, false},    {node, SENTIENT_TEAM_ALLIES, 2, true, false},
        {other, SENTIENT_TEAM_ALLIES, 2, false, false},
    };
    playerSentient.team = SENTIENT_TEAM_ALLIES;
    for (const Case &c : cases)
    {
        Sentient *s = Sentient_Alloc();
        GameEntity *ent = Thing(5, 0, 0x4000, c.standsOnIt ? c.node->origin : At(200, 100, 0));
        ent->sentient = s;
        actortest::MakeActor(3, ent, s);
        s->team = c.team;
        Path_ClaimNode(s, c.node);
        g_useStandins.actorNodeUseCount[3] = c.uses;
        G_ClearPlayerLOSNodes(player, eye, {1, 0, 0}, 150.0f);
        EXPECT_EQ(s->node == nullptr, c.leaves) << c.team << " " << c.uses << " " << c.standsOnIt;
        if (c.leaves)
        {
            EXPECT_EQ(c.node->freeTime, level.time + 5000) << "kept for it for 5000 ms";
            EXPECT_EQ(Path_GetNodeOwner(c.node), s);
        }
        Path_RelinquishNode(s, 0);
        c.node->owner = SentientHandle{};
        c.node->freeTime = 0;
        Sentient_Free(s);
        ent->sentient = nullptr;
        ent->actor = nullptr;
    }
}
}   // namespace
