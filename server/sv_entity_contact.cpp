// Whether a box touches an entity.
#include "server/server.h"

namespace
{
enum
{
    SVF_CYLINDER = 0x20,
    SVF_DISK = 0x40,
};

constexpr float DISK_RING_WIDTH = 64.0f;

// The squared horizontal distance from the box's centre to the entity's
// origin, and half the box's width in x: the shaped triggers measure a
// toucher from its centre.
float CentreDistanceSq(const float *mins, const float *maxs, const GameEntity *ent, float *halfWidth)
{
    const float cx = (mins[0] + maxs[0]) * 0.5f;
    const float cy = (mins[1] + maxs[1]) * 0.5f;
    *halfWidth = maxs[0] - cx;
    const float dx = cx - ent->currentOrigin.x;
    const float dy = cy - ent->currentOrigin.y;
    return dx * dx + dy * dy;
}
bool WithinBounds(const float *mins, const float *maxs, const GameEntity *ent)
{
    const float origin[3] = {ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z};
    const float entMins[3] = {ent->mins.x, ent->mins.y, ent->mins.z};
    const float entMaxs[3] = {ent->maxs.x, ent->maxs.y, ent->maxs.z};
    for (int i = 0; i < 3; ++i)
    {
        if (mins[i] > origin[i] + entMaxs[i] || maxs[i] < origin[i] + entMins[i])
            return false;
    }
    return true;
}
}   // namespace

int SV_EntityContact(const float *mins, const float *maxs, const GameEntity *ent)
{
    if (ent->svFlags & SVF_CYLINDER)
    {
        if (maxs[2] < ent->currentOrigin.z + ent->mins.z || mins[2] > ent->currentOrigin.z + ent->maxs.z)
            return 0;
        float half;
        const float distSq = CentreDistanceSq(mins, maxs, ent, &half);
        const float reach = half + ent->maxs.x;
        return distSq < reach * reach ? 1 : 0;
    }
    if (ent->svFlags & SVF_DISK)
    {
        // The disk's bounds reach 64 units past its circle: a toucher within
        // them counts once the whole of it is outside the circle, so the
        // trigger fires on leaving it.
        if (!WithinBounds(mins, maxs, ent))
            return 0;
        float half;
        const float distSq = CentreDistanceSq(mins, maxs, ent, &half);
        const float circle = half + ent->maxs.x - DISK_RING_WIDTH;
        return distSq >= circle * circle ? 1 : 0;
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
