// What the physics debug drawing uses of the client game's debug helpers:
// boxes drawn as debug lines, axis-aligned around an origin or in a rotated
// frame. Included through clientgame/clientgame.h.
#pragma once

#include "core/core.h"

// The twelve edges of the box from mins to maxs around origin.
void CG_DebugBox(const Vec3 &maxs, const Vec3 &origin, const Vec3 &mins, const float *colour, int depthTest,
                 int frames);
// The twelve edges of the box from mins to maxs in the frame (axis rows, origin).
void CG_DebugRotatedBox(const Axis3 &axis, const Vec3 &origin, const Vec3 &mins, const Vec3 &maxs, const float *colour);

// Stand-in until the client game's debug drawing exists: the boxes are recorded.
enum
{
    CG_DEBUG_BOX_RECORD_MAX = 64,
};

struct CgDebugBoxCall
{
    bool rotated;
    Axis3 axis;   // identity for an axis-aligned box
    Vec3 origin;
    Vec3 mins;
    Vec3 maxs;
    float colour[4];
    int depthTest;   // 1 for a rotated box
    int frames;      // 1 for a rotated box
};

struct CgDebugBoxRecord
{
    int count;   // every call; the first CG_DEBUG_BOX_RECORD_MAX are kept
    CgDebugBoxCall boxes[CG_DEBUG_BOX_RECORD_MAX];
};
CgDebugBoxRecord *CG_GetDebugBoxRecord();
void CG_ResetDebugBoxRecord();
