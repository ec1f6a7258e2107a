// The sphere test the scene code culls by.
#include "renderer/r_backend_local.h"

// Reports a sphere as culled once it lies wholly behind one plane. With unit normals and radius 2,
// distance -3 culls but -2 does not.
bool R_CullSphereByPlanes(const float centre[3], float radius, const CullPlane *planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const CullPlane &plane = planes[i];
        float distance = plane.normal[0] * centre[0] + plane.normal[1] * centre[1] + plane.normal[2] * centre[2] +
                         plane.dist;
        if (distance < -radius)
            return true;
    }
    return false;
}
