// Stand-in until the client game's debug drawing exists: boxes are recorded, not drawn.
#include "clientgame/clientgame.h"

#include <string.h>

namespace
{
// Both box calls fill a CgDebugBoxCall and pass it to Record, which keeps the first ones and
// counts them all.
CgDebugBoxRecord cg_debugBoxes;

// The count runs on past the array: after 70 calls it is 70 with 64 boxes kept, so readers must
// cap their index.
void Record(const CgDebugBoxCall &call)
{
    if (cg_debugBoxes.count < CG_DEBUG_BOX_RECORD_MAX)
        cg_debugBoxes.boxes[cg_debugBoxes.count] = call;
    ++cg_debugBoxes.count;
}

// A null colour is stored as four zeros.
void CopyColour(float *out, const float *colour)
{
    for (int i = 0; i < 4; ++i)
        out[i] = colour ? colour[i] : 0.0f;
}
}   // namespace

// Takes maxs before origin and mins, unlike the rotated call; swapped arguments would still
// compile.
void CG_DebugBox(const Vec3 &maxs, const Vec3 &origin, const Vec3 &mins, const float *colour, int depthTest, int frames)
{
    CgDebugBoxCall call = {};
    call.axis = Axis3{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    call.origin = origin;
    call.mins = mins;
    call.maxs = maxs;
    CopyColour(call.colour, colour);
    call.depthTest = depthTest;
    call.frames = frames;
    Record(call);
}

void CG_DebugRotatedBox(const Axis3 &axis, const Vec3 &origin, const Vec3 &mins, const Vec3 &maxs, const float *colour)
{
    CgDebugBoxCall call = {};
    call.rotated = true;
    call.axis = axis;
    call.origin = origin;
    call.mins = mins;
    call.maxs = maxs;
    CopyColour(call.colour, colour);
    call.depthTest = 1;
    call.frames = 1;
    Record(call);
}

CgDebugBoxRecord *CG_GetDebugBoxRecord()
{
    return &cg_debugBoxes;
}

void CG_ResetDebugBoxRecord()
{
    memset(&cg_debugBoxes, 0, sizeof(cg_debugBoxes));
}
