// The dog's exposed state under the real interpreter, on no world (so that
// no attack spot has ground and the dog strikes only from within reach):
// it stands with its "stop" script without an enemy or a path, strikes
// through "dog_combat" (the fixture's combat script) from within reach,
// keeps a running combat script while it is not safe to change it, starts
// an ended one again, and plays its flashed script unless its enemy holds it
// in a synced melee.
#include "tests/ai/ai_state_fixture.h"   // first: it brings the system headers

#include "ai/ai_dog_local.h"
#include "ai/ai_state_seams.h"
#include "tests/game/g_world_entities_support.h"

namespace
{
class DogStateTest : public aistatetest::ActorStateTest
{
protected:
    void SetUp() override
    {
        ActorStateTest::SetUp();
        gworldtest::InstallEntityPools();   // the dog's box traces pass its enemy
        actor->type = ACTOR_SPECIES_DOG;
        actor->meleeattackdist = 40.0f;
        actor->pathenemyfightdist = 100.0f;
        actor->scriptGoal.radius = 1000.0f;
        actor->codeGoal.radius = 1000.0f;
        ASSERT_TRUE(Actor_CallStateStart(actor, AIS_EXPOSED));
    }
    void TearDown() override
    {
        CM_SetTraceThreadSlot(-1);
        ActorStateTest::TearDown();
    }
    AnimScript *Entry(int slot) { return &scripts.named[slot]; }
    static int Count(const std::string &log, const char *what)
    {
        int n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    }
    // An enemy straight along x from the dog.
    GameEntity *EnemyAt(float distance)
    {
        const Vec3 &o = actor->ent->currentOrigin;
        return GiveEnemy(Vec3{o.x + distance, o.y, o.z});
    }
    void Frame()
    {
        level.time += 50;
        Think();
    }
};

TEST_F(DogStateTest, WithoutAnEnemyOrAPathTheDogStandsWithItsStopScript)
{
    EXPECT_EQ(1, actor->prone.dogTilt);
    EXPECT_EQ(1, actor->prone.active);
    EXPECT_EQ(500, actor->prone.transitionDuration) << "the tilt blends in";
    EXPECT_EQ(level.time, actor->prone.transitionStart);
    EXPECT_EQ(100, SubState());

    actor->closeToEnemy = 1;
    actor->noPathReport = 1;
    EXPECT_EQ(ACTOR_THINK_DONE, Think());
    EXPECT_STREQ("exposed", actor->subStateName);
    EXPECT_EQ(0, actor->closeToEnemy);
    EXPECT_EQ(0, actor->noPathReport);
    EXPECT_EQ(Entry(ANIMSCRIPT_STOP), actor->animScriptEntry);
    EXPECT_EQ(AI_MOVE_STOP, actor->movemode);
    EXPECT_EQ(AIS_EXPOSED, Actor_GetCurrentState(actor)) << "the dog never leaves its state by itself";

    // Covered by another state: the tilt is given up.
    actor->prone.groundPitch1 = 5.0f;
    Actor_Dog_Finish(actor, AIS_PAIN);
    EXPECT_EQ(0, actor->prone.dogTilt);
    EXPECT_EQ(0, actor->prone.active);
    EXPECT_EQ(0.0f, actor->prone.groundPitch1);
}

// Within reach (40 + 15) the dog strikes through its combat script; beyond
// it, it does not.
TEST_F(DogStateTest, WithinReachTheDogStrikesThroughItsCombatScript)
{
    EnemyAt(70.0f);
    Frame();
    EXPECT_NE(Entry(ANIMSCRIPT_COMBAT), actor->animScriptEntry) << "70 is beyond the reach of 55";
    EXPECT_EQ(1, actor->closeToEnemy) << "the enemy is inside the goal";

    EnemyAt(50.0f);
    Frame();
    EXPECT_EQ(Entry(ANIMSCRIPT_COMBAT), actor->animScriptEntry);
    EXPECT_EQ(AI_MOVE_STOP, actor->movemode);
    EXPECT_EQ(AI_ANIM_CODE, actor->animMode);
    EXPECT_EQ(1, Count(scrvm::g_log, "combat"));
}

// While its combat script runs and "safetochangescript" is 0 the dog keeps
// it, even with its enemy gone out of reach; once the script says it is safe
// the dog plans again and stops striking.
TEST_F(DogStateTest, ARunningCombatScriptIsKeptUntilItIsSafeToChange)
{
    EnemyAt(50.0f);
    Frame();
    ASSERT_EQ(Entry(ANIMSCRIPT_COMBAT), actor->animScriptEntry);
    actor->safetochangescript = 0;
    EnemyAt(400.0f);
    actor->closeToEnemy = 0;
    Frame();
    EXPECT_EQ(Entry(ANIMSCRIPT_COMBAT), actor->animScriptEntry);
    EXPECT_EQ(0, actor->closeToEnemy) << "no attack check while busy";
    EXPECT_EQ(1, Count(scrvm::g_log, "combat")) << "not started again";

    actor->safetochangescript = 1;
    Frame();
    EXPECT_EQ(Entry(ANIMSCRIPT_STOP), actor->animScriptEntry) << "no path to the enemy: it stands";
    EXPECT_EQ(1, actor->closeToEnemy);
}

// A combat script that ended by itself starts again on the next strike.
TEST_F(DogStateTest, AnEndedCombatScriptStartsAgain)
{
    aistatetest::Holding() = false;
    EnemyAt(50.0f);
    Frame();
    Scr_RunWaitingThreads(scrvm::g_inst);
    Frame();
    EXPECT_EQ(Entry(ANIMSCRIPT_COMBAT), actor->animScriptEntry);
    EXPECT_EQ(2, Count(scrvm::g_log, "combat")) << scrvm::g_log;
}

// The chase over a row of nodes: an enemy outside the goal is chased by the
// path to the node nearest the goal (the path that holds its requests after
// running into someone); one inside the goal but out of reach by the path to
// the code goal, now at the enemy. Either way the dog moves facing its motion.
TEST_F(DogStateTest, TheDogChasesByTheEnemyPathOrTheGoalPath)
{
    path_test::Begin();
    for (float x : {100.0f, 300.0f, 500.0f, 700.0f, 900.0f})
        path_test::AddNode(NODE_PATHNODE, Vec3{x, 200, 8});
    for (int i = 0; i + 1 < 5; ++i)
        path_test::LinkBoth(i, i + 1);
    path_test::Finish();
    struct Case
    {
        const char *what;
        float goalX, goalRadius, enemyX;
        int nododgemove;
        float pathGoalX;
    } cases[] = {
        {"enemy outside the goal", 700, 64, 1500, 0, 700},
        {"enemy inside the goal", 100, 2000, 900, 1, 900},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Actor_ClearPath(actor);
        actor->closeToEnemy = 0;
        actor->scriptGoal.pos = Vec3{c.goalX, 200, 8};
        actor->scriptGoal.radius = c.goalRadius;
        actor->codeGoal = actor->scriptGoal;
        actor->sentient->nearestNodeValid = 0;
        GiveEnemy(Vec3{c.enemyX, 200, 8});
        Frame();
        ASSERT_GT(actor->path.pointCount, 1);
        EXPECT_FLOAT_EQ(c.pathGoalX, actor->path.pathgoalpos.x);
        EXPECT_EQ(c.nododgemove, actor->nododgemove);
        EXPECT_EQ(AI_ORIENT_MOTION, actor->codeOrient.mode);
    }
}

// A flashbanged dog plays its flashed script (standing, gravity, fixed
// facing) unless its enemy holds this very dog in a synced melee.
TEST_F(DogStateTest, AFlashbangedDogPlaysItsFlashedScriptUnlessInASyncedMeleeWithIt)
{
    EnemyAt(50.0f);
    actor->flashbanged = 1;
    Frame();
    EXPECT_EQ(Entry(ANIMSCRIPT_FLASHED), actor->animScriptEntry);
    EXPECT_EQ(AI_ANIM_GRAVITY, actor->animMode);
    EXPECT_EQ(AI_ORIENT_FIXED, actor->codeOrient.mode);

    EntHandle_SetEnt(&g_sentients[1].syncedmeleetarget, actor->ent);
    Frame();
    EXPECT_EQ(Entry(ANIMSCRIPT_COMBAT), actor->animScriptEntry) << "locked with its enemy: it fights on";
    EntHandle_SetEnt(&g_sentients[1].syncedmeleetarget, nullptr);
}
}   // namespace
