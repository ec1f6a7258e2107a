// The sector box query of the dynamic entities.
#include "physics/physics.h"

// Stand-in until the dynamic entities' collision sectors exist: no entity lies in any box.
int DynEnt_SectorBoxQuery(int, const float *, const float *, DynEntId *, int)
{
    return 0;
}
