// What the tests of destructibles on entities share: an empty server pool,
// no disabled labels, and a definition served by name from config slot 0.
#pragma once

#include <string.h>

#include "game/destructible/g_destructible.h"
#include "game/g_local.h"
#include "server/server.h"

namespace destructibletest
{
enum
{
    CS_DESTRUCTIBLE_DEF_SLOT = 2915,
    DEF_FILE_DATA_KIND = 9,
};

inline void ClearPool(DestructiblePool &pool)
{
    for (Destructible &r : pool.records)
    {
        memset(&r, 0, sizeof(r));
        r.entityNum = ENTITYNUM_NONE;
    }
    pool.inUseCount = 0;
}

inline void ClearServerDestructibles()
{
    ClearPool(g_serverDestructibles);
    G_EnableAllDestructiblePieces();
}

// The definition under its name, named by the first destructible slot.
inline void ServeDefinition(DestructibleDef *def)
{
    Hunk_SetDataForFile(def->name, DEF_FILE_DATA_KIND, def, Hunk_AllocLow);
    SV_SetConfigstring(CS_DESTRUCTIBLE_DEF_SLOT, def->name);
}

// The entity as a destructible of the first slot, set up by its display object.
inline void MakeDestructible(GameEntity &ent)
{
    ent.inUse = 1;
    ent.s.lerp.eFlags |= EF_DESTRUCTIBLE;
    ent.s.un1 = 0;
    G_DObjUpdate(&ent);
}

inline void FreeDestructibleOf(GameEntity &ent)
{
    if (ent.destructible)
        G_FreeDestructible(ent.destructible);
    ent.destructible = nullptr;
    G_EnableAllDestructiblePieces();
}
}   // namespace destructibletest
