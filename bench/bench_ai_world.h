// The level the actor benchmarks stand in: a world map of their own loaded,
// the game's dvars, handles, sentients and actor slots cleared, the model
// instances ready. The caller holds the restart point around it (a level
// error returns there), as it does around its own set-up.
#pragma once

#include <vector>

#include "ai/ai.h"
#include "bench/bench_game_level.h"
#include "core/com_dobj.h"
#include "game/g_sentient.h"
#include "tools/mapwriter/mapwriter.h"

namespace benchgame
{
// The compiled map of a concrete floor 8192 units across with its top at z 0.
inline std::vector<uint8_t> ConcreteFloorMap()
{
    mapwriter::WorldLayout layout;
    layout.materials = {{"concrete", 0, 1}};
    const float mins[3] = {-4096, -4096, -16};
    const float maxs[3] = {4096, 4096, 0};
    layout.brushes.push_back(mapwriter::BoxBrush(mins, maxs, 0));
    return mapwriter::WorldMapFile(mapwriter::BuildWorld(layout));
}


inline void StartActorWorld(const char *name, std::vector<uint8_t> &map)
{
    LoadWorldMap(name, map);
    G_RegisterDvars();
    EntHandle_Init();
    Sentient_InitPool();
    level.actors = g_actors;
    Actor_ClearAll();
    level.num_entities = MAX_GAME_CLIENTS;
    Com_InitDObjs();
}
} // namespace benchgame
