// Path nodes from map entities: the classname's type, the spawn keys of the
// node record, the forced stance flags, and each node's per-level set-up.
#include "ai/ai_path_local.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "game/game.h"
#include "script/script.h"

namespace
{
// Fills path node records from spawn keys in two passes over one array. Path_AddNode appends a
// record to g_path and parses the field keys into it; Path_SpawnLevelNode visits the records by
// its own counter, hands the remaining keys to script variables and looks up traversal animations.
// The second pass pairs an entity with its record only by position, so both passes need the same
// entity order. A node that fails there keeps its slot and becomes NODE_BADNODE, which leaves the
// indexes of the others unchanged.
const float PATH_YAW_PRESET = -1.0f;   // no "angles" key was given

// The stance spawnflag that each type clears on spawning.
const uint16_t FORCED_STANCE_CLEARED[PATH_NODE_TYPE_COUNT] = {
    0,
    0,
    PNF_DONTSTAND,
    PNF_DONTCROUCH,
    PNF_DONTCROUCH,
    PNF_DONTPRONE,
    0,
    0,
    0,
    0,
    PNF_DONTSTAND,
    PNF_DONTCROUCH,
    PNF_DONTPRONE,
    0,
    PNF_DONTSTAND,
    0,
    PNF_DONTLINK,
    PNF_DONTLINK,
    PNF_DONTCROUCH,
    0,
};

enum SpawnKeyKind
{
    KEY_STRING,
    KEY_ORIGIN,
    KEY_YAW,
    KEY_FLOAT,
    KEY_SPAWNFLAGS,
    KEY_TYPE,
};
// ParseSpawnKey writes through the offset for KEY_STRING and KEY_FLOAT only; the other kinds
// convert the text and assign their member by name.
struct SpawnKey
{
    const char *name;
    SpawnKeyKind kind;
    size_t offset;
};
// The keys that fill the node record; they are also the names of the node's
// script fields, which level set-up leaves out of the node's script
// variables.
const SpawnKey SPAWN_KEYS[] = {
    {"targetname", KEY_STRING, offsetof(PathNode, targetname)},
    {"target", KEY_STRING, offsetof(PathNode, target)},
    {"animscript", KEY_STRING, offsetof(PathNode, animscript)},
    {"script_noteworthy", KEY_STRING, offsetof(PathNode, script_noteworthy)},
    {"script_linkname", KEY_STRING, offsetof(PathNode, script_linkname)},
    {"origin", KEY_ORIGIN, offsetof(PathNode, origin)},
    {"angles", KEY_YAW, offsetof(PathNode, yaw)},
    {"radius", KEY_FLOAT, offsetof(PathNode, radius)},
    {"minusedistsq", KEY_FLOAT, offsetof(PathNode, minusedistsq)},
    {"spawnflags", KEY_SPAWNFLAGS, offsetof(PathNode, spawnflags)},
    {"type", KEY_TYPE, offsetof(PathNode, type)},
};

// Case is ignored, and null means the key is not a node field, the answer Path_IsNodeFieldName
// passes on.
const SpawnKey *FindSpawnKey(const char *key)
{
    for (const SpawnKey &k : SPAWN_KEYS)
        if (!I_stricmp(k.name, key))
            return &k;
    return nullptr;
}

void ParseSpawnKey(PathNode *node, const SpawnKey &key, const char *value)
{
    uint8_t *field = reinterpret_cast<uint8_t *>(node) + key.offset;
    switch (key.kind)
    {
    case KEY_STRING:
    {
        ScrStringId *id = reinterpret_cast<ScrStringId *>(field);
        // A key given twice would otherwise leak the first string's reference. The test relies on
        // the record having been zeroed before parsing.
        if (*id)
            Scr_ReleaseString(*id, SCRIPTINSTANCE_SERVER);
        *id = G_NewString(value);
        break;
    }
    case KEY_ORIGIN:
    {
        // Numbers missing from the text stay zero: "10 20" gives (10, 20, 0).
        float v[3] = {0.0f, 0.0f, 0.0f};
        sscanf(value, "%f %f %f", &v[0], &v[1], &v[2]);
        node->origin = Vec3{v[0], v[1], v[2]};
        break;
    }
    case KEY_YAW:
    {
        float v[3] = {0.0f, 0.0f, 0.0f};
        sscanf(value, "%f %f %f", &v[0], &v[1], &v[2]);
        // Only the second of the three angles is kept, so "0 -90 0" stores 270.
        node->yaw = Path_NormalizeYaw(v[1]);
        break;
    }
    case KEY_FLOAT:
        *reinterpret_cast<float *>(field) = (float)atof(value);
        break;
    case KEY_SPAWNFLAGS:
        // The cast keeps the low 16 bits: 65537 becomes 1.
        node->spawnflags = (uint16_t)atoi(value);
        break;
    case KEY_TYPE:
        node->type = atoi(value);
        break;
    }
}

// Without the dvar, spawning counts as enabled.
bool SpawnAiEnabled()
{
    return !gdvar.g_spawnai || gdvar.g_spawnai->current.enabled;
}

// Counts a node past the array and says so with the total asked for.
void ReportTooManyNodes(int *extraCount)
{
    // Counted before printing, so the first refused node reports PATH_MAX_NODES + 1. Each pass
    // brings its own counter.
    ++*extraCount;
    Com_Printf(CON_CHANNEL_AI, "PATH_MAX_NODES (%i) exceeded.  Nodecount: %d\n", PATH_MAX_NODES,
               PATH_MAX_NODES + *extraCount);
}

void MakeBadNode(PathNode *node)
{
    node->type = NODE_BADNODE;
}
}   // namespace

