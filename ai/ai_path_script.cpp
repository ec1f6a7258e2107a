// Path nodes as script objects of class 2: the read-only node fields, the
// script variables that spawn keys become, and letting go of the node
// objects when a saved game replaces the script state.
#include "ai/ai_path_local.h"

#include <stddef.h>
#include <stdlib.h>

#include "ai/ai_badplace.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int SCR_CLASS_PATHNODE = 2;

void GetType(PathNode *node)
{
    Scr_AddString(kInst, Path_NodeTypeName(node->type));
}

// The table's order is the field index scripts are given.
const PathNodeScriptField PATH_NODE_FIELDS[PATH_NODE_FIELD_COUNT] = {
    {"targetname", offsetof(PathNode, targetname), GFT_STRING, nullptr},
    {"target", offsetof(PathNode, target), GFT_STRING, nullptr},
    {"animscript", offsetof(PathNode, animscript), GFT_STRING, nullptr},
    {"script_linkname", offsetof(PathNode, script_linkname), GFT_STRING, nullptr},
    {"script_noteworthy", offsetof(PathNode, script_noteworthy), GFT_STRING, nullptr},
    {"origin", offsetof(PathNode, origin), GFT_VECTOR, nullptr},
    {"angles", offsetof(PathNode, yaw), GFT_YAW, nullptr},
    {"radius", offsetof(PathNode, radius), GFT_FLOAT, nullptr},
    {"minusedistsq", offsetof(PathNode, minusedistsq), GFT_FLOAT, nullptr},
    {"spawnflags", offsetof(PathNode, spawnflags), GFT_SHORT, nullptr},
    {"type", 0, GFT_INT, GetType},
};
}   // namespace

const PathNodeScriptField *Path_FindScriptField(const char *name)
{
    for (const PathNodeScriptField &field : PATH_NODE_FIELDS)
    {
        if (!I_stricmp(field.name, name))
            return &field;
    }
    return nullptr;
}

void Path_AddScriptFields()
{
    for (int row = 0; row < PATH_NODE_FIELD_COUNT; ++row)
        Scr_AddClassField(SCR_CLASS_PATHNODE, kInst, PATH_NODE_FIELDS[row].name, row);
}

const char *Path_GetScriptFieldName(int fieldIndex)
{
    return fieldIndex >= 0 && fieldIndex < PATH_NODE_FIELD_COUNT ? PATH_NODE_FIELDS[fieldIndex].name : "";
}

void Scr_GetPathnodeField(unsigned nodeIndex, int fieldIndex)
{
    // A node object can outlive a shrunken graph (a level restart); such a
    // node has no fields to read.
    if (nodeIndex >= Path_SpawnedNodeCount() || fieldIndex < 0 || fieldIndex >= PATH_NODE_FIELD_COUNT)
        return;
    PathNode *node = Path_NodeAt((int)nodeIndex);
    const PathNodeScriptField &field = PATH_NODE_FIELDS[fieldIndex];
    if (field.getter)
        field.getter(node);
    else
        Scr_GetGenericField(reinterpret_cast<uint8_t *>(node), field.type, field.ofs, 0);
}

void G_SetPathnodeScriptVariable(PathNode *node, const char *key, const char *value)
{
    int type = 0;
    const unsigned name = Scr_FindField(kInst, key, &type);
    if (!name)
        return;
    switch (type)
    {
    case SCR_TYPE_STRING:
        Scr_AddString(kInst, value);
        break;
    case SCR_TYPE_FLOAT:
        Scr_AddFloat(kInst, (float)atof(value));
        break;
    case SCR_TYPE_INT:
        Scr_AddInt(kInst, atoi(value));
        break;
    case SCR_TYPE_VECTOR:
        Scr_Error(kInst, "G_SetPathnodeScriptVariable: vector is an unsupported script variable type for pathnodes",
                  false);
        return;
    default:
        return;
    }
    Scr_PushObjectField(kInst, Scr_GetEntityObject(Path_NodeIndex(node), kInst, SCR_CLASS_PATHNODE, 0), name);
}

void Path_ReleaseNodeScriptObjects()
{
    // A loaded game brings its own bad places; the marks of the old ones go first.
    Badplace_ClearAll();
    for (uint32_t i = 0; i < Path_SpawnedNodeCount(); ++i)
        Scr_RemoveEntityObject(SCR_CLASS_PATHNODE, (int)i, kInst);
}
