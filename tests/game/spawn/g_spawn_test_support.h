// A level for the map-spawning tests: the entity pool's loaded world and
// config strings, the level initializing, the spawn stand-ins' log emptied,
// and helpers that spawn an entity string and read what it left.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "ai/ai.h"
#include "game/g_local.h"
#include "game/spawn/g_spawn_standins.h"
#include "server/server.h"
#include "tests/game/g_pool_test_support.h"

namespace gspawntest
{
using testerrors::Raised;
using testerrors::RaiseOf;

inline std::string Configstring(int index)
{
    char text[SV_CONFIGSTRING_SIZE];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

// "{ "key" "value" ... }" of the pairs.
inline std::string Block(const std::vector<std::pair<std::string, std::string>> &pairs)
{
    std::string text = "{\n";
    for (const auto &kv : pairs)
        text += "\"" + kv.first + "\" \"" + kv.second + "\"\n";
    return text + "}\n";
}

inline const std::string kWorld = Block({{"classname", "worldspawn"}});

class MapSpawnTest : public gpooltest::PoolTest
{
protected:
    void SetUp() override
    {
        PoolTest::SetUp();
        level.initializing = 1;
        G_ClearSpawnStandinCalls();
        // Actors spawn through the game's dvars and the actor pool.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        G_RegisterDvars();
        Actor_ClearAll();
    }
    void TearDown() override
    {
        G_SetEntityTokenPosition(nullptr);
        G_FreeEntities();
        PoolTest::TearDown();
    }
    // Spawns the entity string as the level start does.
    Raised Spawn(const std::string &text)
    {
        entityString = text;
        G_SetEntityTokenPosition(entityString.c_str());
        testconsole::g_console.clear();
        return RaiseOf([] { G_SpawnEntitiesFromString(); });
    }
    // The entities in use after the players' slots, in slot order.
    static std::vector<GameEntity *> Spawned()
    {
        std::vector<GameEntity *> out;
        for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
            if (g_entities[i].inUse)
                out.push_back(&g_entities[i]);
        return out;
    }
    static std::vector<std::string> StandinCalls()
    {
        std::vector<std::string> out;
        for (int i = 0; i < G_GetSpawnStandinCallCount(); ++i)
            out.push_back(G_GetSpawnStandinCall(i)->routine);
        return out;
    }
    static std::string Text(ScrStringId id) { return id ? Scr_StringFromId(id, SCRIPTINSTANCE_SERVER) : "(none)"; }

    std::string entityString;
};
}   // namespace gspawntest
