// The attractor pool's block of saved games: per slot a byte 1 and the
// slot's 28 bytes when it is in use, else a byte 0. A save is outside input:
// every slot read must name an entity that is there and hold finite values
// before any of the block is kept.
#include "game/weapon/g_missile_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"

namespace
{
bool Finite(const Vec3 &v)
{
    return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

bool SlotIsSound(const MissileAttractor &slot)
{
    if (slot.inUse != 1 || slot.attractor > 1)
        return false;
    if (slot.entityNum < 0 || slot.entityNum > ENTITYNUM_NONE)
        return false;
    if (slot.entityNum != ENTITYNUM_NONE && !g_entities[slot.entityNum].inUse)
        return false;
    return Finite(slot.point) && isfinite(slot.strength) && isfinite(slot.maxDist) && slot.maxDist > 0;
}

bool Refuse(MemoryFile *file, int index)
{
    file->hasError = true;
    if (file->errorIsFatal)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_LoadMissileAttractors: bad attractor or repulsor (%i)", index);
    Com_PrintError(CON_CHANNEL_FILES, "G_LoadMissileAttractors: bad attractor or repulsor (%i)\n", index);
    return false;
}
}   // namespace

void G_SaveMissileAttractors(MemoryFile *file)
{
    for (const MissileAttractor &slot : g_missileAttractors)
    {
        MemFile_WriteByte(file, slot.inUse ? 1 : 0);
        if (slot.inUse)
            MemFile_WriteData(file, (int)sizeof(slot), &slot);
    }
}

bool G_LoadMissileAttractors(MemoryFile *file)
{
    MissileAttractor loaded[MAX_MISSILE_ATTRACTORS] = {};
    for (int i = 0; i < MAX_MISSILE_ATTRACTORS; ++i)
    {
        const uint8_t present = MemFile_ReadByte(file);
        if (file->hasError)
            return false;
        if (!present)
            continue;
        MemFile_ReadData(file, (int)sizeof(loaded[i]), &loaded[i]);
        if (file->hasError)
            return false;
        if (!SlotIsSound(loaded[i]))
            return Refuse(file, i);
    }
    memcpy(g_missileAttractors, loaded, sizeof(g_missileAttractors));
    // A bound entity releases its slots when it is freed.
    for (const MissileAttractor &slot : g_missileAttractors)
    {
        if (slot.inUse && slot.entityNum != ENTITYNUM_NONE)
            g_entities[slot.entityNum].flags |= MISSILE_FL_ATTRACTED;
    }
    return true;
}
