// The server-side debug-string pool that the server game's entity
// information writes 3-D texts into. Included through client/client.h.
#pragma once

#include "core/core.h"

enum
{
    CL_DEBUG_STRING_POOL_CAPACITY = 128,
    CL_DEBUG_STRING_MAX_CHARS = 95,   // longer texts are cut
};

struct ClDebugString
{
    Vec3 origin;
    float colour[4];
    float scale;
    char text[CL_DEBUG_STRING_MAX_CHARS + 1];
    int duration;   // frames; 0 this frame only
};

struct ClDebugStringPool
{
    int capacity;
    int count;
    int dropped;   // strings refused because the pool was full
    bool used;     // the server game added to it since the client last took it
    ClDebugString strings[CL_DEBUG_STRING_POOL_CAPACITY];
};

// Creates the client and server debug-string pools when missing; true when they exist.
bool CL_InitDebugStrings();
// Appends one string unless the pool is full; false when it was refused.
bool CL_AddDebugStringToPool(ClDebugStringPool *pool, const Vec3 &origin, const float *colour, float scale,
                             const char *text, int duration);
ClDebugStringPool *CL_GetServerDebugStringPool();

// Stand-in until the client's debug drawing exists: tests set whether the pools can exist and the server pool's size.
void CL_ResetServerDebugStringStandIn(bool poolsAvailable, int capacity);
