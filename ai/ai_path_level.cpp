// The level's path graph record, its per-level state and the node type table.
#include "ai/ai_path_local.h"

#include <string.h>

PathData g_path;
PathLevel g_pathLevel;

namespace
{
struct PathNodeTypeInfo
{
    const char *name;
    const char *classname;
};
// A row's position is its type number, so "Path" is type 1 and "Cover Stand" type 2. A new type
// needs its row at the matching position: a row left out would be zero-filled at the end, and its
// null classname would reach strcmp in Path_NodeTypeForClassname.
const PathNodeTypeInfo PATH_NODE_TYPES[PATH_NODE_TYPE_COUNT] = {
    {"BAD NODE", nullptr},
    {"Path", "node_pathnode"},
    {"Cover Stand", "node_cover_stand"},
    {"Cover Crouch", "node_cover_crouch"},
    {"Cover Crouch Window", "node_cover_crouch_window"},
    {"Cover Prone", "node_cover_prone"},
    {"Cover Right", "node_cover_right"},
    {"Cover Left", "node_cover_left"},
    {"Cover Wide Right", "node_cover_wide_right"},
    {"Cover Wide Left", "node_cover_wide_left"},
    {"Conceal Stand", "node_concealment_stand"},
    {"Conceal Crouch", "node_concealment_crouch"},
    {"Conceal Prone", "node_concealment_prone"},
    {"Reacquire", "node_reacquire"},
    {"Balcony", "node_balcony"},
    {"Scripted", "node_scripted"},
    {"Begin", "node_negotiation_begin"},
    {"End", "node_negotiation_end"},
    {"Turret", "node_turret"},
    {"Guard", "node_guard"},
};
} // namespace

// An out-of-range number reads as "BAD NODE", so error prints can pass a node's type unchecked.
const char *Path_NodeTypeName(int type)
{
    if (type < 0 || type >= PATH_NODE_TYPE_COUNT)
        return PATH_NODE_TYPES[NODE_BADNODE].name;
    return PATH_NODE_TYPES[type].name;
}

int Path_NodeTypeForClassname(const char *classname)
{
    // Row 0 has a null classname, so the search starts at 1. The match is exact, case included.
    for (int type = 1; type < PATH_NODE_TYPE_COUNT; ++type)
        if (!strcmp(PATH_NODE_TYPES[type].classname, classname))
            return type;
    return -1;
}
