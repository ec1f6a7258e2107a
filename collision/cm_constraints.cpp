// Bookkeeping between the map's constraint records and game entities: which
// entities ropes hang from, so that the clients hear when one goes away.
// Ropes that level script makes take slots after the map's own ropes; their
// entity numbers live in a table of their own.
#include "collision/cm_local.h"
#include "server/server.h"

namespace
{
int cm_scriptRopeEntities[CM_SCRIPT_ROPE_SLOTS];
int cm_scriptRopeStart;
int cm_scriptRopeEnd;

void SendRopeEntityGone(int entityNumber)
{
    SV_SendServerCommand(nullptr, 1, "%c %d %d", '#', CM_SERVER_COMMAND_ROPE_ENTITY_GONE, entityNumber);
}

bool HangsFromEntity(const MapConstraint &c, int entityNumber)
{
    for (const MapConstraintEnd &end : c.ends)
        if (end.attachKind == MAP_CONSTRAINT_ATTACH_SCRIPT_ENTITY && end.id == entityNumber)
            return true;
    return false;
}
} // namespace

void CM_ResetMapConstraintRefs()
{
    int ropes = 0;
    for (int i = 0; i < cm_clipMap.mapConstraintCount; ++i)
        if (cm_clipMap.mapConstraints[i].kind == MAP_CONSTRAINT_ROPE)
            ++ropes;
    cm_scriptRopeStart = ropes;
    cm_scriptRopeEnd = ropes;
    for (int &slot : cm_scriptRopeEntities)
        slot = -1;
}

void CM_ClearMapConstraintRefs()
{
    for (int i = 0; i < cm_clipMap.mapConstraintCount; ++i)
        cm_clipMap.mapConstraints[i].joint = nullptr;
    cm_scriptRopeStart = 0;
    cm_scriptRopeEnd = 0;
}

void CM_NotifyConstraintEntityRemoved(int entityNumber)
{
    for (int i = 0; i < cm_clipMap.mapConstraintCount; ++i)
    {
        const MapConstraint &c = cm_clipMap.mapConstraints[i];
        if (c.kind == MAP_CONSTRAINT_ROPE && c.joint && HangsFromEntity(c, entityNumber))
        {
            SendRopeEntityGone(entityNumber);
            return;
        }
    }
    // The range never passes the table: a slot is taken only below its end.
    for (int slot = cm_scriptRopeStart; slot < cm_scriptRopeEnd && slot < CM_SCRIPT_ROPE_SLOTS; ++slot)
    {
        if (cm_scriptRopeEntities[slot] == entityNumber)
        {
            SendRopeEntityGone(entityNumber);
            cm_scriptRopeEntities[slot] = -1;
            return;
        }
    }
}

int CM_AddScriptRopeSlot(int entityNumber)
{
    if (cm_scriptRopeEnd < 0 || cm_scriptRopeEnd >= CM_SCRIPT_ROPE_SLOTS)
        return -1;
    cm_scriptRopeEntities[cm_scriptRopeEnd] = entityNumber;
    return cm_scriptRopeEnd++;
}

void CM_GetScriptRopeSlotRange(int *start, int *end)
{
    *start = cm_scriptRopeStart;
    *end = cm_scriptRopeEnd;
}

int CM_GetScriptRopeSlot(int slot)
{
    if (slot < 0 || slot >= CM_SCRIPT_ROPE_SLOTS)
        return -1;
    return cm_scriptRopeEntities[slot];
}