// Wraps into 0 up to but not including 360 by dropping whole turns: -90 is -0.25 turns, less its
// floor of -1 is 0.75, giving 270.
float Path_NormalizeYaw(float yaw)
{
    const float turns = yaw / 360.0f;
    // For a tiny negative yaw the subtraction rounds to a full 1.0 turn, which would give 360; the
    // test below folds that to 0.
    float result = (turns - floorf(turns)) * 360.0f;
    if (result >= 360.0f)
        result = 0.0f;
    return result;
}

// Needs the yaw set first. The result is a unit vector in the ground plane: yaw 90 gives about (0,
// 1).
void Path_ComputeForward(PathNode *node)
{
    const float radians = node->yaw * COM_DEG2RAD;
    node->forward[0] = cosf(radians);
    node->forward[1] = sinf(radians);
}

bool Path_IsNodeFieldName(const char *key)
{
    return FindSpawnKey(key) != nullptr;
}

void Path_SpawnNode(const char *classname, const SpawnVars *vars)
{
    const int type = Path_NodeTypeForClassname(classname);
    // Path_AddNode indexes the stance table with the type, so a negative one must not get that
    // far.
    if (type < 0)
        Com_Error(ERR_DROP, "%s doesn't have a spawn function", classname);
    Path_AddNode(type, vars);
}

void Path_AddNode(int type, const SpawnVars *vars)
{
    // Without a level's node array (no level set-up ran) there is no room either.
    if (g_path.nodeCount >= PATH_MAX_NODES || !g_path.nodes)
    {
        ReportTooManyNodes(&g_pathLevel.extraNodeCount);
        return;
    }
    PathNode *node = &g_path.nodes[g_path.nodeCount];
    memset(node, 0, sizeof(*node));
    // Zero is a valid node index, so after the clearing these need -1 to mean none.
    node->overlapNode[0] = node->overlapNode[1] = -1;
    node->chainParent = -1;
    node->turretEntNumber = -1;
    node->yaw = PATH_YAW_PRESET;
    const int count = G_SpawnVarCount(vars);
    for (int i = 0; i < count; ++i)
        if (const SpawnKey *key = FindSpawnKey(G_SpawnVarKey(vars, i)))
            ParseSpawnKey(node, *key, G_SpawnVarValue(vars, i));
    // A parsed yaw is normalized to 0 or more and cannot equal the preset: even "0 -1 0" arrives
    // as 359. An explicit yaw of 0 therefore still earns PNF_ANGLE_VALID.
    if (node->yaw == PATH_YAW_PRESET)
        node->yaw = 0.0f;
    else
        node->spawnflags |= PNF_ANGLE_VALID;
    Path_ComputeForward(node);

    // Done before the check for no stances: a node with all three flags whose type clears one
    // keeps the other two and raises no message.
    node->spawnflags &= (uint16_t)~FORCED_STANCE_CLEARED[type];
    const uint16_t noStance = PNF_DONTSTAND | PNF_DONTCROUCH | PNF_DONTPRONE;
    if ((node->spawnflags & noStance) == noStance)
    {
        Com_PrintError(CON_CHANNEL_AI, "node at %s has no allowed stances; allowing all instead\n",
                       vtos(&node->origin.x));
        node->spawnflags &= (uint16_t)~noStance;
    }
    // These flags are added after the keys are parsed, so a "spawnflags" value cannot take them
    // away.
    if (type == NODE_NEGOTIATION_BEGIN || type == NODE_NEGOTIATION_END)
        node->spawnflags |= PNF_NOT_CHAIN;
    if (type == NODE_TURRET)
        node->spawnflags |= PNF_PRIORITY;
    // Assigned last, so the caller's type wins over a "type" key.
    node->type = type;
    ++g_path.nodeCount;
}

