// What the wind needs of the renderer and the client game before they exist.
#include "gameshared/bg_wind.h"

namespace
{
WindInputs windInputs;
Vec3 viewOrigin;
Vec3 viewForward{1.0f, 0.0f, 0.0f};
}   // namespace

// Stand-in: the renderer keeps its wind inputs here until its foliage and grass shading read them.
WindInputs *R_GetWindInputs()
{
    return &windInputs;
}

// Stand-in: the client game's view; tests place the viewer with CG_SetViewStandIn.
Vec3 CG_ViewOrigin(int)
{
    return viewOrigin;
}

Vec3 CG_ViewForward(int)
{
    return viewForward;
}

void CG_SetViewStandIn(const Vec3 &origin, const Vec3 &forward)
{
    viewOrigin = origin;
    viewForward = forward;
}
