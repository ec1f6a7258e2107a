// Services that other subsystems use of the collision model: the per-thread
// trace record type and the loaded map's records. No map is loaded until
// the collision model reads one.
#include "collision/collision.h"

#include <string.h>

#include "collision/cm_local.h"

// The start of the collision map: its name and in-use flag.
struct CollisionMapRecord
{
    const char *name;
    int isInUse;
};

namespace
{
ComWorldRecord comWorld;
} // namespace

CollisionMapRecord *CM_GetCollisionMapRecord()
{
    return reinterpret_cast<CollisionMapRecord *>(&cm_clipMap);
}

// The level shutdown paths clear the loaded collision map itself, so that
// the next load of any name builds it again. The world record goes with it:
// its arrays live in the same level memory or zone.
void CM_ClearCollisionMapRecord()
{
    const char *name = cm_clipMap.name;
    memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    cm_clipMap.name = name;
    memset(&comWorld, 0, sizeof(comWorld));
}

bool CM_IsCollisionMapInUse()
{
    return cm_clipMap.isInUse != 0;
}

ComWorldRecord *CM_GetWorldRecord()
{
    return &comWorld;
}

bool CM_IsWorldInUse()
{
    return comWorld.isInUse != 0;
}

