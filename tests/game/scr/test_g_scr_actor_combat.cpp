// The actor methods for weapons, turrets, enemies and entity targets, the
// potential threat, known enemies near a point or in a volume, the species
// an actor talks to, suppression and flashbangs, through level scripts on a
// soldier (axis) and an enemy soldier (allies) standing in a generated room.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

#include "ai/ai.h"
#include "game/weapon/g_turret.h"
#include "game/scr/g_scr_tables.h"
#include "game/weapon/g_turret.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_trace_worlds.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/scr/g_scr_actor_method_fixture.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/scr_xanim_void.h"
#include "tests/support/test_console.h"
#include "tests/support/weapon_table.h"

namespace
{
// Compiles short level scripts against an actor and then checks two results: the log text the
// script leaves and the engine fields it changed. SetUp builds the room, the pools and the five
// entities; a test then sets fields directly, calls Run with a script body and reads the fields
// back. Run ends the previous script level first, but fields of actors, sentients and entities
// carry over to the next Run, and several tests build on that. TearDown must end the scripts and
// empty the entity handles before it wipes the pools.
const int kInst = SCRIPTINSTANCE_SERVER;

// The soldiers' tree with a turret animation laid out as turrets want it
// (heights, then yaws), and a crate's tree beside it.
const char *TurretTreeFile(const char *path, int *length)
{
    // Static, because the caller gets a pointer into this text and it has to outlive the call. The
    // nesting gives turret_stand one height, turret_low, which holds the three yaws left, ahead
    // and right.
    static const std::string human = "stand_idle\nturret_stand\n{\n\tturret_low\n\t{\n\t\tturret_low_left\n"
                                     "\t\tturret_low_ahead\n\t\tturret_low_right\n\t}\n}\n";
    static const std::string crate = "lid_open\n";
    const std::string *text = !strcmp(path, "animtrees/generic_human.atr") ? &human
                              : !strcmp(path, "animtrees/crate.atr")       ? &crate
                                                                           : nullptr;
    // A tree other than these two is reported by null, and the length is then left unwritten.
    if (!text)
        return nullptr;
    *length = (int)text->size();
    return text->c_str();
}

// At file scope because the actor slot is handed its address, so it has to stay in place for as
// long as the slot uses it.
XAnimTree g_soldierTree;

// Gives the anim tree precache its memory from the low end of the hunk, in blocks aligned to 32
// bytes.
void *AllocLow(int size)
{
    return Hunk_AllocLowAlign(32, size);
}

// Runs as the beforeCompile hook: loading has to be open by the time the compiler meets
// #using_animtree and the % names that refer to a tree.
void BeginAnimTrees()
{
    Scr_CreateConstStrings();
    XAnimInit();
    XAnimSetKeepNames(true);   // for the names the test reads back
    Scr_BeginLoadAnimTrees(0, kInst);
}

// The trees are built with the script; the soldier's slot plays "generic_human".
void EndAnimTrees()
{
    // The precache builds the trees the script named, so it comes before the load is closed and
    // before "generic_human" is looked up.
    Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false);
    Scr_EndLoadAnimTrees(kInst);
    // Starts from an empty tree, so that nothing of an earlier script level is carried into this
    // one.
    g_soldierTree = XAnimTree{};
    g_soldierTree.anims = Scr_FindAnimTree("generic_human");
    Actor_SetSlotAnimTree(0, &g_soldierTree);
}
// Run repeats these numbers as literals in its getent calls, so a change here has to be made there
// too.
enum
{
    SOLDIER = 20,   // actor slot 0, sentient 0, axis
    ENEMY = 21,     // actor slot 1, sentient 1, allies
    CRATE = 22,     // no actor
    TURRET = 23,    // with turret data
    VOLUME = 24,    // a box 100 across round (0, -200), 100 high
};

class ActorCombatMethodsTest : public actormethodtest::ActorMethodTest
{
protected:
    // The turret entity points at this member. As gtest makes a new fixture object for each test,
    // the data starts zeroed every time.
    TurretInfo turretInfo = {};

