// Stand-in until the renderer's scene exists: frustum planes set by tests, the rope list recorded.
#include "renderer/renderer.h"

#include <string.h>

namespace
{
// Keeps one plane set and one rope list in file-wide state. Culling tests boxes against the planes
// last set, and added ropes pile up in the record until a reset empties both. Nothing here locks
// that state.
RFrustumPlane r_ropePlanes[R_ROPE_FRUSTUM_PLANES_MAX];
int r_ropePlaneCount;
RRopeListRecord r_ropeList;
}   // namespace

int R_GetRopeFrustumPlanes(const RFrustumPlane **planes)
{
    *planes = r_ropePlanes;
    return r_ropePlaneCount;
}

bool R_CullRopeBounds(int localClientNum, const Vec3 &mins, const Vec3 &maxs)
{
    if (localClientNum != 0)
        return false;
    for (int i = 0; i < r_ropePlaneCount; ++i)
    {
        const RFrustumPlane &plane = r_ropePlanes[i];
        // The corner furthest along the normal decides.
        Vec3 corner;
        // With normal (1, 0, 0), dist -10 and a box reaching x = 8, the sum is -2, so even the
        // furthest corner is behind.
        for (int k = 0; k < 3; ++k)
            corner[k] = plane.normal[k] >= 0.0f ? maxs[k] : mins[k];
        if (plane.normal.x * corner.x + plane.normal.y * corner.y + plane.normal.z * corner.z + plane.dist < 0.0f)
            return true;
    }
    return false;
}

void R_AddRopeToList(const RRopeDraw &rope)
{
    // Counts past the limit too, so readers must clamp count before indexing.
    int slot = r_ropeList.count++;
    if (slot >= R_ROPE_LIST_MAX)
        return;
    r_ropeList.ropes[slot] = rope;
    // The record keeps only the samples pointer, so the end points are copied by value to outlive
    // the caller's array.
    r_ropeList.endSamples[slot][0] = rope.samples[0];
    r_ropeList.endSamples[slot][1] = rope.samples[rope.segmentCount];
}

void R_SetRopeFrustumPlanes(const RFrustumPlane *planes, int count)
{
    if (count < 0)
        count = 0;
    if (count > R_ROPE_FRUSTUM_PLANES_MAX)
        count = R_ROPE_FRUSTUM_PLANES_MAX;
    // With a count of 0, planes may be null.
    if (count)
        memcpy(r_ropePlanes, planes, sizeof(RFrustumPlane) * count);
    r_ropePlaneCount = count;
}

const RRopeListRecord *R_GetRopeListRecord()
{
    return &r_ropeList;
}

void R_ResetRopeSeam()
{
    r_ropePlaneCount = 0;
    memset(&r_ropeList, 0, sizeof(r_ropeList));
}
