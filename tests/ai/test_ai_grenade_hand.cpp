// A grenade in an actor's hand, on an actor whose model has "tag_inhand" 10
// ahead and 50 up: picked up, it stops and follows the actor; dropped, it
// leaves from the hand and falls as a grenade of its own; an actor without
// the tag cannot let go of it.
#include "tests/game/g_dobj_test_support.h"

#include "ai/ai_actor_local.h"
#include "game/weapon/g_missile.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/weapon_table.h"

using namespace gdobjtest;

namespace
{
// SOLDIER and GRENADE are entity numbers, and the missing tag message is expected to name entity
// 20. FRAG is an index into the test weapon table.
enum
{
    SOLDIER = 20,
    GRENADE = 30,
    FRAG = 6,
};

// Fixture for one soldier and one grenade. SoldierWith must come before ClaimedGrenade, since the
// claim needs the actor and its entity. Actors and sentients are global, so they are cleared both
// before and after each test.
class GrenadeHandTest : public DObjEntityTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        Scr_CreateConstStrings();
        EntHandle_Init();
        weapontest::ResetTestWeaponTable();
        weapontest::testWeaponDefs[FRAG].weaponType = WEAPTYPE_GRENADE;
        weapontest::testWeaponDefs[FRAG].explosionRadius = 256;
        // The hand's offset is what the drop test measures: with the soldier at (100, 200, 0), the
        // tag is at (110, 200, 50).
        AddModel("soldier", {modeltest::Root("tag_origin"), modeltest::Child("tag_inhand", 0, {10, 0, 50})});
        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients));
        level.time = 2000;
    }
    void TearDown() override
    {
        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients));
        DObjEntityTest::TearDown();
    }
    Actor *SoldierWith(const char *model)
    {
        // With a null model the entity has no tags at all, which is how the last test gets a
        // soldier without a hand.
        GameEntity &ent = model ? Modelled(SOLDIER, model, Vec3{100, 200, 0}) : Ent(SOLDIER);
        level.initializing = false;
        ent.inUse = 1;
        ent.currentOrigin = {100, 200, 0};
        g_sentients[0].inUse = 1;
        g_sentients[0].team = SENTIENT_TEAM_AXIS;
        ent.sentient = &g_sentients[0];
        return actortest::MakeActor(0, &ent, &g_sentients[0]);
    }
    // An enemy grenade lying at the soldier's feet, claimed by it.
    GameEntity *ClaimedGrenade(Actor *actor)
    {
        GameEntity &g = Ent(GRENADE);
        g.inUse = 1;
        g.s.eType = ET_MISSILE;
        g.s.weapon = FRAG;
        g.currentOrigin = {120, 200, 1};
        g.s.lerp.pos.trType = TR_GRAVITY;
        // The fuse is the think time, 3000 ms ahead. Picking up and dropping must leave it alone,
        // which the first test checks at its end.
        g.nextthink = level.time + 3000;
        *G_GrenadeClaim(&g).claimant = actor->ent;
        *G_GrenadeClaim(&g).landing = g.currentOrigin;
        // The claim runs both ways: the grenade names its claimant, and the actor holds a handle
        // to the grenade. The actor functions under test are given only the actor, so they find
        // the grenade through this handle.
        EntHandle_SetEnt(&actor->grenade, &g);
        return &g;
    }
};

TEST_F(GrenadeHandTest, APickedUpGrenadeIsDroppedFromTheHandAndFallsByItself)
{
    Actor *actor = SoldierWith("soldier");
    GameEntity *g = ClaimedGrenade(actor);
    // The horizontal part points along +y, so the yaw to face is atan2(300, 0) = 90 degrees.
    actor->throwVelocity = {0, 300, 200};
    Actor_PickUpGrenade(actor);
    EXPECT_TRUE(g->svFlags & GRENADE_SVF_HELD);
    EXPECT_EQ(TR_STATIONARY, g->s.lerp.pos.trType);
    EXPECT_EQ(actor->ent, EntHandle_GetEnt(&g->parent));
    EXPECT_EQ(AI_ORIENT_FIXED, actor->codeOrient.mode);
    EXPECT_NEAR(90.0f, actor->codeOrient.yaw, 1e-3f) << "turned to the throw";

    Actor_DropGrenade(actor);
    EXPECT_FALSE(g->svFlags & GRENADE_SVF_HELD);
    EXPECT_TRUE(Near(Vec3{110, 200, 50}, g->currentOrigin)) << g->currentOrigin.x << " " << g->currentOrigin.z;
    EXPECT_EQ(TR_GRAVITY, g->s.lerp.pos.trType);
    EXPECT_EQ(0.0f, g->s.lerp.pos.trDelta[0]);
    EXPECT_EQ(MISSILE_HANDLER_GRENADE, g->handler);
    EXPECT_EQ(actor->ent, EntHandle_GetEnt(&g->ownerNum)) << "its grenade now";
    EXPECT_EQ(nullptr, *G_GrenadeClaim(g).claimant);
    EXPECT_EQ(0.0f, G_GrenadeClaim(g).landing->x) << "to be predicted again";
    EXPECT_EQ(level.time + 3000, g->nextthink) << "the fuse runs on";
}

// Dropping a grenade another actor claims, or one only claimed, leaves it lying.
TEST_F(GrenadeHandTest, OnlyTheClaimantDropsAndAGrenadeNotInTheHandStaysWhereItLies)
{
    Actor *actor = SoldierWith("soldier");
    GameEntity *g = ClaimedGrenade(actor);
    *G_GrenadeClaim(g).claimant = &Ent(40);
    // The claimant is entity 40 here, so the call must change nothing. In the second call the
    // claim is the soldier's own but the held flag is not set: the claim ends, while position and
    // predicted landing stay at x = 120.
    Actor_DropGrenade(actor);
    EXPECT_EQ(&Ent(40), *G_GrenadeClaim(g).claimant);
    *G_GrenadeClaim(g).claimant = actor->ent;
    Actor_DropGrenade(actor);
    EXPECT_EQ(nullptr, *G_GrenadeClaim(g).claimant);
    EXPECT_EQ(120.0f, g->currentOrigin.x);
    EXPECT_EQ(120.0f, G_GrenadeClaim(g).landing->x);
}

TEST_F(GrenadeHandTest, LettingGoWithoutAHandEndsTheLevel)
{
    Actor *actor = SoldierWith(nullptr);
    GameEntity *g = ClaimedGrenade(actor);
    // The flag is set by hand in place of a pickup, so the release goes on to look for the hand
    // tag.
    g->svFlags |= GRENADE_SVF_HELD;
    // RaiseOf runs the call and returns the error it raised, so the test can check code and
    // message and carry on.
    const testerrors::Raised raised = testerrors::RaiseOf([&] { Actor_ReleaseHeldGrenade(actor); });
    EXPECT_EQ(1, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("Missing tag [tag_inhand] on entity [20]")) << raised.message;
}
}   // namespace