    void SetUp() override
    {
        // The level clock stands at 20000 ms, and the times in the tests are chosen against it:
        // 19000 is one second ago, 10000 is ten.
        StartRoom(20000);
        weapontest::ResetTestWeaponTable();
        // The single node gets index 0, which the clearenemy test fetches with Path_NodeAt(0) as
        // the likely enemy node.
        path_test::AddNode(NODE_PATHNODE, {0, -200, 0});
        path_test::Finish();

        // Cleared first, since MakeSoldier fills in just some of the fields and would leave the
        // rest as an earlier test had them.
        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients));
        soldier = MakeSoldier(SOLDIER, 0, SENTIENT_TEAM_AXIS, {0, 0, 0});
        enemy = MakeSoldier(ENEMY, 1, SENTIENT_TEAM_ALLIES, {300, 0, 0});
        g_entities[CRATE].inUse = 1;
        g_entities[CRATE].currentOrigin = {100, 100, 0};
        GameEntity &turret = g_entities[TURRET];
        turret.inUse = 1;
        turret.turret = &turretInfo;
        GameEntity &volume = g_entities[VOLUME];
        volume.inUse = 1;
        volume.svFlags = 0x20;
        volume.currentOrigin = {0, -200, 0};
        volume.mins = {-50, -50, 0};
        volume.maxs = {50, 50, 100};
        // Written by hand as the origin plus mins and maxs: in y, -200 - 50 = -250 and -200 + 50 =
        // -150. If the origin or the box changes, these have to follow.
        volume.absmin = {-50, -250, 0};
        volume.absmax = {50, -150, 100};
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        EndScripts();
        // The handles are emptied through EntHandle_SetEnt while they still name their entity; the
        // memset below would wipe them without that release.
        for (Sentient &s : g_sentients)
        {
            EntHandle_SetEnt(&s.enemy, nullptr);
            EntHandle_SetEnt(&s.entityTarget, nullptr);
        }
        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients));
        bg_weaponTable = WeaponTable{};
        EndRoom();
    }
    // Ties entity, sentient and actor together, with one slot number for both the actor and the
    // sentient. That number is also the index under which other actors keep their knowledge of
    // this one, as in sentientInfo[1] for the enemy. The box is 72 high, so its middle lies at 36,
    // which the drop test relies on.
    Actor *MakeSoldier(int entnum, int slot, int team, const Vec3 &at)
    {
        GameEntity &ent = g_entities[entnum];
        ent.inUse = 1;
        ent.health = 100;
        ent.currentOrigin = at;
        ent.mins = {-15, -15, 0};
        ent.maxs = {15, 15, 72};
        Sentient &s = g_sentients[slot];
        s.inUse = 1;
        s.team = team;
        ent.sentient = &s;
        Actor *actor = actortest::MakeActor(slot, &ent, &s);
        actor->physics.clipMask = ACTOR_CLIP_MASK;
        return actor;
    }

    // Runs the body as f() with s the soldier, e the enemy, c the crate, t
    // the turret and v the volume; the log with each error cut to "ERR <message>".
    std::string Run(const std::string &body)
    {
        EndScripts();
        const std::string ents = "s = getent(20); e = getent(21); c = getent(22); t = getent(23); v = getent(24);\n";
        // The header stands before f, so the last #using_animtree in it also governs the % names
        // in the body.
        return RunLevel(header + "f()\n{\n" + ents + body + "\n}\n", gscrtest::Lookup, nullptr);
    }
    void EndScripts() { EndRunLevel(); }
    Sentient &Self() { return g_sentients[0]; }
    GameEntity *EnemyOf(Sentient &s) { return EntHandle_GetEnt(&s.enemy); }
    GameEntity *TargetOf(Sentient &s) { return EntHandle_GetEnt(&s.entityTarget); }
    // Empties the handles directly rather than through the enemy code, so the attacker count that
    // Sentient_SetEnemy raised has to be zeroed by hand. Knowledge of others and the likely enemy
    // node are left as they are.
    void Forget()
    {
        EntHandle_SetEnt(&Self().enemy, nullptr);
        EntHandle_SetEnt(&Self().entityTarget, nullptr);
        Self().entityTargetWeight = 0.0f;
        g_sentients[1].attackerCount = 0;
    }

    Actor *soldier = nullptr;
    Actor *enemy = nullptr;
    std::string header;   // script text before f
};

