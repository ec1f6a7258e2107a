// Stand-in for the client game's entity table and entity tree until the client game exists.
#include "clientgame/clientgame.h"

#include <string.h>

namespace
{
// One table serves both the lookup by number and the box query, which scans it in place of a tree.
// Only local client 0 has entities.
centity cg_physEntities[CG_PHYS_ENTITY_COUNT];

// Every entity knows its number from the start.
const bool cg_physEntitiesNumbered = []
{
    for (int n = 0; n < CG_PHYS_ENTITY_COUNT; ++n)
        cg_physEntities[n].number = n;
    return true;
}();

// Bounds that merely meet count as touching: an entity starting at 10 touches a box ending at 10.
bool Touches(const centity &ent, const float *mins, const float *maxs)
{
    for (int i = 0; i < 3; ++i)
    {
        if (ent.absmin[i] > maxs[i] || mins[i] > ent.absmax[i])
            return false;
    }
    return true;
}
}   // namespace

centity *CG_GetEntity(int localClientNum, int number)
{
    if (localClientNum != 0 || number < 0 || number >= CG_PHYS_ENTITY_COUNT)
        return nullptr;
    return &cg_physEntities[number];
}

// The count is zeroed before the checks, so a refused query reads as empty. Numbers come in
// ascending order, and the highest are dropped when the list is full.
int CG_QueryEntityTree(int localClientNum, CgEntityQuery *query)
{
    query->count = 0;
    if (localClientNum != 0 || !query->list || !query->mins || !query->maxs)
        return 0;
    for (int n = 0; n < CG_PHYS_ENTITY_COUNT && query->count < query->capacity; ++n)
    {
        const centity &ent = cg_physEntities[n];
        if (ent.linked && (ent.contents & query->contentsMask) && Touches(ent, query->mins, query->maxs))
            query->list[query->count++] = n;
    }
    return query->count;
}

void CG_ResetPhysEntities()
{
    // This wipes the numbers too, so they are written again below.
    memset(cg_physEntities, 0, sizeof(cg_physEntities));
    for (int n = 0; n < CG_PHYS_ENTITY_COUNT; ++n)
        cg_physEntities[n].number = n;
}
