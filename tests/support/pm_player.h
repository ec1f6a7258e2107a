// A player standing ready to move, as the tests, the movement runner and the
// movement benchmark start one: normal movement, gravity 800, speed 190,
// standing eye height, no ground yet.
#pragma once

#include <string.h>

#include "gameshared/gameshared.h"

namespace pmsupport
{
inline void ReadyPlayer(PlayerState *ps, const Vec3 &origin, const Vec3 &angles = {0, 0, 0})
{
    memset(ps, 0, sizeof(*ps));
    ps->pm_type = PM_NORMAL;
    ps->gravity = 800;
    ps->speed = 190;
    ps->groundEntityNum = ENTITYNUM_NONE;
    ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
    ps->viewHeightCurrent = PM_VIEWHEIGHT_STAND;
    ps->moveSpeedScaleMultiplier = 1.0f;
    ps->clientNum = 0;
    ps->origin[0] = origin.x;
    ps->origin[1] = origin.y;
    ps->origin[2] = origin.z;
    ps->viewangles[0] = angles.x;
    ps->viewangles[1] = angles.y;
    ps->viewangles[2] = angles.z;
}
} // namespace pmsupport
