// An actor (entity 9, sentient slot 0, axis) under the real interpreter whose
// animation scripts end at once, or run until killed while holding() says
// so: the fixture of the tests that run the combat states' thinks.
#pragma once

#include "tests/game/scr/g_scr_builtin_test_support.h"   // first: it brings the system headers

#include <string.h>

#include <string>

#include "ai/ai.h"
#include "ai/ai_states.h"
#include "game/client/g_client_think_standins.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/actor_test_support.h"

namespace aistatetest
{
// Runs an actor's state thinks against scripts that log their names and, while a shared flag is
// set, stay alive until killed. SetUp loads the scripts, points both species lists at them and
// then builds the actor. A test drives states through Think and reads what the script threads
// logged through Scripts. The flag is read when a script reaches its holding() call, so a test
// must change it before that.
inline bool &Holding()
{
    static bool hold;
    return hold;
}

inline void Bi_Holding() { Scr_AddInt(scrvm::g_inst, Holding() ? 1 : 0); }

inline ScrBuiltinFunc Functions(const char **name, int *developer)
{
    if (!strcmp(*name, "holding"))
        return Bi_Holding;
    // Names other than "holding" fall through to the base fixture's lookup, so the scripts can use
    // its builtins too.
    return gscrtest::Lookup(name, developer);
}

// One script body for every slot: it logs its name and holds while asked.
const char kLevel[] = R"(
f()
{
}
anim_script(name)
{
    self endon("killanimscript");
    log(name);
    if (holding())
        self waittill("forever");
}
death_script() { self anim_script("death"); }
arrival_script() { self anim_script("cover_arrival"); }
combat_script() { self anim_script("combat"); }
stop_script() { self anim_script("stop"); }
flashed_script() { self anim_script("flashed"); }
pain_script() { self anim_script("pain"); }
)";

