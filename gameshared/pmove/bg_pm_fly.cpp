// Noclip, the free-flying camera, spectators and the dead.
#include "gameshared/pmove/bg_pmove_local.h"

#include "core/core.h"

namespace
{
// The up move of the flying types: the lean buttons fly down and up.
float PM_FlyUpMove(const UserCmd &cmd)
{
    float up = 0.0f;
    if (cmd.buttons & BUTTON_LEAN_RIGHT)
        up += 127.0f;
    if (cmd.buttons & BUTTON_LEAN_LEFT)
        up -= 127.0f;
    return up;
}

// Friction of the collision-free flight, on all three axes.
void PM_FlyFriction(PlayerState *ps, const PmoveLocals *pml)
{
    Vec3 &velocity = PmVec(ps->velocity);
    const float speed = Vec3Length(velocity);
    if (speed < 1.0f)
    {
        velocity = Vec3{0.0f, 0.0f, 0.0f};
        return;
    }
    const float stopspeed = bgdvar.stopspeed->current.value;
    const float control = speed < stopspeed ? stopspeed : speed;
    const float drop = bgdvar.friction->current.value * 1.5f * control * pml->frametime;
    float newspeed = speed - drop;
    if (newspeed < 0.0f)
        newspeed = 0.0f;
    velocity = Vec3Scale(velocity, newspeed / speed);
}

void PM_FlyAccelerateAndMove(PmoveContext *pm, PmoveLocals *pml, const Vec3 &wishvel)
{
    PlayerState *ps = pm->ps;
    Vec3 wishdir = wishvel;
    const float wishspeed = Vec3Normalize(wishdir) * PM_CmdScaleFly(pm, &pm->cmd);
    PM_Accelerate(ps, pml, wishdir, wishspeed, 9.0f);
    PmVec(ps->origin) = Vec3Mad(PmVec(ps->origin), pml->frametime, PmVec(ps->velocity));
}
}   // namespace

void PM_NoclipMove(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
    PM_FlyFriction(ps, pml);
    const float fmove = pm->cmd.forwardmove;
    const float rmove = pm->cmd.rightmove;
    const float umove = PM_FlyUpMove(pm->cmd);
    Vec3 wishvel = Vec3Scale(pml->forward, fmove);
    wishvel = Vec3Mad(wishvel, rmove, pml->right);
    wishvel = Vec3Mad(wishvel, umove, pml->up);
    PM_FlyAccelerateAndMove(pm, pml, wishvel);
}

void PM_UFOMove(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
    const float fmove = pm->cmd.forwardmove;
    const float rmove = pm->cmd.rightmove;
    const float umove = PM_FlyUpMove(pm->cmd);
    // The camera stops at once when the input stops.
    if (fmove == 0.0f && rmove == 0.0f && umove == 0.0f)
        PmVec(ps->velocity) = Vec3{0.0f, 0.0f, 0.0f};
    else
        PM_FlyFriction(ps, pml);
    // Forward stays level whatever the pitch: at right angles to the right.
    Vec3 level = Vec3Cross(Vec3{0.0f, 0.0f, 1.0f}, pml->right);
    Vec3Normalize(level);
    Vec3 wishvel = Vec3Scale(level, fmove);
    wishvel = Vec3Mad(wishvel, rmove, pml->right);
    wishvel.z += umove;
    PM_FlyAccelerateAndMove(pm, pml, wishvel);
}

void PM_SpectatorMove(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    PM_Friction(ps, pml);
    const float fmove = pm->cmd.forwardmove;
    const float rmove = pm->cmd.rightmove;
    const float umove = PM_FlyUpMove(pm->cmd);
    // The walking scale knows only the forward and right moves; for a pure
    // rise or descent it would be 0 and the up and down buttons would do
    // nothing, so that move takes the flying scale.
    float scale = PM_CmdScale(ps, &pm->cmd);
    if (fmove == 0.0f && rmove == 0.0f)
        scale = PM_CmdScaleFly(pm, &pm->cmd);
    Vec3 wishvel = Vec3Scale(pml->forward, fmove);
    wishvel = Vec3Mad(wishvel, rmove, pml->right);
    wishvel.z += umove;
    Vec3 wishdir = wishvel;
    const float wishspeed = Vec3Normalize(wishdir) * scale;
    PM_Accelerate(ps, pml, wishdir, wishspeed, 8.0f);
    PM_StepSlideMove(pm, pml, false);
}

void PM_DeadMove(PlayerState *ps, PmoveLocals *pml)
{
    if (!pml->walking)
        return;
    Vec3 &velocity = PmVec(ps->velocity);
    const float speed = Vec3Length(velocity);
    if (speed <= 20.0f)
    {
        velocity = Vec3{0.0f, 0.0f, 0.0f};
        return;
    }
    velocity = Vec3Scale(velocity, (speed - 20.0f) / speed);
}
