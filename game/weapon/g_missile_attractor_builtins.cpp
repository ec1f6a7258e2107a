// The script built-ins that place and delete attractors and repulsors.
#include "game/weapon/g_missile_local.h"

#include <string.h>

#include "game/g_fields.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

int FindFreeAttractorSlot()
{
    for (int i = 0; i < MAX_MISSILE_ATTRACTORS; ++i)
    {
        if (!g_missileAttractors[i].inUse)
            return i;
    }
    GScr_Error("Ran out of attractor/repulsors.  Max allowed: %i", (int)MAX_MISSILE_ATTRACTORS);
}

// The three arguments: an entity or a point, the strength and the range.
// The slot is written only once every argument has been read and checked.
void Create(bool attractor, bool onEntity)
{
    const int index = FindFreeAttractorSlot();
    MissileAttractor slot = {};
    slot.attractor = attractor ? 1 : 0;
    GameEntity *ent = nullptr;
    if (onEntity)
    {
        ent = Scr_GetEntity(0);
        slot.entityNum = ent->s.number;
    }
    else
    {
        slot.entityNum = ENTITYNUM_NONE;
        Scr_GetVector(kInst, 0, &slot.point.x);
    }
    slot.strength = Scr_GetFloat(kInst, 1);
    slot.maxDist = Scr_GetFloat(kInst, 2);
    if (!(slot.maxDist > 0))
        GScr_ParamError(2, "maxDist must be greater than zero");
    if (ent)
        ent->flags |= MISSILE_FL_ATTRACTED;
    slot.inUse = 1;
    g_missileAttractors[index] = slot;
    Scr_AddInt(kInst, index);
}
}   // namespace

void GScr_Missile_CreateAttractorEnt()
{
    Create(true, true);
}

void GScr_Missile_CreateAttractorOrigin()
{
    Create(true, false);
}

void GScr_Missile_CreateRepulsorEnt()
{
    Create(false, true);
}

void GScr_Missile_CreateRepulsorOrigin()
{
    Create(false, false);
}

void GScr_Missile_DeleteAttractor()
{
    const int index = Scr_GetInt(kInst, 0);
    if (index < 0 || index >= MAX_MISSILE_ATTRACTORS)
        GScr_ParamError(0, "Invalid attractor or repulsor");
    memset(&g_missileAttractors[index], 0, sizeof(g_missileAttractors[index]));
}
