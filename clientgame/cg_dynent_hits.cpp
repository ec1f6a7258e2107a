// Stand-in until the client game exists: the hit fields of the entities and the media, set by tests.
#include "clientgame/clientgame.h"

#include <string.h>

namespace
{
// Keeps the hit fields of each entity number and one set of media in static tables. The entity
// getters go through Entity, which fills in the client numbers on first use and turns a number
// outside the table into null.
CgHitEntity cg_hitEntities[CG_PHYS_ENTITY_COUNT];
CgHitMedia cg_hitMedia;
// Zeroed storage alone would give every entity client number 0, so the first lookup has to run the
// reset.
bool cg_hitSeamReady;

void ResetEntities()
{
    memset(cg_hitEntities, 0, sizeof(cg_hitEntities));
    for (int i = 0; i < CG_PHYS_ENTITY_COUNT; ++i)
        cg_hitEntities[i].clientNumber = i;
    cg_hitSeamReady = true;
}

const CgHitEntity *Entity(int entityNumber)
{
    if (!cg_hitSeamReady)
        ResetEntities();
    return entityNumber >= 0 && entityNumber < CG_PHYS_ENTITY_COUNT ? &cg_hitEntities[entityNumber] : nullptr;
}
}   // namespace

const CgHitWeapon *CG_GetEntityWeapon(int /*localClient*/, int entityNumber)
{
    const CgHitEntity *e = Entity(entityNumber);
    return e && e->hasWeapon ? &e->weapon : nullptr;
}

// The outputs stay untouched when it returns false.
bool CG_GetEntityEye(int /*localClient*/, int entityNumber, Vec3 *origin, Axis3 *axis)
{
    const CgHitEntity *e = Entity(entityNumber);
    if (!e || !e->hasEye)
        return false;
    *origin = e->eyeOrigin;
    *axis = e->eyeAxis;
    return true;
}

int CG_GetEntityClientNumber(int /*localClient*/, int entityNumber)
{
    const CgHitEntity *e = Entity(entityNumber);
    // A number outside the table comes back unchanged: 5000 gives 5000.
    return e ? e->clientNumber : entityNumber;
}

int CG_GetEntityRagdoll(int /*localClient*/, int entityNumber)
{
    const CgHitEntity *e = Entity(entityNumber);
    return e ? e->ragdoll : 0;
}

const CgHitMedia *CG_GetHitMedia()
{
    return &cg_hitMedia;
}

CgHitEntity *CG_GetHitEntity(int entityNumber)
{
    // The table itself is not const, so writing through the cast pointer is allowed.
    return const_cast<CgHitEntity *>(Entity(entityNumber));
}

CgHitMedia *CG_GetHitMediaForWrite()
{
    return &cg_hitMedia;
}

void CG_ResetHitSeam()
{
    ResetEntities();
    memset(&cg_hitMedia, 0, sizeof(cg_hitMedia));
}
