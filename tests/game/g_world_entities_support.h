// The game's entity array handed to the server's world for tests that trace
// against entities: every slot numbered, the pools installed, the world's
// entity links cleared, traces on this thread's slot.
#pragma once

#include "game/g_local.h"

namespace gworldtest
{
inline void InstallEntityPools()
{
    for (int i = 0; i < MAX_GENTITIES; ++i)
        g_entities[i].s.number = i;
    SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
    SV_ClearWorld();
    CM_SetTraceThreadSlot(0);
}
} // namespace gworldtest
