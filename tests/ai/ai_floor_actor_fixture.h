// An actor on a floor built by the map writer (2048 units across, its top at
// z 0) with an empty path graph: the fixture of the tests that move an actor
// through the AI physics. Each test sets the actor's own modes and origin.
#pragma once

#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tools/mapwriter/mapwriter.h"

namespace aitest
{
class FloorActorTest : public cmtest::WorldTest
{
protected:
    enum
    {
        ENT = 10,
    };
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        gworldtest::InstallEntityPools();
        EntHandle_Init();
        level.time = 1000;
        path_test::Begin();
        path_test::Finish();

        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 5 << 20, 0x1}};
        const float mins[3] = {-1024, -1024, -16};
        const float maxs[3] = {1024, 1024, 0};
        layout.brushes.push_back(mapwriter::BoxBrush(mins, maxs, 0));
        AddBrushes(&layout);
        Load(mapwriter::BuildWorld(layout));

        actor = &g_actors[0];
        GameEntity *ent = &g_entities[ENT];
        ent->inUse = 1;
        ent->actor = actor;
        ent->sentient = &sentient;
        ent->mins = Vec3{-15, -15, 0};
        ent->maxs = Vec3{15, 15, 72};
        ent->contents = ACTOR_CONTENTS;
        sentient = Sentient{};
        sentient.ent = ent;
        actor->ent = ent;
        actor->sentient = &sentient;
        actor->inUse = 1;
        actor->animMode = AI_ANIM_CODE;
        memset(&actor->pushEnt, 0, sizeof(actor->pushEnt));
    }
    void TearDown() override
    {
        actor->inUse = 0;
        actor->ent = nullptr;
        actor->sentient = nullptr;
        memset(g_entities, 0, sizeof(g_entities));
        path_test::Begin();
        level.time = 0;
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }

    // What a test's world stands on the floor (material 0 is the floor's).
    virtual void AddBrushes(mapwriter::WorldLayout *) {}

    // The actor takes sentient slot 0 of the level's table, on the team, in
    // the state at the bottom of its stack; returns the sentient.
    Sentient &JoinSentients(int team, int state)
    {
        memset(g_sentients, 0, sizeof(g_sentients));
        Sentient &self = g_sentients[0];
        self.inUse = 1;
        self.ent = actor->ent;
        self.team = team;
        actor->ent->sentient = &self;
        actor->sentient = &self;
        actor->stateLevel = 0;
        actor->stateStack[0] = state;
        return self;
    }

    Actor *actor = nullptr;
    Sentient sentient{};
};
} // namespace aitest
