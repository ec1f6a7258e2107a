// The game's traces: thin wrappers over the server's traces that fix the
// pass rules, the locational flag and the static models each kind wants.
#include "game/g_local.h"
#include "server/server.h"

namespace
{
// The traces that fill a result set up their ignore rules from the pass entity and forward to one
// server trace. Capsule traces keep their box and leave the locational flag and static models off;
// the locational ones shrink the box to a point and switch both on. The sight test fills no result
// and stops at the first blocker it finds.
const Vec3 kPointBox = {0.0f, 0.0f, 0.0f};
}   // namespace

void G_TraceCapsule(TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
                    int passEntityNum, int contentMask, const TraceGeometryEntry *collisionList, int collisionCount)
{
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, passEntityNum);
    SV_Trace(results, start, mins, maxs, end, &ignore, contentMask, 0, nullptr, 0, collisionList, collisionCount);
}

void G_LocationalTrace(TraceResult *results, const Vec3 &start, const Vec3 &end, int passEntityNum, int contentMask,
                       const uint8_t *priorityMap)
{
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, passEntityNum);
    SV_Trace(results, start, kPointBox, kPointBox, end, &ignore, contentMask, 1, priorityMap, 1);
}

void G_LocationalTraceAllowChildren(TraceResult *results, const Vec3 &start, const Vec3 &end, int passEntityNum,
                                    const uint8_t *priorityMap)
{
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, passEntityNum);
    // Has to come after SV_InitTraceIgnore, which sets up the record; set earlier, the 0 could be
    // overwritten.
    ignore.ignoreChildren = 0;
    SV_Trace(results, start, kPointBox, kPointBox, end, &ignore, G_LOCATIONAL_CHILDREN_MASK, 1, priorityMap, 1);
}

int G_SightTrace(const Vec3 &start, const Vec3 &end, int passEntityNum, int passEntityNum2, int contentMask)
{
    // Nonzero means blocked here, but clear in the static-model test below, hence the opposite
    // conditions.
    if (CM_BoxSightTrace(0, start, end, kPointBox, kPointBox, 0, contentMask))
        return 0;
    if (!CM_SightTraceStaticModels(start, end, contentMask))
        return 0;
    // Both pass entities go into the walk, so neither the viewer nor the target blocks the line
    // between them.
    PointSightWalk walk = {start, end, {passEntityNum, passEntityNum2}, contentMask, 0};
    return SV_SightTraceEntitiesInSectors(&walk, 1, start, end) ? 0 : 1;
}
