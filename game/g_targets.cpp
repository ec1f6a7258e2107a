// The target list and its config strings: taking entities out of it, the
// level start, the restore after a saved game, and what the weapons code
// reads of it.
#include "game/g_targets.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "game/g_local.h"
#include "server/server.h"

TargetRecord g_targets[MAX_TARGETS];
int g_targetCount;

namespace
{
void SetInfoInt(char *info, const char *key, int value)
{
    char text[16];
    snprintf(text, sizeof(text), "%i", value);
    Info_SetValueForKey(info, key, text);
}

void FreeSlot(int slot)
{
    g_targets[slot].entity = nullptr;
    --g_targetCount;
    SV_SetConfigstring(CS_TARGETS + slot, "");
}

// A saved whole number; fallback for an empty or malformed text, the int
// range's end for one past it.
int SavedInt(const char *text, int fallback)
{
    char *end = nullptr;
    const long long value = strtoll(text, &end, 10);
    if (!text[0] || end == text)
        return fallback;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

// A component truncated to a whole number; the int range's end past it (a
// restored offset may be as large as a float goes).
int WholeUnits(float value)
{
    if (!(value > (float)INT_MIN))
        return value < 0.0f ? INT_MIN : 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    return (int)value;
}

// The entity a saved "ent" value names: a whole number of the pool's range
// whose entity is in use, else null.
GameEntity *RestoredEntity(const char *text)
{
    if (!text[0])
        return nullptr;
    char *end = nullptr;
    const long entnum = strtol(text, &end, 10);
    if (end == text || *end || entnum < 0 || entnum >= MAX_GENTITIES || !g_entities[entnum].inUse)
        return nullptr;
    return &g_entities[entnum];
}
}   // namespace

void Target_WriteConfigString(int slot)
{
    const TargetRecord &target = g_targets[slot];
    char info[MAX_INFO_STRING];
    info[0] = 0;
    SetInfoInt(info, "ent", target.entity->s.number);
    // Whole numbers: the client only needs the marker's rough place.
    char offset[48];
    snprintf(offset, sizeof(offset), "%i %i %i", WholeUnits(target.offset.x), WholeUnits(target.offset.y),
             WholeUnits(target.offset.z));
    Info_SetValueForKey(info, "offs", offset);
    SetInfoInt(info, "mat", target.materialIndex);
    SetInfoInt(info, "offmat", target.offscreenMaterialIndex);
    SetInfoInt(info, "flags", target.flags);
    SV_SetConfigstring(CS_TARGETS + slot, info);
}

int Target_FindSlot(const GameEntity *ent)
{
    if (!ent)
        return -1;
    for (int slot = 0; slot < MAX_TARGETS; ++slot)
    {
        if (g_targets[slot].entity == ent)
            return slot;
    }
    return -1;
}

bool Target_Remove(GameEntity *ent)
{
    const int slot = Target_FindSlot(ent);
    if (slot < 0)
        return false;
    FreeSlot(slot);
    return true;
}

void Target_ClearAll()
{
    for (int slot = 0; slot < MAX_TARGETS; ++slot)
    {
        if (g_targets[slot].entity)
            FreeSlot(slot);
    }
}

void Target_Init()
{
    g_targetCount = 0;
    for (int slot = 0; slot < MAX_TARGETS; ++slot)
    {
        g_targets[slot].entity = nullptr;
        SV_SetConfigstring(CS_TARGETS + slot, "");
    }
}

void Target_RestoreFromConfigStrings()
{
    g_targetCount = 0;
    for (int slot = 0; slot < MAX_TARGETS; ++slot)
    {
        TargetRecord &target = g_targets[slot];
        target.entity = nullptr;
        char info[SV_CONFIGSTRING_SIZE];
        SV_GetConfigstring(CS_TARGETS + slot, info, sizeof(info));
        if (!info[0])
            continue;
        // The saved game is outside input: only an entity of the pool that is
        // in use, and not already listed, takes the slot; a refused slot is
        // free and its config string says so.
        GameEntity *ent = RestoredEntity(Info_ValueForKey(info, "ent"));
        if (!ent || Target_FindSlot(ent) >= 0)
        {
            SV_SetConfigstring(CS_TARGETS + slot, "");
            continue;
        }
        // Missing components stay 0; so does one that is not a finite number,
        // since the weapons code aims at this point.
        Vec3 offset = {0.0f, 0.0f, 0.0f};
        sscanf(Info_ValueForKey(info, "offs"), "%f %f %f", &offset.x, &offset.y, &offset.z);
        for (int i = 0; i < 3; ++i)
        {
            if (!isfinite(offset[i]))
                offset[i] = 0.0f;
        }
        target.entity = ent;
        target.offset = offset;
        target.materialIndex = SavedInt(Info_ValueForKey(info, "mat"), -1);
        target.offscreenMaterialIndex = SavedInt(Info_ValueForKey(info, "offmat"), -1);
        // The attack mode and the javelin restriction survive the load too.
        target.flags =
            SavedInt(Info_ValueForKey(info, "flags"), 0) & (TARGET_FLAG_ATTACK_MODE_TOP | TARGET_FLAG_JAVELIN_ONLY);
        ent->flags |= FL_TARGET_LIST_REFERENCE;
        ++g_targetCount;
    }
}

bool Target_GetOffset(const GameEntity *ent, Vec3 *offset)
{
    const int slot = Target_FindSlot(ent);
    if (slot < 0)
    {
        *offset = {0.0f, 0.0f, 0.0f};
        return false;
    }
    *offset = g_targets[slot].offset;
    return true;
}

int Target_GetAttackModeFlag(const GameEntity *ent)
{
    const int slot = Target_FindSlot(ent);
    return slot < 0 ? 0 : g_targets[slot].flags & TARGET_FLAG_ATTACK_MODE_TOP;
}

// Freeing an entity that is in the list takes it out.
void G_EntClearTargetListReference(GameEntity *ent)
{
    while (Target_Remove(ent))
    {
    }
}
