// A soldier (axis, entity 20, slot 0) and an allied enemy (entity 21) on the
// floor of a generated room with a grid of path nodes south of its middle,
// animation scripts that log their names, and the grenades the tests lay
// down: the fixture of the grenade reactions.
#pragma once

#include "tests/ai/ai_state_fixture.h"   // first: it brings the system headers

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_actor_seams.h"
#include "ai/ai_grenade_react.h"
#include "game/scr/g_scr_tables.h"
#include "game/weapon/g_missile.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/game/scr/g_scr_actor_method_fixture.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/test_errors.h"
#include "tests/support/weapon_table.h"

namespace grenadetest
{
enum
{
    SOLDIER = 20,
    ENEMY = 21,
    FRAG = 6,
    FLASH = 7,
    LAUNCHER = 8,
    NODE_ROWS = 3,
    NODE_COLUMNS = 8,
};

// What the return throw does once its script runs.
enum ReturnMode
{
    RETURN_THROW = 0,   // "throwgrenade" at once
    RETURN_KEEP = 1,    // "pickupgrenade" and end with it in the hand
};
inline int &Mode()
{
    static int mode;
    return mode;
}
inline void Bi_ReturnMode() { Scr_AddInt(SCRIPTINSTANCE_SERVER, Mode()); }
inline ScrBuiltinFunc Functions(const char **name, int *developer)
{
    if (!strcmp(*name, "returnmode"))
        return Bi_ReturnMode;
    return aistatetest::Functions(name, developer);
}

// The state tests' scripts (each logs its name and holds while asked), and
// those of the grenade state.
inline std::string Level()
{
    return std::string(aistatetest::kLevel) + R"(
watch_danger()
{
    getent(20) waittill("grenade danger", g);
    log("grenade danger", g getentitynumber());
}
cower_script() { self anim_script("grenade_cower"); }
move_script() { self anim_script("move"); }
cover_script() { self anim_script("cover_stand"); }
return_script()
{
    self endon("killanimscript");
    log("grenade_return_throw");
    if (holding())
        self waittill("forever");
    if (returnmode() == 1)
        self pickupgrenade();
    else
        self throwgrenade();
}
)";
}

