// The actor methods' test fixture: level scripts run with the game's method
// table and constant strings over a generated room, with the game's entity
// pools, handles and sentient lists started afresh.
#pragma once

#include "game/scr/g_scr_tables.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_trace_worlds.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"

namespace actormethodtest
{
struct RoomWorld : cmtest::WorldTest
{
    void Begin()
    {
        SetUp();
        Load(mapwriter::BuildWorld(cmtest::RoomLayout()));
    }
    void End() { TearDown(); }
    void TestBody() override {}
};

inline ScrBuiltinFunc Methods(const char **name, int *developer)
{
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

class ActorMethodTest : public gscrtest::GScrTest
{
protected:
    RoomWorld world;

    // The room, the script machine and the pools at the given level time,
    // with no path nodes yet: the caller adds its own and finishes the graph.
    void StartRoom(int time)
    {
        world.Begin();
        GScrTest::SetUp();
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        CM_SetTraceThreadSlot(0);
        EntHandle_Init();
        EntHandle_ClearSentientLists();
        methodLookup = Methods;
        // The methods compare their names as the game's constants.
        beforeCompile = [] { Scr_CreateConstStrings(); };
        level.time = time;
        level.initializing = 0;
        path_test::Begin();
    }

    void EndRoom()
    {
        path_test::Begin();
        CM_SetTraceThreadSlot(-1);
        GScrTest::TearDown();
        world.End();
    }
};
}   // namespace actormethodtest
