// Stand-in until the client game's view exists: a settable view origin, forward direction and scale factor.
#include "clientgame/clientgame.h"

namespace
{
CgLocalView cg_standInView = {{0, 0, 0}, {1, 0, 0}, 1.0f};
}   // namespace

void CG_GetLocalViewForEntInfo(CgLocalView *view)
{
    *view = cg_standInView;
}

void CG_SetStandInLocalView(const Vec3 &origin, const Vec3 &forward, float scale)
{
    cg_standInView = {origin, forward, scale};
}

void CG_ResetStandInLocalView()
{
    cg_standInView = {{0, 0, 0}, {1, 0, 0}, 1.0f};
}

Vec3 CL_DebugViewOrigin()
{
    return cg_standInView.origin;
}
