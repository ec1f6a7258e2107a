// Player spawn points, grounded a moment after the level starts. Which
// point a player starts at is the level scripts' choice.
#include "game/g_local.h"

#include <string.h>

#include "core/core.h"
#include "server/server.h"

namespace
{
// Two spawn routines arm a think 100 time units after level.time, and G_DropSpawnPointToFloor does
// the grounding by sweeping a player-sized capsule up and then down. The occupancy test puts the
// same player box at the entity's current origin and looks for living bodies, so its answer
// follows the point once it has moved.
enum
{
    ENTITY_HANDLER_SPAWN_POINT = 17,
    SPAWN_POINT_DROP_DELAY = 100,
    SPAWN_POINT_MASK = 0x281c011,
    FL_SUPPORTS_SPAWN_POINT = 0x100000,   // a spawn point stands on this entity
    CONTENTS_LIVING_BODIES = 0x200c000,
    PM_DEAD_TYPES = 8,   // pm_type from here on: not alive
};
const Vec3 kPlayerMins = {-15, -15, 0};
const Vec3 kPlayerMaxs = {15, 15, 70};
constexpr float kSpawnRise = 128.0f;
constexpr float kSpawnDrop = 256.0f;

// A dynent is no game entity, so its hitId must not be used as an index into g_entities; the world
// stands in for it.
int GroundEntityOf(const TraceResult &tr)
{
    switch (tr.hitType)
    {
    case CM_TRACE_HIT_ENTITY:
        return tr.hitId;
    case CM_TRACE_HIT_DYNENT_MODEL:
    case CM_TRACE_HIT_DYNENT_BRUSH:
        return ENTITYNUM_WORLD;
    default:
        return ENTITYNUM_NONE;
    }
}
}   // namespace

void SP_info_player_start(GameEntity *ent)
{
    Scr_SetStringFromText("info_player_deathmatch", &ent->classname);
    ent->nextthink = level.time + SPAWN_POINT_DROP_DELAY;
    ent->handler = ENTITY_HANDLER_SPAWN_POINT;
}

void SP_info_player_respawn(GameEntity *ent)
{
    ent->nextthink = level.time + SPAWN_POINT_DROP_DELAY;
    ent->handler = ENTITY_HANDLER_SPAWN_POINT;
}

void G_DropSpawnPointToFloor(GameEntity *ent)
{
    const Vec3 start = ent->currentOrigin;
    TraceResult tr;
    // Rising first lets a point placed slightly inside the floor start its drop from above; a low
    // ceiling shortens the rise through tr.fraction.
    G_TraceCapsule(&tr, start, kPlayerMins, kPlayerMaxs, Vec3{start.x, start.y, start.z + kSpawnRise}, ent->s.number,
                   SPAWN_POINT_MASK);
    const Vec3 top = {start.x, start.y, start.z + kSpawnRise * tr.fraction};
    G_TraceCapsule(&tr, top, kPlayerMins, kPlayerMaxs, Vec3{top.x, top.y, top.z - kSpawnDrop}, ent->s.number,
                   SPAWN_POINT_MASK);
    // Read the hit now, because the fit test below reuses tr.
    ent->s.groundEntityNum = GroundEntityOf(tr);
    if (ent->s.groundEntityNum != ENTITYNUM_NONE)
        g_entities[ent->s.groundEntityNum].flags |= FL_SUPPORTS_SPAWN_POINT;
    // From z 100 with a free rise, top is 228; a drop fraction of 0.5 gives 100 again. If nothing
    // is hit, the point ends 256 below top.
    const Vec3 floor = {top.x, top.y, top.z - kSpawnDrop * tr.fraction};

    // A sweep of no length only asks whether the box fits here. A bad spot is reported at its
    // starting place, and the point is moved all the same.
    G_TraceCapsule(&tr, floor, kPlayerMins, kPlayerMaxs, floor, ent->s.number, SPAWN_POINT_MASK);
    if (tr.startsolid)
        Com_Printf(CON_CHANNEL_SERVER, "WARNING: Spawn point entity %i is in solid at (%i, %i, %i)\n", ent->s.number,
                   (int)start.x, (int)start.y, (int)start.z);
    G_SetOrigin(ent, &floor.x);
}

int G_SpawnPointOccupied(GameEntity *ent)
{
    return G_SpotWouldTelefrag(ent) ? 1 : 0;
}

bool G_SpotWouldTelefrag(const GameEntity *ent)
{
    const Vec3 mins = Vec3Add(ent->currentOrigin, kPlayerMins);
    const Vec3 maxs = Vec3Add(ent->currentOrigin, kPlayerMaxs);
    int list[MAX_GENTITIES];
    AreaParms parms = {&mins.x, &maxs.x, list, 0, MAX_GENTITIES, CONTENTS_LIVING_BODIES};
    CM_AreaEntities(1, &parms);
    for (int i = 0; i < parms.count; ++i)
    {
        const GameEntity *other = &g_entities[list[i]];
        // Dead players and actors without health do not block the spot.
        if (other->client && other->client->ps.pm_type < PM_DEAD_TYPES)
            return true;
        if (other->actor && other->health > 0)
            return true;
    }
    return false;
}
