// Level-script built-ins over path nodes: lookup by key, the whole node
// list, node priority, occupancy, turret nodes and a route test.
#include "ai/ai_path_local.h"

#include <string.h>

#include "ai/ai_actor.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// The types "setnodepriority" accepts, in the order its error names them.
const int PRIORITY_NODE_TYPES[] = {NODE_TURRET,           NODE_COVER_STAND,        NODE_COVER_CROUCH,
                                   NODE_COVER_PRONE,      NODE_CONCEALMENT_STAND,  NODE_CONCEALMENT_CROUCH,
                                   NODE_CONCEALMENT_PRONE, NODE_COVER_RIGHT,       NODE_COVER_LEFT};

// One path shared by findpath and by whoever holds the pointer from Path_ScriptScratchPath. Its
// contents last only until the next findpath or clear, both of which wipe it in place.
ActorPath s_scratchPath;

// The script-string field named by argument 1; null (and no error) for a
// name that is no node field, when unknownIsError is false.
const PathNodeScriptField *KeyField(bool unknownIsError)
{
    const char *key = Scr_GetString(kInst, 1);
    const PathNodeScriptField *field = Path_FindScriptField(key);
    if (!field)
    {
        if (unknownIsError)
            Scr_Errorf(kInst, false, "key '%s' does not internally belong to nodes", key);
        return nullptr;
    }
    // Callers compare the field as a string id, so a field of another type is an error even though
    // it belongs to nodes.
    if (field->type != GFT_STRING)
        Scr_Error(kInst, "key is not internally a string", false);
    return field;
}

ScrStringId NodeString(const PathNode *node, const PathNodeScriptField *field)
{
    ScrStringId id;
    // The offset counts bytes from the start of the node, hence the cast to a byte pointer before
    // adding. The id is copied out rather than read through a cast pointer.
    memcpy(&id, reinterpret_cast<const uint8_t *>(node) + field->ofs, sizeof(id));
    return id;
}

bool IsPriorityType(int type)
{
    for (int t : PRIORITY_NODE_TYPES)
    {
        if (t == type)
            return true;
    }
    return false;
}
}   // namespace

ActorPath *Path_ScriptScratchPath()
{
    return &s_scratchPath;
}

void GScr_GetNode()
{
    const ScrStringId value = Scr_GetConstString(kInst, 0);
    const PathNodeScriptField *field = KeyField(false);
    // A zero value has to stop here: nodes whose field holds 0 would otherwise all compare equal
    // to it. In this case, as for an unknown key, no result is added.
    if (!field || !value)
        return;
    PathNode *found = nullptr;
    for (uint32_t i = 0; i < Path_SpawnedNodeCount(); ++i)
    {
        PathNode *node = Path_NodeAt((int)i);
        if (NodeString(node, field) != value)
            continue;
        // The scan runs on after the first hit because a second one is an error. The result is
        // added only after the loop, so a duplicate never yields the first node.
        if (found)
        {
            Scr_Error(kInst, "getnode used with more than one node", false);
            return;
        }
        found = node;
    }
    if (found)
        Scr_AddPathnode(found);
}

void GScr_GetNodeArray()
{
    const ScrStringId value = Scr_GetConstString(kInst, 0);
    const PathNodeScriptField *field = KeyField(true);
    // Made before the value is tested, so a zero value gives the script an empty array instead of
    // no result.
    Scr_MakeArray(kInst);
    if (!value)
        return;
    for (uint32_t i = 0; i < Path_SpawnedNodeCount(); ++i)
    {
        PathNode *node = Path_NodeAt((int)i);
        if (NodeString(node, field) != value)
            continue;
        Scr_AddPathnode(node);
        Scr_AddArrayElement(kInst);
    }
}

void GScr_GetAllNodes()
{
    Scr_MakeArray(kInst);
    for (uint32_t i = 0; i < Path_SpawnedNodeCount(); ++i)
    {
        Scr_AddPathnode(Path_NodeAt((int)i));
        Scr_AddArrayElement(kInst);
    }
}

