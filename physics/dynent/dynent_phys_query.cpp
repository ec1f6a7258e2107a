// The sector box query of the dynamic entities as the physics world query asks it.
#include "physics/physics.h"

int DynEnt_SectorBoxQuery(int list, const float *mins, const float *maxs, DynEntId *out, int capacity)
{
    DynEntSectorQuery query = {{mins[0], mins[1], mins[2]}, {maxs[0], maxs[1], maxs[2]}, -1, out, capacity, 0};
    return DynEnt_SectorBoxQuery(list, &query);
}
