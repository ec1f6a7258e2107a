// Stand-in: path nodes as script objects until the path-node records exist.
#include "ai/ai.h"

#include "game/game.h"

namespace
{
const int SCR_CLASS_PATHNODE_OBJECT = 2;

// Kept as bytes because nodes are stepped by the registered stride, not by the size of PathNode.
uint8_t *g_nodeBase;
int g_nodeStride;
int g_nodeCount;
const char *const *g_nodeFieldNames;
int g_nodeFieldCount;
}   // namespace

// Keeps the pointer without copying the nodes, so the array must outlive its use here. Until this
// is called the base is null and Path_FieldNodeIndex answers -1.
void Path_SetNodesForFields(PathNode *base, int stride, int count)
{
    g_nodeBase = reinterpret_cast<uint8_t *>(base);
    g_nodeStride = stride;
    g_nodeCount = count;
}

void Path_SetFieldNamesForFields(const char *const *names, int count)
{
    g_nodeFieldNames = names;
    g_nodeFieldCount = count;
}

int Path_FieldNodeIndex(const PathNode *node)
{
    const uint8_t *at = reinterpret_cast<const uint8_t *>(node);
    if (!node || !g_nodeBase || at < g_nodeBase || g_nodeStride <= 0)
        return -1;
    const ptrdiff_t offset = at - g_nodeBase;
    // The pointer must fall on the start of a node. With a stride of 128, an offset of 256 gives
    // index 2, while 300 leaves a remainder of 44 and gives -1.
    if (offset % g_nodeStride || offset / g_nodeStride >= g_nodeCount)
        return -1;
    return (int)(offset / g_nodeStride);
}

PathNode *Scr_GetPathnode(unsigned index)
{
    ScrEntRef ref;
    if (!G_GetClassObjectParam(index, SCR_CLASS_PATHNODE_OBJECT, &ref) || ref.entnum >= g_nodeCount)
    {
        Scr_ParamError(index, SCRIPTINSTANCE_SERVER, "not a pathnode");
        return nullptr;
    }
    return reinterpret_cast<PathNode *>(g_nodeBase + ref.entnum * g_nodeStride);
}

void Scr_GetPathnodeField(unsigned nodeIndex, int fieldIndex)
{
    // Only records the call; the node index travels as a pointer value and must not be
    // dereferenced.
    g_fieldSeamLastCall =
        GFieldSeamCall{"Scr_GetPathnodeField", fieldIndex, reinterpret_cast<const void *>((uintptr_t)nodeIndex)};
}

const char *Path_GetScriptFieldName(int fieldIndex)
{
    return fieldIndex >= 0 && fieldIndex < g_nodeFieldCount ? g_nodeFieldNames[fieldIndex] : "";
}
