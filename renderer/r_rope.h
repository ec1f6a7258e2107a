// What the ropes ask of the renderer: the view-frustum planes rope culling
// tests, the bounds test before a rope is drawn, and the frame's rope list.
// Included through renderer/renderer.h.
#pragma once

#include "core/core.h"

struct Material;

enum
{
    R_ROPE_FRUSTUM_PLANES_MAX = 6,
    R_ROPE_LIST_MAX = 96,
};

// A point p is in front of the plane when dot(normal, p) + dist >= 0.
struct RFrustumPlane
{
    Vec3 normal;
    float dist;
};

// The view-frustum planes of local client 0; returns their count.
int R_GetRopeFrustumPlanes(const RFrustumPlane **planes);
// True when the box lies wholly behind one of the local client's view planes.
bool R_CullRopeBounds(int localClientNum, const Vec3 &mins, const Vec3 &maxs);

struct RRopeDraw
{
    float halfWidthStart;
    float halfWidthEnd;
    Material *material;
    int segmentCount;
    const Vec3 *samples;   // segmentCount + 1
    int visibility;
};
// Adds a rope to this frame's list.
void R_AddRopeToList(const RRopeDraw &rope);

// Stand-in until the renderer's scene exists: the planes are set by tests (none: nothing is culled) and the ropes added
// are recorded.
void R_SetRopeFrustumPlanes(const RFrustumPlane *planes, int count);
struct RRopeListRecord
{
    int count;   // every call; the first R_ROPE_LIST_MAX are kept
    RRopeDraw ropes[R_ROPE_LIST_MAX];
    Vec3 endSamples[R_ROPE_LIST_MAX][2];   // the first and last sample of each kept rope
};
const RRopeListRecord *R_GetRopeListRecord();
void R_ResetRopeSeam();
