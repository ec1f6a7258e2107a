// Stand-in until the client's debug drawing exists: one recorded pool; tests set its readiness and the switch.
#include "client/client.h"

#include <string.h>

namespace
{
// Keeps one fixed array of debug lines, filled from the front: adding takes the slot at count, and
// a line refused for lack of room only raises dropped. Creation is just a flag that stays set
// until CL_ResetDebugLineStandIn, which also empties the pool.
ClDebugLinePool cl_clientDebugLines = {CL_DEBUG_LINE_POOL_CAPACITY, 0, 0, {}};
bool cl_debugPoolsAvailable = true;
bool cl_debugPoolsCreated;
bool cl_debugDrawActive;
}   // namespace

bool CL_InitDebugLines()
{
    if (!cl_debugPoolsCreated && cl_debugPoolsAvailable)
        cl_debugPoolsCreated = true;
    return cl_debugPoolsCreated;
}

void CL_AddDebugLineToPool(ClDebugLinePool *pool, const float *colour, const Vec3 &start, const Vec3 &end,
                           int depthTest, int duration)
{
    if (!pool)
        return;
    // The capacity comes from the reset call and may exceed the array, so both limits are tested:
    // with 5000 asked for, lines still stop at 2048.
    if (pool->count >= pool->capacity || pool->count >= CL_DEBUG_LINE_POOL_CAPACITY)
    {
        ++pool->dropped;
        return;
    }
    ClDebugLine &line = pool->lines[pool->count++];
    line.start = start;
    line.end = end;
    for (int i = 0; i < 4; ++i)
        line.colour[i] = colour[i];
    line.depthTest = depthTest;
    line.duration = duration;
}

ClDebugLinePool *CL_GetClientDebugLinePool()
{
    return &cl_clientDebugLines;
}

bool CL_IsDebugDrawActive()
{
    return cl_debugDrawActive;
}

void CL_ResetDebugLineStandIn(bool poolsAvailable, bool drawActive, int capacity)
{
    memset(&cl_clientDebugLines, 0, sizeof(cl_clientDebugLines));
    cl_clientDebugLines.capacity = capacity;
    cl_debugPoolsAvailable = poolsAvailable;
    cl_debugPoolsCreated = false;
    cl_debugDrawActive = drawActive;
}
