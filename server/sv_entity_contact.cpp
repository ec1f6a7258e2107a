// Whether a box touches an entity.
#include "server/server.h"

#include <math.h>

namespace
{
enum
{
    SVF_CYLINDER = 0x20,
    SVF_DISK = 0x40,
};

constexpr float DISK_RING_WIDTH = 64.0f;

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

bool OverlapsHeight(const float *mins, const float *maxs, const GameEntity *ent)
{
    return maxs[2] >= ent->currentOrigin.z + ent->mins.z && mins[2] <= ent->currentOrigin.z + ent->maxs.z;
}

// Horizontal distances from the entity's origin to the nearest and the
// farthest point of the box.
void HorizontalReach(const float *mins, const float *maxs, const GameEntity *ent, float *nearest, float *farthest)
{
    const float ox = ent->currentOrigin.x;
    const float oy = ent->currentOrigin.y;
    const float nx = Clamp(ox, mins[0], maxs[0]) - ox;
    const float ny = Clamp(oy, mins[1], maxs[1]) - oy;
    *nearest = sqrtf(nx * nx + ny * ny);
    const float fx = FloatAbs(mins[0] - ox) > FloatAbs(maxs[0] - ox) ? mins[0] - ox : maxs[0] - ox;
    const float fy = FloatAbs(mins[1] - oy) > FloatAbs(maxs[1] - oy) ? mins[1] - oy : maxs[1] - oy;
    *farthest = sqrtf(fx * fx + fy * fy);
}
}   // namespace

int SV_EntityContact(const float *mins, const float *maxs, const GameEntity *ent)
{
    if (ent->svFlags & (SVF_CYLINDER | SVF_DISK))
    {
        if (!OverlapsHeight(mins, maxs, ent))
            return 0;
        const float radius = ent->maxs.x;
        float nearest, farthest;
        HorizontalReach(mins, maxs, ent, &nearest, &farthest);
        if (nearest > radius)
            return 0;
        if ((ent->svFlags & SVF_DISK) && farthest < radius - DISK_RING_WIDTH)
            return 0;
        return 1;
    }
    const Vec3 centre = {(mins[0] + maxs[0]) * 0.5f, (mins[1] + maxs[1]) * 0.5f, (mins[2] + maxs[2]) * 0.5f};
    const Vec3 half = {maxs[0] - centre.x, maxs[1] - centre.y, maxs[2] - centre.z};
    const Vec3 negHalf = {-half.x, -half.y, -half.z};
    const Vec3 zero = {0, 0, 0};
    TraceResult trace;
    CM_ClearTraceResult(&trace);
    CM_TransformedBoxTrace(&trace, centre, centre, negHalf, half, SV_ClipHandleForEntity(ent), -1, ent->currentOrigin,
                           ent->bmodel ? ent->currentAngles : zero);
    return trace.startsolid ? 1 : 0;
}
