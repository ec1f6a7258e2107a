// The "groundEntChanged" notify of an actor's move, watched by a level
// script: sent when the entity's ground entity number changes, not when a
// move keeps it. Moves without collision (noclip and standing still on the
// world) keep the test free of a collision world.
#include "tests/game/scr/g_scr_builtin_test_support.h"   // first: it brings the system headers

#include <string>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_phys_local.h"

namespace
{
const std::string kLevel = gscrtest::WatchNotifyLevel("groundEntChanged", "ground");

class ActorGroundNotifyTest : public gscrtest::GScrTest
{
protected:
    enum
    {
        ENT = 9,
    };
    void SetUp() override
    {
        GScrTest::SetUp();
        ASSERT_TRUE(LoadLevelWithEntities(kLevel.c_str()));
        level.time = 1000;
        actor = &g_actors[0];
        GameEntity &ent = g_entities[ENT];
        ent.inUse = 1;
        ent.actor = actor;
        ent.s.groundEntityNum = ACTOR_WORLD_ENTNUM;
        actor->ent = &ent;
        actor->inUse = 1;
        actor->desiredangle = 0;
        memset(&actor->pushEnt, 0, sizeof(actor->pushEnt));
        Actor_InitPhysics(actor, &ent);
        Run("f");
        scrvm::g_log.clear();
    }
    void TearDown() override
    {
        Scr_Notify(actor->ent, Scr_FindString("stopwatching", scrvm::g_inst), 0);
        g_entities[ENT].actor = nullptr;
        actor->ent = nullptr;
        actor->inUse = 0;
        GScrTest::TearDown();
    }
    std::string Scripts()
    {
        scrvm::g_log.clear();
        Scr_RunWaitingThreads(scrvm::g_inst);
        return scrvm::g_log;
    }
    void Frame(int mode, uint16_t groundEntNum)
    {
        actor->physics.physicsMode = mode;
        actor->physics.groundEntNum = groundEntNum;
        actor->physics.moveDelta = Vec3{mode == AIPHYS_NOCLIP ? 2.0f : 0.0f, 0, 0};
        Actor_DoMove(actor);
    }
    Actor *actor = nullptr;
};

TEST_F(ActorGroundNotifyTest, SentOnlyWhenTheGroundEntityChanges)
{
    Frame(AIPHYS_WALK, ACTOR_WORLD_ENTNUM);
    EXPECT_EQ("", Scripts()) << "still on the world";
    Frame(AIPHYS_NOCLIP, ACTOR_NONE_ENTNUM);
    EXPECT_EQ(ACTOR_NONE_ENTNUM, actor->ent->s.groundEntityNum);
    EXPECT_EQ(2.0f, actor->ent->currentOrigin.x) << "noclip takes the delta as it is";
    EXPECT_EQ("ground 1000\n", Scripts());
    level.time += 50;
    Frame(AIPHYS_NOCLIP, ACTOR_NONE_ENTNUM);
    EXPECT_EQ("", Scripts()) << "still on nothing";
    Frame(AIPHYS_WALK, ACTOR_WORLD_ENTNUM);
    EXPECT_EQ("ground 1050\n", Scripts());
}
}   // namespace
