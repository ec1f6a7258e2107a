// The entity numbers of the map ropes' script-entity ends in the gamestate.
#include "collision/cm_local.h"

#include "clientgame/clientgame.h"
#include "core/core.h"
#include "game/game.h"
#include "net/net.h"
#include "physics/physics.h"

namespace
{
bool HangsFromScriptEntity(const MapConstraintEnd &end)
{
    return end.attachKind == MAP_CONSTRAINT_ATTACH_SCRIPT_ENTITY;
}

// The lowest-numbered game entity that carries the name, or -1. No name
// matches the entities that have none.
int EntityNamed(uint16_t name)
{
    if (!name)
        return -1;
    int count = G_GetLevelEntityCount();
    for (int entnum = 0; entnum < count && entnum < MAX_GENTITIES; ++entnum)
        if (G_GetEntityTargetname(entnum) == name)
            return entnum;
    return -1;
}

// A game entity number the client's entity table holds.
bool ClientKnowsEntity(int entnum)
{
    // The range test comes first so that a number from the message never reaches the entity lookup
    // out of bounds.
    return entnum >= 0 && entnum < MAX_GENTITIES && CG_GetEntity(0, entnum) != nullptr;
}
}   // namespace

void CM_WriteMapConstraintEntities(Msg *msg)
{
    if (!cm_clipMap.mapConstraints)
        return;
    for (int i = 0; i < cm_clipMap.mapConstraintCount && !msg->overflowed; ++i)
    {
        const MapConstraint &c = cm_clipMap.mapConstraints[i];
        if (c.kind != MAP_CONSTRAINT_ROPE)
            continue;
        // An end without a matching entity still writes its -1, which keeps the reader in step. A
        // rope with just end 2 on a script entity writes one number.
        for (const MapConstraintEnd &end : c.ends)
            if (HangsFromScriptEntity(end))
                MSG_WriteLong(msg, EntityNamed(end.name));
    }
}

void CM_ReadMapConstraintEntities(Msg *msg)
{
    bool cutShort = false;
    // Must visit ropes and ends in the writer's order. It does not stop at an overflow, so the
    // remaining ends still get -1 instead of keeping an old id.
    for (int i = 0; cm_clipMap.mapConstraints && i < cm_clipMap.mapConstraintCount; ++i)
    {
        MapConstraint &c = cm_clipMap.mapConstraints[i];
        if (c.kind != MAP_CONSTRAINT_ROPE)
            continue;
        for (int e = 0; e < 2; ++e)
        {
            MapConstraintEnd &end = c.ends[e];
            if (!HangsFromScriptEntity(end))
                continue;
            int entnum = MSG_ReadLong(msg);
            if (msg->overflowed)
            {
                // Remembered for a single warning after the loop, not one for each end that is cut
                // off.
                cutShort = true;
                entnum = -1;
            }
            else if (entnum != -1 && !ClientKnowsEntity(entnum))
            {
                if (Dvar_GetInt("developer"))
                    Com_PrintWarning(CON_CHANNEL_PHYSICS,
                                     "WARNING: map constraint %i end %i: entity %i is not one the client knows\n", i,
                                     e + 1, entnum);
                entnum = -1;
            }
            // CM_NotifyConstraintEntityRemoved compares this id with the number of a removed
            // entity.
            end.id = entnum;
        }
    }
    if (cutShort && Dvar_GetInt("developer"))
        Com_PrintWarning(CON_CHANNEL_PHYSICS, "WARNING: map constraint entities: the section ends early\n");
    // Comes after the loop because the ropes are made from the ids just stored; it runs even when
    // the section was cut short.
    DynEntCl_CreateMapRopes();
}
