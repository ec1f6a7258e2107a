// Stand-in for the client game's entity table, entity tree and destructible damage until the client game exists.
#include "clientgame/clientgame.h"

#include <string.h>

namespace
{
centity cg_physEntities[CG_PHYS_ENTITY_COUNT];
CgDestructibleDamageLog cg_destructibleDamage;

// Every entity knows its number from the start.
const bool cg_physEntitiesNumbered = []
{
    for (int n = 0; n < CG_PHYS_ENTITY_COUNT; ++n)
        cg_physEntities[n].number = n;
    return true;
}();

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

void CG_DestructibleDamage(const float *origin, const float *direction, int amount, int meansOfDeath, int piece,
                           centity *ent)
{
    if (cg_destructibleDamage.count < CG_DESTRUCTIBLE_DAMAGE_RECORDS)
    {
        CgDestructibleDamageCall &call = cg_destructibleDamage.calls[cg_destructibleDamage.count];
        call.origin = Vec3{origin[0], origin[1], origin[2]};
        call.direction = Vec3{direction[0], direction[1], direction[2]};
        call.amount = amount;
        call.meansOfDeath = meansOfDeath;
        call.piece = piece;
        call.ent = ent;
    }
    ++cg_destructibleDamage.count;
}

const CgDestructibleDamageLog *CG_GetDestructibleDamageLog()
{
    return &cg_destructibleDamage;
}

void CG_ResetPhysEntities()
{
    memset(cg_physEntities, 0, sizeof(cg_physEntities));
    for (int n = 0; n < CG_PHYS_ENTITY_COUNT; ++n)
        cg_physEntities[n].number = n;
    memset(&cg_destructibleDamage, 0, sizeof(cg_destructibleDamage));
}
