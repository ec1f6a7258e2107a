// trigger_radius spawned by a level script: its size from the arguments and
// the usage error when they are short.
#include <gtest/gtest.h>

#include <string.h>

#include "core/core.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"

using gscrtest::GScrTest;

namespace
{
// Each test runs a one-line script through RunBody, then uses this search of the entity slots
// above the clients to see what the spawn left behind; null means no trigger_radius is in use.
GameEntity *FindRadiusTrigger()
{
    for (int i = MAX_GAME_CLIENTS; i < MAX_GENTITIES; ++i)
    {
        const GameEntity &ent = g_entities[i];
        // A zero classname is skipped before its id is turned into a string for strcmp.
        if (ent.inUse && ent.classname && !strcmp("trigger_radius", Scr_StringFromId(ent.classname, scrvm::g_inst)))
            return &g_entities[i];
    }
    return nullptr;
}

TEST_F(GScrTest, AScriptSpawnsATriggerRadiusFromItsArguments)
{
    EXPECT_EQ("1\n", RunBody("t = spawn(\"trigger_radius\", (1, 2, 3), 2, 64, 100); log(isdefined(t));"));
    GameEntity *trigger = FindRadiusTrigger();
    ASSERT_NE(nullptr, trigger);
    // Radius 64 gives sides at -64 and 64, and height 100 gives the top.
    EXPECT_EQ(-64, trigger->mins.x);
    EXPECT_EQ(64, trigger->maxs.y);
    EXPECT_EQ(100, trigger->maxs.z);
    EXPECT_EQ(0x40280000, trigger->contents);
    EXPECT_EQ(2, trigger->spawnflags) << "no wait key: it fires again";
    EXPECT_EQ(1, trigger->linked);
}

TEST_F(GScrTest, AScriptSpawnOfATriggerRadiusWithoutItsHeightIsAUsageError)
{
    const std::string log = RunBody("spawn(\"trigger_radius\", (1, 2, 3), 0, 64);");
    // Comparing with 0 requires the log to begin with the usage error, not merely contain it.
    EXPECT_EQ(0u, log.find("ERR USAGE: spawn( \"trigger_radius\", <origin>, <spawnflags>, <radius>, <height> )"))
        << log;
    EXPECT_EQ(nullptr, FindRadiusTrigger()) << "the refused entity does not keep its slot";
}
}   // namespace
