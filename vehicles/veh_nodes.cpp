// The vehicle node table: nodes from the map's spawn blocks, their links by
// target name when the level starts, the speeds, look-ahead times and angles
// the designer left out, and letting go of them when the level ends.
#include "vehicles/vehicles.h"

#include <stdio.h>
#include <stdlib.h>

#include "game/game.h"
#include "script/script.h"
#include "vehicles/veh_nodes_local.h"

VehicleNode g_vehicleNodes[VEH_MAX_PATH_NODES];
int16_t g_vehicleNodeCount;

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

void ParseKey(VehicleNode *node, const char *key, const char *value)
{
    const VehNodeField *field = VEH_FindNodeField(key);
    if (!field)
    {
        // A typed script field becomes a variable of the node's object.
        G_StoreSpawnScriptField(SCR_CLASS_VEHICLE_NODE, node->index, key, value, false);
        return;
    }
    uint8_t *place = reinterpret_cast<uint8_t *>(node) + field->ofs;
    switch (field->type)
    {
    case GFT_STRING:
    {
        ScrStringId *slot = reinterpret_cast<ScrStringId *>(place);
        const ScrStringId id = G_NewString(value);
        if (*slot)
            Scr_ReleaseString(*slot, kInst);
        *slot = id;
        break;
    }
    case GFT_VECTOR:
    {
        Vec3 v{0.0f, 0.0f, 0.0f};
        sscanf(value, "%f %f %f", &v.x, &v.y, &v.z);
        *reinterpret_cast<Vec3 *>(place) = v;
        break;
    }
    case GFT_FLOAT:
        *reinterpret_cast<float *>(place) = (float)atof(value);
        break;
    default:
        break;
    }
}

bool AnglesSet(const Vec3 &a)
{
    return !(a.x == VEH_NODE_ANGLES_UNSET && a.y == VEH_NODE_ANGLES_UNSET && a.z == VEH_NODE_ANGLES_UNSET);
}

typedef bool (*NodeAccept)(const VehicleNode &node);

bool SpeedSet(const VehicleNode &node)
{
    return node.speed >= 0.0f;
}
bool LookaheadPositive(const VehicleNode &node)
{
    return node.lookahead > 0.0f;
}
bool AnglesGiven(const VehicleNode &node)
{
    return AnglesSet(node.angles);
}

// The nearest node along prev links (backwards, summing the length of each
// node stepped onto) or next links (forwards, summing the length of each
// node left) that accept takes; -1 when the walk ends, comes back to the
// start or has taken as many steps as there are nodes.
int SearchNode(int start, bool forward, NodeAccept accept, float *distance)
{
    *distance = 0.0f;
    int at = start;
    for (int step = 0; step < g_vehicleNodeCount; ++step)
    {
        const int to = forward ? g_vehicleNodes[at].next : g_vehicleNodes[at].prev;
        if (to < 0 || to == start)
            return -1;
        *distance += forward ? g_vehicleNodes[at].length : g_vehicleNodes[to].length;
        at = to;
        if (accept(g_vehicleNodes[at]))
            return at;
    }
    return -1;
}

// The two searches around a node: *from behind, *to ahead (either standing
// in for the other when only one is found) and *t, the share of the way
// from the one to the other. None: neither found; Zero: both found with no
// distance between them.
enum BracketResult
{
    BRACKET_NONE,
    BRACKET_ZERO,
    BRACKET_FOUND,
};

BracketResult Bracket(int node, NodeAccept accept, int *from, int *to, float *t)
{
    float b, f;
    *from = SearchNode(node, false, accept, &b);
    *to = SearchNode(node, true, accept, &f);
    *t = 0.0f;
    if (*from < 0 && *to < 0)
        return BRACKET_NONE;
    if (*from < 0)
        *from = *to;
    else if (*to < 0)
        *to = *from;
    else if (b + f <= 0.0f)
        return BRACKET_ZERO;
    else
        *t = b / (b + f);
    return BRACKET_FOUND;
}

float Interpolated(int node, NodeAccept accept, float VehicleNode::*value)
{
    int from, to;
    float t;
    if (Bracket(node, accept, &from, &to, &t) != BRACKET_FOUND)
        return 0.0f;
    const float a = g_vehicleNodes[from].*value;
    const float b = g_vehicleNodes[to].*value;
    return a + t * (b - a);
}

int FindByName(ScrStringId name, ScrStringId VehicleNode::*key, int skip)
{
    if (!name)
        return -1;
    for (int i = 0; i < g_vehicleNodeCount; ++i)
    {
        if (i != skip && g_vehicleNodes[i].*key == name)
            return i;
    }
    return -1;
}

void ReleaseStrings(VehicleNode *node)
{
    ScrStringId *names[] = {&node->targetname, &node->target, &node->script_linkname, &node->script_noteworthy};
    for (ScrStringId *name : names)
    {
        if (*name)
            Scr_ReleaseString(*name, kInst);
        *name = 0;
    }
}

void AddStringRefs(const VehicleNode &node)
{
    const ScrStringId names[] = {node.targetname, node.target, node.script_linkname, node.script_noteworthy};
    for (ScrStringId name : names)
    {
        if (name)
            Scr_AddRefToStringId(name, kInst);
    }
}
}   // namespace