class ActorStateTest : public gscrtest::GScrTest
{
protected:
    enum
    {
        ENT = 9,
        ENEMY_ENT = 12,
    };
    void SetUp() override
    {
        GScrTest::SetUp();
        // Set before Load, because the script text calls holding(), which the base lookup is not
        // asked for.
        functionLookup = Functions;
        // The flag is a static that outlives a test, so it is set again here; otherwise a test
        // that cleared it would change the next one.
        Holding() = true;
        ASSERT_TRUE(Load(kLevel, {"f", "death_script", "arrival_script", "combat_script", "stop_script",
                                  "flashed_script", "pain_script"},
                         true));
        Scr_CreateConstStrings();
        ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
        // The global pointers are about to point at a member of this fixture. They are kept here
        // so that TearDown can put them back before the member is gone.
        savedLists[0] = g_animScriptsBySpecies[0];
        savedLists[1] = g_animScriptsBySpecies[1];
        // Starts from zeroed entries, so slots not named below have no function handle from this
        // fixture.
        scripts = AnimScriptList{};
        scripts.named[ANIMSCRIPT_DEATH].func = (int)scrvm::HandleOf("death_script");
        scripts.named[ANIMSCRIPT_COVER_ARRIVAL].func = (int)scrvm::HandleOf("arrival_script");
        scripts.named[ANIMSCRIPT_COMBAT].func = (int)scrvm::HandleOf("combat_script");
        scripts.named[ANIMSCRIPT_STOP].func = (int)scrvm::HandleOf("stop_script");
        scripts.named[ANIMSCRIPT_FLASHED].func = (int)scrvm::HandleOf("flashed_script");
        scripts.named[ANIMSCRIPT_PAIN].func = (int)scrvm::HandleOf("pain_script");
        g_animScriptsBySpecies[0] = &scripts;
        g_animScriptsBySpecies[1] = &scripts;
        G_ResetClientThinkStandins();
        EntHandle_Init();
        path_test::Begin();
        path_test::Finish();
        level.time = 1000;
        BuildActor();
        Run("f");
        // Drops whatever start-up logged, so a test's log begins empty.
        scrvm::g_log.clear();
    }
    void TearDown() override
    {
        // The script is killed first, while the actor, its entity and the script lists are still
        // in place.
        Actor_KillAnimScript(actor);
        // Both handles are let go through EntHandle_SetEnt before the actors and sentients are
        // cleared; the memset below would wipe the enemy handle without that call.
        EntHandle_SetEnt(&g_sentients[0].enemy, nullptr);
        EntHandle_SetEnt(&actor->grenade, nullptr);
        g_animScriptsBySpecies[0] = savedLists[0];
        g_animScriptsBySpecies[1] = savedLists[1];
        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients));
        path_test::Begin();
        G_ResetClientThinkStandins();
        GScrTest::TearDown();
    }
    void BuildActor()
    {
        memset(g_sentients, 0, sizeof(g_sentients));
        GameEntity &ent = g_entities[ENT];
        ent.inUse = 1;
        ent.currentOrigin = Vec3{100, 200, 8};
        ent.contents = ACTOR_CONTENTS;
        Sentient &sentient = g_sentients[0];
        sentient.inUse = 1;
        sentient.team = SENTIENT_TEAM_AXIS;
        sentient.lastPosition = ent.currentOrigin;
        ent.sentient = &sentient;
        actor = actortest::MakeActor(0, &ent, &sentient);
        actor->physics.physicsActive = 1;
        actor->physics.groundEntNum = ACTOR_WORLD_ENTNUM;
        ent.s.groundEntityNum = ACTOR_WORLD_ENTNUM;
        actor->animMode = AI_ANIM_CODE;
        actor->pushable = 1;
        actor->codeGoal.pos = ent.currentOrigin;
        actor->codeGoal.radius = 4;
        actor->codeGoal.height = 80;
        // Copied only after position, radius and height are filled in, so both goals are the spot
        // where the actor stands, with radius 4 and height 80.
        actor->scriptGoal = actor->codeGoal;
        actor->walkdist = 256;
        actor->lastMayMoveTime = INT32_MIN;
        actor->exposedStartTime = INT32_MIN;
    }
    // An allied sentient the actor has as its enemy, known but not in sight.
    GameEntity *GiveEnemy(const Vec3 &at)
    {
        GameEntity &e = g_entities[ENEMY_ENT];
        e.inUse = 1;
        e.health = 100;
        e.currentOrigin = at;
        Sentient &s = g_sentients[1];
        s.inUse = 1;
        s.ent = &e;
        s.team = SENTIENT_TEAM_ALLIES;
        e.sentient = &s;
        EntHandle_SetEnt(&g_sentients[0].enemy, &e);
        // Index 1 matches the enemy's slot in g_sentients, so this is the actor's knowledge of
        // that very sentient.
        ActorSentientInfo &info = actor->sentientInfo[1];
        info.lastKnownTime = level.time;
        info.lastKnownPos = at;
        info.lastCheckTime = level.time;
        info.visible = 0;
        return &e;
    }
    // Runs think iterations as the actor's think does, until one is done.
    int Think()
    {
        int result;
        int guard = 0;
        do
        {
            // Applied before each think, so a state change that one pass asks for is in force in
            // the next pass of the same call.
            if (actor->transitionCount)
                Actor_ApplyTransitions(actor);
            result = Actor_CallStateThink(actor);
        } while (result == ACTOR_THINK_AGAIN && ++guard < 10);
        EXPECT_LT(guard, 10) << "the think loop did not settle";
        return result;
    }
    static std::string Scripts()
    {
        // Cleared before the threads run, so the result holds only what they log during this call;
        // names logged earlier are dropped.
        scrvm::g_log.clear();
        Scr_RunWaitingThreads(scrvm::g_inst);
        return scrvm::g_log;
    }
    // Sub-states are kept per level of the state stack, so this reads the one of the state now on
    // top.
    int SubState() const { return actor->subState[actor->stateLevel]; }

    AnimScriptList scripts{};
    AnimScriptList *savedLists[2] = {};
    Actor *actor = nullptr;
};
}   // namespace aistatetest