class GrenadeReactTest : public actormethodtest::ActorMethodTest
{
protected:
    void SetUp() override
    {
        StartRoom(5000);
        level.num_entities = 64;
        if (!gdvar.radius_damage_debug)
            G_RegisterDvars();
        // South of the room's middle the floor is open: nodes 128 apart
        // from (-448, -448) to (448, -192), each linked to its neighbours.
        for (int row = 0; row < NODE_ROWS; ++row)
            for (int col = 0; col < NODE_COLUMNS; ++col)
                path_test::AddNode(NODE_PATHNODE, {-448.0f + 128.0f * col, -448.0f + 128.0f * row, 0});
        for (int row = 0; row < NODE_ROWS; ++row)
            for (int col = 0; col < NODE_COLUMNS; ++col)
            {
                const int n = row * NODE_COLUMNS + col;
                if (col + 1 < NODE_COLUMNS)
                    path_test::LinkBoth(n, n + 1);
                if (row + 1 < NODE_ROWS)
                    path_test::LinkBoth(n, n + NODE_COLUMNS);
            }
        AddNodes();
        path_test::Finish();

        weapontest::ResetTestWeaponTable();
        for (int w : {FRAG, FLASH})
        {
            WeaponDef &def = weapontest::testWeaponDefs[w];
            def.internalName = w == FRAG ? "frag" : "flash";
            def.weaponType = WEAPTYPE_GRENADE;
            def.weaponClass = WEAPCLASS_GRENADE;
            def.explosionRadius = 256;
            def.fuseTime = 3500;
        }
        weapontest::testWeaponDefs[FLASH].projExplosionType = 2;
        WeaponDef &launcher = weapontest::testWeaponDefs[LAUNCHER];
        launcher.internalName = "rifle_grenade";
        launcher.weaponType = WEAPTYPE_PROJECTILE;
        launcher.explosionRadius = 256;

        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients));
        actor = Soldier(0, SOLDIER, Vec3{0, -320, 0});
        GameEntity &enemy = g_entities[ENEMY];
        enemy.inUse = 1;
        enemy.health = 100;
        enemy.currentOrigin = {-400, -320, 0};
        enemy.mins = {-15, -15, 0};
        enemy.maxs = {15, 15, 72};
        enemy.sentient = &g_sentients[1];
        g_sentients[1].inUse = 1;
        g_sentients[1].ent = &enemy;
        g_sentients[1].team = SENTIENT_TEAM_ALLIES;
        Actor_ClearGrenadeHints();
        G_SetRandomSeed(99);
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        LoadScripts();
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        for (Actor &a : g_actors)
            if (a.inUse)
            {
                Actor_KillAnimScript(&a);
                EntHandle_SetEnt(&a.grenade, nullptr);
            }
        g_animScriptsBySpecies[0] = savedList;
        EndScripts();
        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients));
        EndRoom();
    }
    // Nodes a suite adds after the grid (numbered from 24).
    virtual void AddNodes() {}

    // An axis soldier on the floor in the exposed state, aware of every
    // grenade, its goal where it stands.
    Actor *Soldier(int slot, int entnum, const Vec3 &at)
    {
        GameEntity &ent = g_entities[entnum];
        ent.inUse = 1;
        ent.health = 100;
        ent.currentOrigin = at;
        ent.mins = {-15, -15, 0};
        ent.maxs = {15, 15, 72};
        ent.contents = ACTOR_CONTENTS;
        ent.sentient = &g_sentients[slot == 0 ? 0 : 2 + slot];
        ent.sentient->inUse = 1;
        ent.sentient->team = SENTIENT_TEAM_AXIS;
        ent.sentient->lastPosition = at;
        Actor *a = actortest::MakeActor(slot, &ent, ent.sentient);
        a->physics.clipMask = ACTOR_CLIP_MASK;
        a->physics.hitEntity = ACTOR_NONE_ENTNUM;
        a->allowedStances = 7;
        a->grenadeawareness = 1;
        a->grenadethrowback = 1;
        a->grenadeweapon = FRAG;
        a->animMode = AI_ANIM_CODE;
        for (ActorGoal *goal : {&a->codeGoal, &a->scriptGoal})
        {
            goal->pos = at;
            goal->radius = 4;
            goal->height = 80;
        }
        SV_LinkEntity(&ent);
        return a;
    }
    void SetEnemy() { EntHandle_SetEnt(&g_sentients[0].enemy, &g_entities[ENEMY]); }

    void LoadScripts()
    {
        functionLookup = Functions;
        aistatetest::Holding() = false;
        Mode() = RETURN_THROW;
        ASSERT_TRUE(Load(Level(), {"f", "combat_script", "cower_script", "stop_script", "move_script", "cover_script",
                                  "return_script", "watch_danger"},
                         true));
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
            Scr_AllocClassArrays(SCRIPTINSTANCE_SERVER, c);
        G_RegisterScriptFields();
        Scr_SetStringFromText("actor_axis", &g_entities[SOLDIER].classname);
        savedList = g_animScriptsBySpecies[0];
        scripts = AnimScriptList{};
        scripts.named[ANIMSCRIPT_COMBAT].func = (int)scrvm::HandleOf("combat_script");
        scripts.named[ANIMSCRIPT_GRENADE_COWER].func = (int)scrvm::HandleOf("cower_script");
        scripts.named[ANIMSCRIPT_STOP].func = (int)scrvm::HandleOf("stop_script");
        scripts.named[ANIMSCRIPT_MOVE].func = (int)scrvm::HandleOf("move_script");
        scripts.named[ANIMSCRIPT_COVER_STAND].func = (int)scrvm::HandleOf("cover_script");
        scripts.named[ANIMSCRIPT_GRENADE_RETURN_THROW].func = (int)scrvm::HandleOf("return_script");
        g_animScriptsBySpecies[0] = &scripts;
        scrvm::VmTest::Run("f");
        scrvm::g_log.clear();
    }
    void EndScripts()
    {
        if (!levelUp)
            return;
        ReleaseClassArrays();
        EndLevel();
    }

    // A grenade of the weapon thrown by the entity, lying at the point with
    // its landing known and its roll over; the fuse has 3 s left.
    GameEntity *Grenade(GameEntity *thrower, const Vec3 &at, int weapon = FRAG)
    {
        GameEntity *g = G_FireGrenade(thrower, at, Vec3{0, 0, 0}, weapon, 0, false, 3000);
        g->s.lerp.pos.trType = TR_STATIONARY;
        *G_GrenadeClaim(g).landing = at;
        *G_GrenadeClaim(g).stopTime = level.time;
        return g;
    }
    GameEntity *EnemyGrenade(const Vec3 &at, int weapon = FRAG) { return Grenade(&g_entities[ENEMY], at, weapon); }
    GameEntity *Claimant(GameEntity *g) { return *G_GrenadeClaim(g).claimant; }

    int &SubState() { return actor->subState[actor->stateLevel]; }

    // One server frame of the actor's thinks: each state think that runs
    // leaves its sub-state's name in the trace.
    std::string Frame()
    {
        std::string trace;
        for (int guard = 0; guard < 10; ++guard)
        {
            if (actor->transitionCount)
                Actor_ApplyTransitions(actor);
            const int result = Actor_CallStateThink(actor);
            trace += trace.empty() ? "" : " ";
            trace += actor->subStateName ? actor->subStateName : "?";
            if (result != ACTOR_THINK_AGAIN)
                return trace;
        }
        ADD_FAILURE() << "the think loop did not settle: " << trace;
        return trace;
    }
    // The actor stands where its path ends, the path spent.
    void Arrive()
    {
        const Vec3 end = actor->path.pathgoalpos;
        Actor_ClearPath(actor);
        actor->path.pathgoalpos = end;
        actor->ent->currentOrigin = end;
        SV_LinkEntity(actor->ent);
    }

    // The soldier back where it started, exposed, with no grenade, path,
    // node or throw; the grenade gone.
    void StartOver(GameEntity *g)
    {
        Actor_KillAnimScript(actor);
        Actor_SetState(actor, AIS_EXPOSED);
        Actor_ApplyTransitions(actor);
        EntHandle_SetEnt(&actor->grenade, nullptr);
        Actor_ClearPath(actor);
        Sentient_ClaimNode(nullptr, actor->sentient);
        G_FreeEntity(g);
        actor->ent->currentOrigin = {0, -320, 0};
        actor->throwValid = 0;
    }

    AnimScriptList scripts{};
    AnimScriptList *savedList = nullptr;
    Actor *actor = nullptr;
};
}   // namespace grenadetest
