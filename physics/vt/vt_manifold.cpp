// Contact manifolds of the library's contact pairs.
#include "physics/vt/vt_local.h"

int VT_ManifoldListPointCount(const VT_Manifold *list)
{
    int points = 0;
    for (const VT_Manifold *m = list; m; m = m->next)
        points += m->pointCount;
    return points;
}
