// Stand-in until the client's debug drawing exists: the server-side string pool, recorded for tests to read.
#include "client/client.h"

#include <string.h>

#include "core/core.h"

namespace
{
// Keeps debug texts in one fixed array in static memory. Adding fills the next slot and advances
// the count; nothing here removes single entries, so the pool fills up until a reset empties it.
// Whether the pools exist is tracked in separate flags, which adding does not consult.
ClDebugStringPool cl_serverDebugStrings = {CL_DEBUG_STRING_POOL_CAPACITY, 0, 0, false, {}};
bool cl_debugStringPoolsAvailable = true;
bool cl_debugStringPoolsCreated;
}   // namespace

bool CL_InitDebugStrings()
{
    if (!cl_debugStringPoolsCreated && cl_debugStringPoolsAvailable)
        cl_debugStringPoolsCreated = true;
    return cl_debugStringPoolsCreated;
}

bool CL_AddDebugStringToPool(ClDebugStringPool *pool, const Vec3 &origin, const float *colour, float scale,
                             const char *text, int duration)
{
    if (!pool)
        return false;
    // The second test guards the array itself, since a reset may set a larger capacity: with 200
    // set, the 129th text is still refused.
    if (pool->count >= pool->capacity || pool->count >= CL_DEBUG_STRING_POOL_CAPACITY)
    {
        ++pool->dropped;
        return false;
    }
    ClDebugString &entry = pool->strings[pool->count++];
    entry.origin = origin;
    for (int i = 0; i < 4; ++i)
        entry.colour[i] = colour[i];
    entry.scale = scale;
    I_strncpyz(entry.text, text, sizeof(entry.text));
    entry.duration = duration;
    return true;
}

ClDebugStringPool *CL_GetServerDebugStringPool()
{
    return &cl_serverDebugStrings;
}

void CL_ResetServerDebugStringStandIn(bool poolsAvailable, int capacity)
{
    memset(&cl_serverDebugStrings, 0, sizeof(cl_serverDebugStrings));
    cl_serverDebugStrings.capacity = capacity;
    cl_debugStringPoolsAvailable = poolsAvailable;
    // Lets the next CL_InitDebugStrings decide again from the new availability.
    cl_debugStringPoolsCreated = false;
}