// The crate rows fail because that entity has no actor. The others get past this check and fail on
// the number or kind of arguments: setflashbanged, for one, refuses none and three, while later
// tests call it with one and two.
TEST_F(ActorCombatMethodsTest, CallErrorsAndTheActorCheck)
{
    struct Case
    {
        const char *call;
        const char *log;
    } cases[] = {
        {"c clearenemy();", "ERR not an actor\n"},
        {"c issuppressed();", "ERR not an actor\n"},
        {"c setflashbanged(1);", "ERR not an actor\n"},
        {"s setentitytarget(e);", "ERR Do not use setentitytarget to set an AI or player as a target\n"},
        {"s setpotentialthreat();", "ERR illegal call to setpotentialthreat()\n"},
        {"s setpotentialthreat(10, 20);", "ERR illegal call to setpotentialthreat()\n"},
        {"s clearpotentialthreat(1);", "ERR illegal call to clearpotentialthreat()\n"},
        {"s setflashbangimmunity();", "ERR Invalid call to setFlashbangImmunity().\n"},
        {"s setflashbanged();", "ERR Invalid call to setFlashBanged().\n"},
        {"s setflashbanged(1, 1, 1);", "ERR Invalid call to setFlashBanged().\n"},
        {"s useturret(c);", "ERR can only use a turret\n"},
        {"s canuseturret(c);", "ERR can only use a turret\n"},
        {"s dropweapon(\"nosuchgun\", \"left\", 0);", "ERR unknown weapon 'nosuchgun' in dropWeapon\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.log, Run(c.call)) << c.call;
    EXPECT_EQ(nullptr, TargetOf(Self())) << "a refused target is not kept";
}

// "none", in any case, drops nothing; a known weapon drops from the hand's
// tag, thrown at the speed away from the actor's middle.
TEST_F(ActorCombatMethodsTest, DropWeaponNoneDropsNothingAndASpeedThrowsTheItem)
{
    const int before = level.num_entities;
    EXPECT_EQ("", Run("s dropweapon(\"none\", \"left\", 100); s dropweapon(\"NONE\", \"right\", 0);"));
    EXPECT_EQ(before, level.num_entities);
    // The whole pool is searched as well, since an item put into a slot below num_entities would
    // not change the count.
    for (const GameEntity &ent : g_entities)
        EXPECT_NE(ET_ITEM, ent.s.eType);

    // The dvar pointers outlive a test in the same process, so they are registered just when no
    // earlier test has done it.
    if (!gdvar.g_dropForwardSpeed)
        G_RegisterDvars();
    WeaponDef &rifle = weapontest::testWeaponDefs[1];
    rifle.internalName = "rifle";
    rifle.inventoryType = WEAPINVENTORY_PRIMARY;
    rifle.clipSize = 10;
    rifle.maxAmmo = 60;
    // Moved on from the 20000 of SetUp, so that trTime shows the moment of the drop and not the
    // start of the level.
    level.time = 20050;
    EXPECT_EQ("", Run("s dropweapon(\"rifle\", \"right\", 100);"));
    GameEntity *item = nullptr;
    for (GameEntity &ent : g_entities)
        if (ent.inUse && ent.s.eType == ET_ITEM)
            item = &ent;
    ASSERT_NE(nullptr, item);
    // The box runs from 0 to 72, so its middle is at 36; the throw is measured from 2 above that.
    // The expected velocity is the unit vector from here to the item, times the speed of 100.
    const Vec3 centre = {0, 0, 36 + 2};
    Vec3 away = Vec3Sub(item->currentOrigin, centre);
    Vec3Normalize(away);
    const Trajectory &pos = item->s.lerp.pos;
    EXPECT_NEAR(100.0f * away.x, pos.trDelta[0], 1e-3f);
    EXPECT_NEAR(100.0f * away.y, pos.trDelta[1], 1e-3f);
    EXPECT_NEAR(100.0f * away.z, pos.trDelta[2], 1e-3f);
    EXPECT_EQ(20050, pos.trTime);
    // Freed so that the search after the second drop can find no item but the new one.
    G_FreeEntity(item);

    EXPECT_EQ("", Run("s dropweapon(\"rifle\", \"left\", 0);"));
    item = nullptr;
    for (GameEntity &ent : g_entities)
        if (ent.inUse && ent.s.eType == ET_ITEM)
            item = &ent;
    ASSERT_NE(nullptr, item);
    // Speed 0 scales the direction to exactly zero, so these compare without a tolerance, while
    // the start time is stamped all the same.
    EXPECT_EQ(0.0f, item->s.lerp.pos.trDelta[0]);
    EXPECT_EQ(0.0f, item->s.lerp.pos.trDelta[1]);
    EXPECT_EQ(0.0f, item->s.lerp.pos.trDelta[2]);
    EXPECT_EQ(20050, item->s.lerp.pos.trTime);
    G_FreeEntity(item);
}

TEST_F(ActorCombatMethodsTest, AMannedTurretIsRefusedAndAFreeOneGiven)
{
    // Manned by someone else: refused and let go.
    soldier->turret = &g_entities[TURRET];
    // Active with no owner set, so the turret counts as in use by another even though the actor's
    // own pointer already names it.
    g_entities[TURRET].active = 1;
    EXPECT_EQ("0\n0\n", Run("log(s canuseturret(t)); log(s useturret(t));"));
    EXPECT_EQ(nullptr, soldier->turret) << "a refused turret is let go";
    EXPECT_EQ(0, g_entities[TURRET].flags & 0x4000000);
    // Free, and a manual gun with no enemy near: given and marked.
    g_entities[TURRET].active = 0;
    EXPECT_EQ("1\n1\n", Run("log(s canuseturret(t)); log(s useturret(t));"));
    EXPECT_EQ(&g_entities[TURRET], soldier->turret);
    EXPECT_NE(0, g_entities[TURRET].flags & 0x4000000);

    // getturret answers only while the actor's entity is the turret's user.
    soldier->turret = &g_entities[TURRET];
    // The actor points at the turret, but ownerNum is still empty, so the script gets undefined.
    // Both sides have to agree before getturret answers.
    EXPECT_EQ("0\n", Run("log(isdefined(s getturret()));"));
    EntHandle_SetEnt(&g_entities[TURRET].ownerNum, &g_entities[SOLDIER]);
    EXPECT_EQ("1\n", Run("log(s getturret() == t);"));
    EXPECT_EQ("", Run("s stopuseturret();"));
    EXPECT_EQ(nullptr, soldier->turret);
    EXPECT_EQ("0\n", Run("log(isdefined(s getturret()));"));
    // TearDown empties the handles of the sentients but not this one, so the test does it.
    EntHandle_SetEnt(&g_entities[TURRET].ownerNum, nullptr);
}

// setturretanim keeps an animation of the actor's own tree as its turret
// animation and marks it given; one of another tree is refused, leaving it
// unset.
TEST_F(ActorCombatMethodsTest, SetTurretAnimTakesAnAnimationOfTheActorsTree)
{
    Scr_SetAnimTreeFileHook(TurretTreeFile);
    scrxanim::UseVoidOnly();
    beforeCompile = BeginAnimTrees;
    afterCompile = EndAnimTrees;
    // lid() is compiled under the crate's tree and returns an animation of it; the second
    // directive then switches to the soldier's tree for f. That lets one script hold animations of
    // both.
    header = "#using_animtree(\"crate\");\nlid()\n{\n\treturn %lid_open;\n}\n#using_animtree(\"generic_human\");\n";
    const std::string refused = Run("s setturretanim(lid());");
    EXPECT_NE(std::string::npos,
              refused.find("in animtree 'crate' does not belong to the entity's animtree 'generic_human'"))
        << refused;
    EXPECT_EQ(0, soldier->turretAnimSet);
    EXPECT_EQ("", Run("s setturretanim(%turret_stand);"));
    EXPECT_EQ(1, soldier->turretAnimSet);
    // Reading the name back depends on XAnimSetKeepNames(true) in BeginAnimTrees.
    EXPECT_STREQ("turret_stand", XAnimGetAnimDebugName(soldier->turretAnim, g_soldierTree.anims));
    EXPECT_EQ("", Run("s setturretanim(%turret_low);"));
    EXPECT_STREQ("turret_low", XAnimGetAnimDebugName(soldier->turretAnim, g_soldierTree.anims)) << "the last given";
    EXPECT_EQ("ERR not an actor\n", Run("c setturretanim(%turret_stand);"));

    // Undone from the users down: the scripts end first, then the slot lets go of its tree, and
    // after that the trees are forgotten and the loaders put back.
    EndScripts();
    header.clear();
    Actor_SetSlotAnimTree(0, nullptr);
    Scr_ForgetAnimTrees(kInst);
    Scr_SetAnimTreeFileHook(nullptr);
    scrxanim::UseFileSystem();
    XAnimSetKeepNames(false);
}

TEST_F(ActorCombatMethodsTest, ClearEnemyForgetsTheEnemyAndTheTargetThatWasIt)
{
    PathNode *node = Path_NodeAt(0);
    struct Case
    {
        const char *name;
        bool targetIsEnemy;
    } cases[] = {{"the target was the enemy", true}, {"another target stays", false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Forget();
        Sentient_SetEnemy(&Self(), &g_entities[ENEMY], false);
        // Set through the handle, because the script method refuses an actor as an entity target.
        EntHandle_SetEnt(&Self().entityTarget, c.targetIsEnemy ? &g_entities[ENEMY] : &g_entities[CRATE]);
        soldier->sentientInfo[1].lastKnownTime = 19000;
        soldier->likelyEnemyNode = node;
        ASSERT_EQ(1, g_sentients[1].attackerCount);
        EXPECT_EQ("", Run("s clearenemy();"));
        EXPECT_EQ(nullptr, EnemyOf(Self()));
        EXPECT_EQ(0, g_sentients[1].attackerCount);
        // A last known time of 0 means the enemy is not known at all, as the "never known" case of
        // the radius test shows.
        EXPECT_EQ(0, soldier->sentientInfo[1].lastKnownTime);
        EXPECT_EQ(nullptr, soldier->likelyEnemyNode);
        EXPECT_EQ(c.targetIsEnemy ? nullptr : &g_entities[CRATE], TargetOf(Self()));
    }
    // An entity target made the enemy goes with it; the knowledge of others stays.
    Forget();
    // The crate becomes the enemy at full weight but has no sentient, so clearing it leaves the
    // node in place.
    soldier->likelyEnemyNode = node;
    EXPECT_EQ("", Run("s setentitytarget(c); s clearenemy();"));
    EXPECT_EQ(nullptr, EnemyOf(Self()));
    EXPECT_EQ(nullptr, TargetOf(Self()));
    EXPECT_EQ(node, soldier->likelyEnemyNode);
    // Without an enemy nothing else changes.
    EntHandle_SetEnt(&Self().entityTarget, &g_entities[CRATE]);
    EXPECT_EQ("", Run("s clearenemy();"));
    EXPECT_EQ(node, soldier->likelyEnemyNode);
    EXPECT_EQ(&g_entities[CRATE], TargetOf(Self()));
}

// The weight is held to 0 through 1, so 1.5 becomes 1 and -1 becomes 0, and leaving it out gives
// 1. Just the full weight turns the target into the enemy; 0.25 is stored and the enemy stays
// empty.
TEST_F(ActorCombatMethodsTest, EntityTargetsAreWeighedAndAFullWeightMakesTheEnemy)
{
    struct Case
    {
        const char *call;
        float weight;
        bool enemy;
    } cases[] = {
        {"s setentitytarget(c, 1.5);", 1.0f, true},
        {"s setentitytarget(c);", 1.0f, true},
        {"s setentitytarget(c, 1);", 1.0f, true},
        {"s setentitytarget(c, 0.25);", 0.25f, false},
        {"s setentitytarget(c, -1);", 0.0f, false},
        {"s setentitytarget(c, 0);", 0.0f, false},
    };
    for (const auto &c : cases)
    {
        Forget();
        EXPECT_EQ("", Run(c.call)) << c.call;
        EXPECT_EQ(&g_entities[CRATE], TargetOf(Self())) << c.call;
        EXPECT_EQ(c.weight, Self().entityTargetWeight) << c.call;
        EXPECT_EQ(c.enemy ? &g_entities[CRATE] : nullptr, EnemyOf(Self())) << c.call;
    }

    // Clearing drops the enemy only when it is the target.
    Forget();
    EXPECT_EQ("", Run("s setentitytarget(c); s clearentitytarget();"));
    EXPECT_EQ(nullptr, TargetOf(Self()));
    EXPECT_EQ(nullptr, EnemyOf(Self()));
    Forget();
    // At weight 0.5 the crate does not replace this enemy, so clearing the target has no enemy to
    // drop.
    Sentient_SetEnemy(&Self(), &g_entities[ENEMY], false);
    EXPECT_EQ("", Run("s setentitytarget(c, 0.5); s clearentitytarget();"));
    EXPECT_EQ(nullptr, TargetOf(Self()));
    EXPECT_EQ(&g_entities[ENEMY], EnemyOf(Self()));
}

// The argument is a yaw in degrees, kept as cosine and sine: 90 gives (0, 1) and 180 gives (-1,
// 0). Clearing resets the flag and leaves the old direction standing, so a reader has to check
// potentialThreatSet first.
TEST_F(ActorCombatMethodsTest, APotentialThreatIsADirectionUntilCleared)
{
    EXPECT_EQ("", Run("s setpotentialthreat(90);"));
    EXPECT_EQ(1, soldier->potentialThreatSet);
    EXPECT_NEAR(0.0f, soldier->potentialThreatDir[0], 1e-6f);
    EXPECT_NEAR(1.0f, soldier->potentialThreatDir[1], 1e-6f);
    EXPECT_EQ("", Run("s setpotentialthreat(180); s clearpotentialthreat();"));
    EXPECT_EQ(0, soldier->potentialThreatSet);
    EXPECT_NEAR(-1.0f, soldier->potentialThreatDir[0], 1e-6f);
}

// Kept as the scripts read it: 0 when such an enemy is known there, 1 when
// none is.
TEST_F(ActorCombatMethodsTest, KnownEnemiesNearAPointAnswerZero)
{
    // Each case changes one thing from a base in which the enemy was known at (50, 0, 0) one
    // second ago. The limits are inclusive: 20000 - 10000 is ten seconds and still counts, 9999
    // does not. Height has its own limit of 80: a place 81 up is about 95 away, inside the radius
    // of 100, yet it is not counted.
    struct Case
    {
        const char *name;
        std::function<void(Actor *self, Actor *other, GameEntity &otherEnt)> set;
        float radius;
        const char *log;
    } cases[] = {
        {"known there", [](Actor *, Actor *, GameEntity &) {}, 100, "0\n"},
        {"radius 0 answers 1", [](Actor *, Actor *, GameEntity &) {}, 0, "1\n"},
        {"known 10 s ago", [](Actor *self, Actor *, GameEntity &) { self->sentientInfo[1].lastKnownTime = 10000; },
         100, "0\n"},
        {"known longer ago", [](Actor *self, Actor *, GameEntity &) { self->sentientInfo[1].lastKnownTime = 9999; },
         100, "1\n"},
        {"never known", [](Actor *self, Actor *, GameEntity &) { self->sentientInfo[1].lastKnownTime = 0; }, 100,
         "1\n"},
        {"beyond the radius", [](Actor *, Actor *, GameEntity &) {}, 40, "1\n"},
        {"81 above", [](Actor *self, Actor *, GameEntity &) { self->sentientInfo[1].lastKnownPos.z = 81; }, 100,
         "1\n"},
        {"80 above", [](Actor *self, Actor *, GameEntity &) { self->sentientInfo[1].lastKnownPos.z = 80; }, 100,
         "0\n"},
        {"of the same team", [](Actor *, Actor *, GameEntity &) { g_sentients[1].team = SENTIENT_TEAM_AXIS; }, 100,
         "1\n"},
        {"dead", [](Actor *, Actor *, GameEntity &ent) { ent.health = 0; }, 100, "1\n"},
        {"exempt", [](Actor *, Actor *other, GameEntity &) { other->ignoreforfixednodesafecheck = 1; }, 100, "1\n"},
        {"dying", [](Actor *, Actor *other, GameEntity &) { other->stateStack[0] = 6; }, 100, "1\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every field that a case may touch is put back before its change is applied, so the order
        // of the cases does not matter.
        soldier->sentientInfo[1].lastKnownTime = 19000;
        soldier->sentientInfo[1].lastKnownPos = {50, 0, 0};
        g_sentients[1].team = SENTIENT_TEAM_ALLIES;
        g_entities[ENEMY].health = 100;
        enemy->ignoreforfixednodesafecheck = 0;
        enemy->stateStack[0] = AIS_EXPOSED;
        c.set(soldier, enemy, g_entities[ENEMY]);
        EXPECT_EQ(c.log, Run("log(s isknownenemyinradius((0, 0, 0), " + std::to_string(c.radius) + "));"));
    }

    // The volume asks the same of a place inside it.
    enemy->stateStack[0] = AIS_EXPOSED;
    soldier->sentientInfo[1].lastKnownTime = 19000;
    // Inside the box on all three axes, while the enemy itself still stands at (300, 0, 0): the
    // answer follows the last known place, not the real one.
    soldier->sentientInfo[1].lastKnownPos = {10, -190, 10};
    EXPECT_EQ("0\n", Run("log(s isknownenemyinvolume(v));"));
    soldier->sentientInfo[1].lastKnownPos = {300, 0, 0};
    EXPECT_EQ("1\n", Run("log(s isknownenemyinvolume(v));"));
}

// "human" is 1, "dog" is 2 and "all" sets every bit, and the names are joined, so human and dog
// give 3. An unknown name adds nothing, and case counts: "Human" gives 0.
TEST_F(ActorCombatMethodsTest, TalkToSpeciesSetsExactlyTheNamedOnes)
{
    struct Case
    {
        const char *args;
        int mask;
    } cases[] = {
        {"\"human\", \"all\"", -1}, {"\"human\", \"dog\"", 3}, {"\"dog\"", 2}, {"\"tiger\"", 0}, {"", 0},
        {"\"all\", \"tiger\"", -1}, {"\"Human\"", 0},
    };
    for (const auto &c : cases)
    {
        // A value that no case expects, so a result of 0 proves that the mask was written and not
        // just left alone.
        soldier->shareSpeciesMask = 12345;
        EXPECT_EQ("", Run(std::string("s settalktospecies(") + c.args + ");")) << c.args;
        EXPECT_EQ(c.mask, soldier->shareSpeciesMask) << c.args;
    }
}

TEST_F(ActorCombatMethodsTest, SuppressionAndMoveSuppressionComeFromTheRecords)
{
    EXPECT_EQ("0\n0\n", Run("log(s issuppressed()); log(s ismovesuppressed());"));
    soldier->suppressionstarttime = 100;
    // This record ends in 0 and holds the actor down without stopping its movement; the one below
    // ends in 1 and does both.
    soldier->suppressors[2] = {19000, &g_sentients[1], {1, 0}, 10, 0};
    EXPECT_EQ("1\n0\n", Run("log(s issuppressed()); log(s ismovesuppressed());"));
    soldier->suppressors[3] = {19000, &g_sentients[1], {1, 0}, 10, 1};
    EXPECT_EQ("1\n", Run("log(s ismovesuppressed());"));
    soldier->suppressors[3].time = 0;   // a free record counts for nothing
    // Record 2 is still live here, so it is the zero start time alone that makes issuppressed
    // answer 0.
    soldier->suppressionstarttime = 0;
    EXPECT_EQ("0\n0\n", Run("log(s issuppressed()); log(s ismovesuppressed());"));
}

TEST_F(ActorCombatMethodsTest, AFlashbangBlindsUnlessImmuneAndFreesWhomTheActorSuppressed)
{
    // The enemy is held down by the soldier's fire.
    enemy->suppressionstarttime = 19000;
    // The record names the soldier as the one who suppresses, and that is why flashing the soldier
    // frees it, which shows as a time of 0.
    enemy->suppressors[0] = {19000, &Self(), {1, 0}, 10, 0};
    soldier->badPlaceFlee = 2;
    EXPECT_EQ("0.5\n", Run("s setflashbanged(1, 0.5); log(s getflashbangedstrength());"));
    EXPECT_EQ(1, soldier->flashbanged);
    EXPECT_EQ(0, soldier->badPlaceFlee);
    EXPECT_EQ(0, enemy->suppressors[0].time);
    // A weaker flash does not lower the strength: 0.2 after 0.5 stays at 0.5. A call without a
    // strength gives 1.
    EXPECT_EQ("0.5\n1\n", Run("s setflashbanged(1, 0.2); log(s getflashbangedstrength()); s setflashbanged(2);"
                              "log(s getflashbangedstrength());"));
    // With a first argument of 0 the flash ends, and the 0.7 is ignored.
    EXPECT_EQ("0\n", Run("s setflashbanged(0, 0.7); log(s getflashbangedstrength());"));
    EXPECT_EQ(0, soldier->flashbanged);

    // Immunity is no error to the script: the call passes without a log line and the strength
    // stays at the 0 left by the run before.
    EXPECT_EQ("", Run("s setflashbangimmunity(1); s setflashbanged(1);"));
    EXPECT_EQ(1, soldier->flashbangimmunity);
    EXPECT_EQ(0, soldier->flashbanged);
    EXPECT_EQ(0.0f, soldier->flashAmount);
}
}   // namespace
