// What the physics debug drawing uses of the client: its debug-line pools,
// their readiness and the switch that lets the debug views draw. Included
// through client/client.h.
#pragma once

#include "core/core.h"

enum
{
    CL_DEBUG_LINE_POOL_CAPACITY = 2048,   // lines the stand-in pool holds at most
};

struct ClDebugLine
{
    Vec3 start;
    Vec3 end;
    float colour[4];
    int depthTest;
    int duration;   // frames
};

struct ClDebugLinePool
{
    int capacity;
    int count;
    int dropped;   // lines refused because the pool was full
    ClDebugLine lines[CL_DEBUG_LINE_POOL_CAPACITY];
};

// Creates the client and server debug-line pools when missing; true when they exist.
bool CL_InitDebugLines();
// Appends one line unless the pool is full.
void CL_AddDebugLineToPool(ClDebugLinePool *pool, const float *colour, const Vec3 &start, const Vec3 &end,
                           int depthTest, int duration);
ClDebugLinePool *CL_GetClientDebugLinePool();
// Set while the client's debug views may draw.
bool CL_IsDebugDrawActive();

// Stand-in until the client's debug drawing exists: tests set the pools' readiness, the switch and the capacity.
void CL_ResetDebugLineStandIn(bool poolsAvailable, bool drawActive, int capacity);
