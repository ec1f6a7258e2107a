// Scripted flight does not collide: it only tells the level script when the
// step's sweep meets the world, and the script decides.
#include "vehicles/veh_air_local.h"

#include <math.h>

#include "game/game.h"
#include "script/script.h"

namespace
{
constexpr int kScriptedCollisionMask = 0x2081;

bool HitTheWorld(const TraceResult &tr)
{
    if (tr.fraction >= 1.0f)
        return false;
    return tr.hitType == CM_TRACE_HIT_NONE || (tr.hitType == CM_TRACE_HIT_ENTITY && tr.hitId == ENTITYNUM_WORLD);
}
}   // namespace

void VEH_CheckScriptedCollision(GameEntity *ent)
{
    const Vehicle *veh = ent->vehicle;
    if (!veh_airHooks.scriptsActive() || Vec3Compare(veh->prevOrigin, veh->origin))
        return;
    // Flat bodies sweep a box at least as tall as they are wide.
    Vec3 maxs = ent->maxs;
    const float width = fmaxf(ent->maxs.x - ent->mins.x, ent->maxs.y - ent->mins.y);
    if (maxs.z - ent->mins.z < width)
        maxs.z = ent->mins.z + width;
    TraceResult tr;
    veh_airHooks.trace(&tr, veh->prevOrigin, ent->mins, maxs, veh->origin, ent->s.number, kScriptedCollisionMask);
    if (HitTheWorld(tr))
        vehair::Notify(veh, scr_const.script_vehicle_collision, &tr.normal);
}
