// Services that other subsystems use of the collision model: the per-thread
// trace record type, the geometry visitor's construction and the loaded map's
// records. No map is loaded until the collision model reads one.
#include "collision/collision.h"

#include <string.h>

struct CollisionMapRecord
{
    const char *name;
    int isInUse;
    const char *entityString;
};

namespace
{
CollisionMapRecord cm;
ComWorldRecord comWorld;
} // namespace

void CM_InitGeomVisitor(colgeom_visitor_inlined_t *visitor)
{
    memset(visitor, 0, sizeof(*visitor));
    for (int i = 0; i < 3; ++i)
    {
        visitor->mins[i] = 1e38f;
        visitor->maxs[i] = -1e38f;
    }
}

CollisionMapRecord *CM_GetCollisionMapRecord()
{
    return &cm;
}

void CM_ClearCollisionMapRecord()
{
    const char *name = cm.name;
    memset(&cm, 0, sizeof(cm));
    cm.name = name;
}

bool CM_IsCollisionMapInUse()
{
    return cm.isInUse != 0;
}

ComWorldRecord *CM_GetWorldRecord()
{
    return &comWorld;
}

bool CM_IsWorldInUse()
{
    return comWorld.isInUse != 0;
}

