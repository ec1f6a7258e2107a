// Vehicle collision maps: a "script_vehicle_collmap" entity carries the
// brush model that every vehicle of its model name collides with in place of
// its box.
#include "vehicles/vehicles.h"

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Map entities name models with or without the models' folder.
const char *WithoutModelFolder(const char *name)
{
    if (!I_strnicmp(name, "xmodel", 6) && (name[6] == '/' || name[6] == '\\'))
        return name + 7;
    return name;
}

void ModelNameOf(const GameEntity *ent, char *name, int size)
{
    name[0] = 0;
    if (ent->model)
        SV_GetConfigstring(CS_MODELS + ent->model, name, size);
}

GameEntity *FindCollmap(const char *modelName)
{
    if (!scr_const.script_vehicle_collmap)
        return nullptr;
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        GameEntity *other = &g_entities[i];
        if (!other->inUse || other->classname != scr_const.script_vehicle_collmap)
            continue;
        char name[VEH_MODEL_NAME_SIZE];
        ModelNameOf(other, name, sizeof(name));
        if (!I_stricmp(WithoutModelFolder(name), modelName))
            return other;
    }
    return nullptr;
}
}   // namespace

void VEH_ApplyCollmap(GameEntity *ent)
{
    char name[VEH_MODEL_NAME_SIZE];
    ModelNameOf(ent, name, sizeof(name));
    const char *modelName = WithoutModelFolder(name);
    if (!modelName[0])
        return;
    const GameEntity *collmap = FindCollmap(modelName);
    if (!collmap)
        return;
    // The brush model takes the vehicle's bounds and links it; a bad index
    // leaves the vehicle as it was.
    const int before = ent->s.index;
    ent->s.index = collmap->s.index;
    if (collmap->s.index <= 0 || !SV_SetBrushModel(ent))
    {
        ent->s.index = before;
        Com_Printf(CON_CHANNEL_SERVER, "WARNING: Cannot use empty vehicle collmap for [%s]\n", modelName);
        return;
    }
    ent->contents = (ent->spawnflags & VEH_SPAWNFLAG_USABLE) ? VEH_CONTENTS_COLLMAP_USABLE : VEH_CONTENTS_COLLMAP;
    Com_DevPrintf(CON_CHANNEL_SERVER, "vehicle %i collides with brush model %i of [%s]\n", ent->s.number, ent->s.index,
                  modelName);
}

void VEH_ApplyCollmaps()
{
    for (const Vehicle &v : g_vehicles)
    {
        if (v.entNum != VEH_ENTNUM_NONE)
            VEH_ApplyCollmap(&g_entities[v.entNum]);
    }
}