void GScr_SetNodePriority()
{
    if (Scr_GetNumParam(kInst) != 2)
    {
        Scr_Error(kInst, "Illegal call to setnodepriority", false);
        return;
    }
    PathNode *node = Scr_GetPathnode(0);
    const bool on = Scr_GetInt(kInst, 1) != 0;
    if (!IsPriorityType(node->type))
    {
        // The list in the message comes from the same table that IsPriorityType tests, so a type
        // added there is both accepted and named. Each append is bounded by the buffer size.
        char message[512] = "Cannot enable disable priority for this node type. Priority can only be set for :";
        for (int t : PRIORITY_NODE_TYPES)
            I_strncat(message, (int)sizeof(message), va("\n%s", Path_NodeTypeName(t)));
        Scr_Error(kInst, message, false);
        return;
    }
    // Path_CanClaimNode reads this flag: it lets a clearly nearer teammate take the node from its
    // owner. The cast narrows the inverted mask, which ~ widens to int, back to 16 bits.
    if (on)
        node->spawnflags |= PNF_PRIORITY;
    else
        node->spawnflags &= (uint16_t)~PNF_PRIORITY;
}

void GScr_IsNodeOccupied()
{
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "illegal call to isnodeoccupied()", false);
        return;
    }
    const PathNode *node = Scr_GetPathnode(0);
    // Time left on a released node counts as occupied too. A node released at 20000 with a 5000 ms
    // hold has free time 25000, so this gives 1 up to and including 25000 and 0 from 25001.
    Scr_AddInt(kInst, node->freeTime >= G_LevelTime() ? 1 : 0);
}

void GScr_SetTurretNode()
{
    if (Scr_GetNumParam(kInst) != 2)
    {
        Scr_Error(kInst, "Wrong number of arguments to setturretnode", false);
        return;
    }
    PathNode *node = Scr_GetPathnode(0);
    if (node->type != NODE_TURRET)
    {
        Scr_Error(kInst, "Can only set arc angle for node_turret", false);
        return;
    }
    GameEntity *turret = Scr_GetEntity(1);
    if (!turret->turret)
    {
        Scr_Error(kInst, "Entity is not a turret", false);
        return;
    }
    // The node keeps the entity's number, not a pointer, and replaces any earlier one.
    // GScr_UnsetTurretNode writes -1 for no turret.
    node->turretEntNumber = (int16_t)turret->s.number;
}

void GScr_UnsetTurretNode()
{
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, " USAGE : Must have a node_turret as a parameter.", false);
        return;
    }
    PathNode *node = Scr_GetPathnode(0);
    if (node->type != NODE_TURRET)
    {
        Scr_Error(kInst, "Can only do this call for node_turret", false);
        return;
    }
    node->turretEntNumber = -1;
}

void GScr_FindPath()
{
    Vec3 start, end;
    Scr_GetVector(kInst, 0, &start.x);
    Scr_GetVector(kInst, 1, &end.x);
    // Wiped first so that corners of an earlier route cannot remain when this search fails.
    memset(&s_scratchPath, 0, sizeof(s_scratchPath));
    const bool found = Path_FindPath(&s_scratchPath, 0, start, end, true);
    // What the route looks like is for the developer's log; scripts get only
    // whether there is one.
    const Dvar *scriptComments = Dvar_FindVar("developer_script");
    if (scriptComments && scriptComments->current.enabled)
    {
        if (found)
            Com_DevPrintf(CON_CHANNEL_AI, "findpath (%g %g %g) to (%g %g %g): %i corners\n", start.x, start.y,
                          start.z, end.x, end.y, end.z, (int)s_scratchPath.pointCount);
        else
            Com_DevPrintf(CON_CHANNEL_AI, "findpath (%g %g %g) to (%g %g %g): no path\n", start.x, start.y, start.z,
                          end.x, end.y, end.z);
    }
    Scr_AddInt(kInst, found ? 1 : 0);
}

void Path_ClearScriptScratchPath()
{
    memset(&s_scratchPath, 0, sizeof(s_scratchPath));
}