void Path_SpawnLevelNode(const SpawnVars *vars)
{
    if (!SpawnAiEnabled())
        return;
    // A graph from a fast file brings exactly its stored nodes: a level node
    // past them has no record to set up.
    if (g_pathLevel.spawnedNodeCount >= PATH_MAX_NODES || !g_path.nodes ||
        (g_pathLevel.fromFastFile && g_pathLevel.spawnedNodeCount >= g_path.nodeCount))
    {
        ReportTooManyNodes(&g_pathLevel.extraLevelNodeCount);
        return;
    }
    // The counter advances for each accepted node, including those that turn bad below, to keep
    // later entities lined up with their records.
    const uint32_t index = g_pathLevel.spawnedNodeCount++;
    PathNode *node = &g_path.nodes[index];
    if (index >= g_path.nodeCount)
    {
        // Beyond the built graph only the per-level part is cleared; whatever lies before the
        // offset stays as it was.
        memset(reinterpret_cast<uint8_t *>(node) + PATH_NODE_DYNAMIC_OFFSET, 0,
               sizeof(*node) - PATH_NODE_DYNAMIC_OFFSET);
        node->turretEntNumber = -1;
    }
    const int count = G_SpawnVarCount(vars);
    for (int i = 0; i < count; ++i)
    {
        const char *key = G_SpawnVarKey(vars, i);
        if (!Path_IsNodeFieldName(key))
            G_SetPathnodeScriptVariable(node, key, G_SpawnVarValue(vars, i));
    }
    Path_ComputeForward(node);
    // Records inside the graph skip the clearing above, so turret nodes get their reset here.
    if (node->type == NODE_TURRET)
        node->turretEntNumber = -1;
    if (node->type != NODE_NEGOTIATION_BEGIN)
        return;
    // Tested ahead of the g_connectpaths exit, so a missing animscript makes the node bad even
    // while the graph is being built.
    if (!node->animscript)
    {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Pathnode (%s) at (%g %g %g) has no animscript specified\n",
                       Path_NodeTypeName(node->type), node->origin.x, node->origin.y, node->origin.z);
        MakeBadNode(node);
        return;
    }
    if (Dvar_GetInt("g_connectpaths") == 2)
        return;   // building the graph needs no traversal animations
    const char *name = Scr_StringFromId(node->animscript, SCRIPTINSTANCE_SERVER);
    // The level load stores the traversal's function handle itself as the
    // file data, not a record holding it.
    node->animscriptFunc = (int32_t)(intptr_t)Hunk_FindDataForFile(name, 1);
    // Null file data also converts to 0, so this one test catches a failed lookup.
    if (!node->animscriptFunc)
    {
        const char *typeName = Path_NodeTypeName(node->type);
        printf("ERROR: Pathnode (%s) at (%g %g %g) cannot find animscript '%s'\n", typeName, node->origin.x,
               node->origin.y, node->origin.z, name);
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Pathnode (%s) at (%g %g %g) cannot find animscript '%s'\n", typeName,
                       node->origin.x, node->origin.y, node->origin.z, name);
        MakeBadNode(node);
    }
}
