// Actor corpses on a running level: which body gives up its slot when a new
// one needs it (behind the player, then aside, then the farthest), a dead
// actor turning into a body, the limit following "ai_corpseCount" at the
// next frame, "clearallcorpses", freed bodies leaving the list, the trees
// of the list, and the bodies kept after a saved game is read.
#include "tests/game/g_frame_fixture.h"

#include <math.h>

#include <vector>

#include "ai/ai_actor_life_local.h"

namespace
{
using gframetest::GameFrameTest;

const float kDeg = 0.017453292519943295f;

class ActorCorpseTest : public GameFrameTest
{
protected:
    void TearDown() override
    {
        GameEntity &player = g_entities[0];
        player.classname = 0;
        player.inUse = 0;
        GameFrameTest::TearDown();
    }
    // The player at the origin looking along the yaw (and pitch).
    void PlacePlayer(float yaw, float pitch = 0.0f, const Vec3 &at = {0, 0, 0})
    {
        GameEntity &player = g_entities[0];
        player.inUse = 1;
        player.classname = scr_const.player;
        player.currentOrigin = at;
        player.client->ps.viewangles[0] = pitch;
        player.client->ps.viewangles[1] = yaw;
        player.client->ps.viewangles[2] = 0.0f;
    }
    // A body entity at the point held by the slot.
    GameEntity *Body(int slot, const Vec3 &at)
    {
        GameEntity *ent = G_Spawn();
        ent->s.eType = ET_ACTOR_CORPSE;
        ent->currentOrigin = at;
        ent->s.lerp.u.actor.index.corpseNum = slot;
        Actor_GetCorpseInfo(slot)->entnum = ent->s.number;
        return ent;
    }
    // A point at a distance and a yaw off the +x axis.
    static Vec3 At(float distance, float yawDegrees, float z = 0.0f)
    {
        return Vec3{distance * cosf(yawDegrees * kDeg), distance * sinf(yawDegrees * kDeg), z};
    }
    GameEntity *SpawnActor(const Vec3 &at)
    {
        GameEntity *ent = G_Spawn();
        ent->classname = Scr_InternString("actor_test_soldier", SCRIPTINSTANCE_SERVER, 0);
        ent->currentOrigin = at;
        return Actor_Spawn(ent) ? ent : nullptr;
    }
};

struct SlotCase
{
    const char *name;
    bool player;
    float yaw;
    std::vector<Vec3> bodies;   // slots 0 .. 4
    int freed;
};

TEST_F(ActorCorpseTest, AFullListGivesUpTheBodyBehindThenAsideThenTheFarthest)
{
    const SlotCase cases[] = {
        {"behind first, even a near one", true, 0,
         {At(1000, 0), At(500, 10), At(-50, 0), At(800, 60), At(900, -70)}, 2},
        {"the farthest behind", true, 0, {At(300, 180), At(600, 170), At(200, 0), At(900, 5), At(100, 90)}, 1},
        {"50 degrees off is aside, 40 is not", true, 0,
         {At(1000, 40), At(200, 50), At(600, 0), At(700, -40), At(800, 10)}, 1},
        {"the farthest aside", true, 0, {At(300, 50), At(500, -80), At(900, 0), At(200, 60), At(100, 0)}, 1},
        {"nothing aside: the farthest", true, 0,
         {At(200, 40), At(900, 0), At(300, -40), At(500, 20), At(100, 0)}, 1},
        {"the view's height is left out", true, 0,
         {At(100, 0, 5000), At(200, 0), At(300, 0), At(400, 0), At(500, 0)}, 4},
        {"without a player the world origin looks along +y", false, 0,
         {At(500, 90), At(900, 80), At(100, -90), At(700, 100), At(300, 90)}, 2},
    };
    for (const SlotCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        Actor_SetCorpseLimit(5);
        if (c.player)
            PlacePlayer(c.yaw);
        else
            g_entities[0].classname = 0;
        std::vector<GameEntity *> bodies;
        for (int slot = 0; slot < 5; ++slot)
            bodies.push_back(Body(slot, c.bodies[slot]));
        EXPECT_EQ(c.freed, ActorCorpse_AllocSlot());
        for (int slot = 0; slot < 5; ++slot)
            EXPECT_EQ(slot != c.freed, bodies[slot]->inUse != 0) << slot;
        EXPECT_EQ(-1, Actor_GetCorpseInfo(c.freed)->entnum);
        Actor_ClearAllCorpses();
        EXPECT_EQ(0, Actor_GetCorpseCount());
    }
}

TEST_F(ActorCorpseTest, AFreeSlotIsTakenAtOnceAndALimitOfNoneHasNoSlot)
{
    PlacePlayer(0);
    Actor_SetCorpseLimit(3);
    GameEntity *a = Body(0, At(-10, 0));
    GameEntity *b = Body(2, At(-20, 0));
    EXPECT_EQ(1, ActorCorpse_AllocSlot());
    EXPECT_TRUE(a->inUse && b->inUse);
    Actor_SetCorpseLimit(0);
    EXPECT_FALSE(a->inUse || b->inUse) << "the slots above the new limit go";
    EXPECT_EQ(-1, ActorCorpse_AllocSlot());
    Actor_SetCorpseLimit(40);
    EXPECT_EQ(AI_MAX_CORPSES, Actor_GetCorpseLimit()) << "at most 32";
    Actor_SetCorpseLimit(-3);
    EXPECT_EQ(0, Actor_GetCorpseLimit());
}

// The limit starts at "ai_corpseCount" (5) and follows it at the next frame:
// lowering it to 2 frees the bodies of slots 2 to 4.
TEST_F(ActorCorpseTest, LoweringTheCountFreesTheSlotsAboveItAtTheNextFrame)
{
    EXPECT_EQ(5, Dvar_GetInt("ai_corpseCount"));
    EXPECT_EQ(5, Actor_GetCorpseLimit());
    EXPECT_EQ(5, level.corpseCount);
    std::vector<GameEntity *> bodies;
    for (int slot = 0; slot < 5; ++slot)
        bodies.push_back(Body(slot, At(100.0f * (slot + 1), 0)));
    Dvar_SetIntByName("ai_corpseCount", 2);
    EXPECT_TRUE(bodies[4]->inUse) << "nothing before the frame";
    RunFrame();
    EXPECT_EQ(2, Actor_GetCorpseLimit());
    EXPECT_EQ(2, level.corpseCount);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(slot < 2, bodies[slot]->inUse != 0) << slot;
    EXPECT_EQ(2, Actor_GetCorpseCount());
    Dvar_SetIntByName("ai_corpseCount", 5);
    RunFrame();
    EXPECT_EQ(5, Actor_GetCorpseLimit());
    EXPECT_EQ(2, Actor_GetCorpseCount()) << "raising it frees nothing";
}

TEST_F(ActorCorpseTest, ADeadActorBecomesATiltedBodyThatKeepsItsTree)
{
    PlacePlayer(0);
    GameEntity *ent = SpawnActor({0, 0, 0});
    ASSERT_NE(nullptr, ent);
    Actor *actor = ent->actor;
    const int actorSlot = (int)(actor - g_actors);
    XAnimTree actorTree = {};
    XAnimTree slotTree = {};
    Actor_SetSlotAnimTree(actorSlot, &actorTree);
    Actor_GetCorpseInfo(0)->tree = &slotTree;
    ent->s.lerp.pos.trType = TR_LINEAR;

    ASSERT_TRUE(Actor_BecomeCorpse(ent));
    EXPECT_EQ(ET_ACTOR_CORPSE, ent->s.eType);
    EXPECT_EQ(ACTOR_HANDLER_CORPSE, ent->handler);
    EXPECT_EQ(0x4000000, ent->contents);
    EXPECT_EQ(0x820011, ent->clipmask);
    EXPECT_EQ(1, ent->physicsObject);
    EXPECT_EQ(TR_STATIONARY, ent->s.lerp.pos.trType);
    EXPECT_EQ(0, ent->s.lerp.u.actor.index.corpseNum);
    EXPECT_EQ(nullptr, ent->actor);
    EXPECT_EQ(nullptr, ent->sentient);
    EXPECT_EQ(0, actor->inUse);
    // The trees trade places, so both pools stay filled.
    EXPECT_EQ(&actorTree, ActorCorpse_GetAnimTree(ent));
    EXPECT_EQ(&actorTree, G_GetEntAnimTree(ent));
    EXPECT_EQ(&slotTree, Actor_GetAnimTreeForActor(actor));
    const ActorProne &pose = Actor_GetCorpseInfo(0)->pose;
    EXPECT_EQ(1, pose.corpseTilt);
    EXPECT_EQ(1, pose.active);
    EXPECT_EQ(level.time, pose.transitionStart);
    EXPECT_EQ(500, pose.transitionDuration);
    EXPECT_EQ(0.0f, pose.groundPitch1) << "nothing under it here";

    // The body thinks every 50 ms; freeing it empties its slot.
    ActorCorpse_Think(ent);
    EXPECT_EQ(level.time + 50, ent->nextthink);
    G_FreeEntity(ent);
    EXPECT_EQ(-1, Actor_GetCorpseInfo(0)->entnum);
    EXPECT_EQ(0, Actor_GetCorpseCount());
    Actor_SetSlotAnimTree(actorSlot, nullptr);
    Actor_GetCorpseInfo(0)->tree = nullptr;
}

TEST_F(ActorCorpseTest, ABodyThatKeepsItsMotionOrLiesProneIsNotTiltedAndNoSlotMeansNoBody)
{
    GameEntity *falling = SpawnActor({0, 0, 0});
    GameEntity *prone = SpawnActor({100, 0, 0});
    GameEntity *late = SpawnActor({200, 0, 0});
    ASSERT_TRUE(falling && prone && late);
    falling->s.lerp.pos.trType = TR_LOW_GRAVITY;
    prone->actor->prone.active = 1;   // lying prone, steady
    ASSERT_TRUE(Actor_BecomeCorpse(falling));
    EXPECT_EQ(TR_LOW_GRAVITY, falling->s.lerp.pos.trType) << "it keeps the motion it has";
    EXPECT_EQ(0, Actor_GetCorpseInfo(0)->pose.corpseTilt);
    ASSERT_TRUE(Actor_BecomeCorpse(prone));
    EXPECT_EQ(0, Actor_GetCorpseInfo(1)->pose.corpseTilt);
    EXPECT_EQ(1, Actor_GetCorpseInfo(1)->pose.active) << "the prone record is carried over";

    Actor_SetCorpseLimit(0);
    EXPECT_FALSE(falling->inUse || prone->inUse);
    Actor *actor = late->actor;
    EXPECT_FALSE(Actor_BecomeCorpse(late));
    EXPECT_EQ(actor, late->actor) << "the caller frees the actor";
    EXPECT_EQ(ET_ACTOR, late->s.eType);
}

// A body hanging from another entity is placed where the link puts it, with
// both trajectories standing there.
TEST_F(ActorCorpseTest, ABodyLinkedToAnotherEntityFollowsIt)
{
    GameEntity *parent = G_Spawn();
    parent->currentOrigin = {100, 0, 0};
    GameEntity *body = Body(0, {130, 0, 0});
    body->s.lerp.pos.trDelta[0] = 5.0f;
    ASSERT_EQ(1, G_EntLinkToWithOffset(body, parent, 0, Vec3{30, 0, 0}, Vec3{0, 0, 0}));
    parent->currentOrigin = {400, 50, 0};
    ActorCorpse_Think(body);
    EXPECT_NEAR(430.0f, body->currentOrigin.x, 1e-3f);
    EXPECT_NEAR(50.0f, body->currentOrigin.y, 1e-3f);
    for (const Trajectory *t : {&body->s.lerp.pos, &body->s.lerp.apos})
    {
        EXPECT_EQ(TR_INTERPOLATE, t->trType);
        EXPECT_EQ(0.0f, t->trDelta[0]);
    }
    EXPECT_NEAR(430.0f, body->s.lerp.pos.trBase[0], 1e-3f);
    EXPECT_EQ(level.time + 50, body->nextthink);
    G_EntUnlink(body);
}

// An entity that the list does not hold has no corpse tree, whatever slot 0
// keeps.
TEST_F(ActorCorpseTest, AnEntityNotInTheListHasNoCorpseTree)
{
    XAnimTree slotTree = {};
    Actor_GetCorpseInfo(0)->tree = &slotTree;
    GameEntity *held = Body(0, At(10, 0));
    GameEntity *stray = G_Spawn();
    stray->s.eType = ET_ACTOR_CORPSE;
    stray->s.lerp.u.actor.index.corpseNum = 0;
    EXPECT_EQ(&slotTree, ActorCorpse_GetAnimTree(held));
    EXPECT_EQ(nullptr, ActorCorpse_GetAnimTree(stray));
    EXPECT_EQ(nullptr, G_GetEntAnimTree(stray));
    EXPECT_EQ(-1, ActorCorpse_SlotOf(stray));
    // A stale slot number in the entity does not hide where it is held.
    held->s.lerp.u.actor.index.corpseNum = 7;
    EXPECT_EQ(0, ActorCorpse_SlotOf(held));
    G_FreeEntity(stray);
    EXPECT_EQ(held->s.number, Actor_GetCorpseInfo(0)->entnum) << "freeing a stray body leaves the slot";
    Actor_GetCorpseInfo(0)->tree = nullptr;
}

// A saved game holding 9 bodies keeps the 6 nearest the player's eye; equal
// distances keep their slot order.
TEST_F(ActorCorpseTest, AfterALoadTheSixNearestBodiesStay)
{
    PlacePlayer(0, 0, {1000, 0, 0});
    Actor_SetCorpseLimit(12);
    const float distances[9] = {900, 100, 700, 300, 300, 800, 200, 600, 300};
    std::vector<GameEntity *> bodies;
    for (int slot = 0; slot < 9; ++slot)
        bodies.push_back(Body(slot, {1000.0f - distances[slot], 0, 0}));
    Actor_TrimCorpsesAfterLoad();
    EXPECT_EQ(6, Actor_GetCorpseCount());
    const bool kept[9] = {false, true, false, true, true, false, true, true, true};
    for (int slot = 0; slot < 9; ++slot)
        EXPECT_EQ(kept[slot], bodies[slot]->inUse != 0) << slot;

    // Six or fewer: all stay.
    Actor_TrimCorpsesAfterLoad();
    EXPECT_EQ(6, Actor_GetCorpseCount());

    // Ties at the cut keep the lower slots.
    Actor_ClearAllCorpses();
    for (int slot = 0; slot < 8; ++slot)
        bodies[slot] = Body(slot, {1000.0f - (slot < 4 ? 100.0f : 500.0f), 0, 0});
    Actor_TrimCorpsesAfterLoad();
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(slot < 6, bodies[slot]->inUse != 0) << slot;
}
}   // namespace