void VEH_ClearNode(VehicleNode *node, int index)
{
    node->targetname = node->target = node->script_linkname = node->script_noteworthy = 0;
    node->index = (int16_t)index;
    node->rotate = 0;
    node->speed = -1.0f;
    node->lookahead = -1.0f;
    node->origin = Vec3{0.0f, 0.0f, 0.0f};
    node->dir = Vec3{0.0f, 0.0f, 0.0f};
    node->angles = Vec3{VEH_NODE_ANGLES_UNSET, VEH_NODE_ANGLES_UNSET, VEH_NODE_ANGLES_UNSET};
    node->length = 0.0f;
    node->next = -1;
    node->prev = -1;
}

void VEH_ReleaseNode(VehicleNode *node)
{
    ReleaseStrings(node);
    VEH_ClearNode(node, -1);
}

void VEH_CopyNode(VehicleNode *dst, const VehicleNode *src)
{
    if (dst == src)
        return;
    AddStringRefs(*src);
    ReleaseStrings(dst);
    *dst = *src;
}

void SP_info_vehicle_node(const SpawnVars *spawnVars, bool rotate)
{
    if (g_vehicleNodeCount >= VEH_MAX_PATH_NODES)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Hit max vehicle path node count [%d]\n", (int)VEH_MAX_PATH_NODES);
    const int index = g_vehicleNodeCount++;
    VehicleNode *node = &g_vehicleNodes[index];
    VEH_ClearNode(node, index);
    const int count = G_SpawnVarCount(spawnVars);
    for (int i = 0; i < count; ++i)
        ParseKey(node, G_SpawnVarKey(spawnVars, i), G_SpawnVarValue(spawnVars, i));
    node->rotate = rotate ? 1 : 0;
    if (!node->targetname)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Vehicle path node( %f, %f, %f ) found with no name\n",
                  node->origin.x, node->origin.y, node->origin.z);
    if (node->speed >= 0.0f)
        node->speed *= VEH_MPH_TO_UNITS;
}

float VEH_GetNodeSpeed(int node)
{
    if (g_vehicleNodes[node].speed >= 0.0f)
        return g_vehicleNodes[node].speed;
    return Interpolated(node, SpeedSet, &VehicleNode::speed);
}

float VEH_GetNodeLookahead(int node)
{
    if (g_vehicleNodes[node].lookahead >= 0.0f)
        return g_vehicleNodes[node].lookahead;
    return Interpolated(node, LookaheadPositive, &VehicleNode::lookahead);
}

Vec3 VEH_GetNodeAngles(int node)
{
    if (AnglesSet(g_vehicleNodes[node].angles))
        return g_vehicleNodes[node].angles;
    int from, to;
    float t;
    if (Bracket(node, AnglesGiven, &from, &to, &t) != BRACKET_FOUND)
        return Vec3{0.0f, 0.0f, 0.0f};
    const Vec3 &a = g_vehicleNodes[from].angles;
    const Vec3 &b = g_vehicleNodes[to].angles;
    Vec3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + AngleNormalize180(b[i] - a[i]) * t;
    return out;
}

void VEH_LinkPathNodes()
{
    const int count = g_vehicleNodeCount;
    for (int i = 0; i < count; ++i)
    {
        VehicleNode &node = g_vehicleNodes[i];
        const int next = FindByName(node.target, &VehicleNode::targetname, -1);
        node.next = (int16_t)(next == i ? -1 : next);
        node.prev = (int16_t)FindByName(node.targetname, &VehicleNode::target, i);
    }
    for (int i = 0; i < count; ++i)
    {
        VehicleNode &node = g_vehicleNodes[i];
        if (node.next < 0)
            continue;
        const Vec3 d = Vec3Sub(g_vehicleNodes[node.next].origin, node.origin);
        node.length = Vec3Length(d);
        node.dir = Vec3Scale(d, 1.0f / (node.length != 0.0f ? node.length : 1.0f));
        if (!node.rotate)
            Vec3ToAngles(node.dir, node.angles);
    }
    for (int i = 0; i < count; ++i)
    {
        VehicleNode &node = g_vehicleNodes[i];
        node.speed = VEH_GetNodeSpeed(i);
        node.lookahead = VEH_GetNodeLookahead(i);
        if (node.speed < 0.0f)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Vehicle path node at( %f, %f, %f ) has negative speed\n",
                      node.origin.x, node.origin.y, node.origin.z);
        if (node.rotate)
            node.angles = VEH_GetNodeAngles(i);
        for (int k = 0; k < 3; ++k)
            node.angles[k] = AngleNormalize180(node.angles[k]) + 0.0f;   // no -0 from a level direction
        if (node.speed <= 0.0f || node.lookahead <= 0.0f)
            node.next = -1;
    }
    // The ends get values a path position can use only now: the searches
    // above saw a path without any look-ahead as one, and cut all of it.
    for (int i = 0; i < count; ++i)
    {
        VehicleNode &node = g_vehicleNodes[i];
        if (node.next >= 0)
            continue;
        if (node.speed <= 0.0f)
            node.speed = 1.0f;
        if (node.lookahead <= 0.0f)
            node.lookahead = 1.0f;
    }
}

void VEH_RemoveNodeObjects()
{
    for (int i = 0; i < g_vehicleNodeCount; ++i)
        Scr_RemoveEntityObject(SCR_CLASS_VEHICLE_NODE, i, kInst);
}

void VEH_FreePathNodes()
{
    VEH_RemoveNodeObjects();
    for (int i = 0; i < g_vehicleNodeCount; ++i)
        ReleaseStrings(&g_vehicleNodes[i]);
    g_vehicleNodeCount = 0;
}
