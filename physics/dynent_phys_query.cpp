// Stand-in for the dynamic entities until they exist: no entity in any box, and a record of the simulations asked for.
#include "physics/physics.h"

namespace
{
DynEntCreateLog dynent_createLog;
}   // namespace

int DynEnt_SectorBoxQuery(int, const float *, const float *, DynEntId *, int)
{
    return 0;
}

DynEntDef *DynEnt_GetEntityDef(DynEntId, int)
{
    return nullptr;
}

DynEntPose *DynEnt_GetClientPose(DynEntId, int)
{
    return nullptr;
}

DynEntClient *DynEnt_GetClientEntity(DynEntId, int)
{
    return nullptr;
}

void DynEntCl_CreatePhysObj(DynEntDef *def, DynEntClient *, DynEntPose *)
{
    ++dynent_createLog.count;
    dynent_createLog.lastDef = def;
}

const DynEntCreateLog *DynEntCl_GetCreateLog()
{
    return &dynent_createLog;
}
