// Water levels, swimming and the undertow volumes.
#include "gameshared/pmove/bg_pmove_local.h"

#include <math.h>

#include "core/core.h"

namespace
{
struct UndertowVolume
{
    unsigned brushModel;
    Vec3 origin;
};

// Filled by the client game's entity spawner at level start; the movement
// code of both sides only reads it.
UndertowVolume s_undertow[PM_MAX_UNDERTOW_VOLUMES];
int s_undertowCount;

// The speed at which a swimmer who does not move floats up (negative: sinks),
// from how heavily the game has slowed the player.
float PM_WaterBuoyancySpeed(float moveSpeedScale)
{
    if (moveSpeedScale <= 0.5f)
        return -5.0f;
    const float e = moveSpeedScale < 1.5f ? moveSpeedScale : 1.5f;
    if (e > 1.0f)
        return 10.0f * e;
    return 5.0f - 20.0f * (1.0f - e);
}
}   // namespace

void PM_ClearUndertowVolumes()
{
    s_undertowCount = 0;
}

bool PM_AddUndertowVolume(unsigned brushModel, const Vec3 &origin)
{
    if (s_undertowCount >= PM_MAX_UNDERTOW_VOLUMES)
        return false;
    s_undertow[s_undertowCount].brushModel = brushModel;
    s_undertow[s_undertowCount].origin = origin;
    ++s_undertowCount;
    return true;
}

bool PM_InUndertow(const Vec3 &point)
{
    for (int i = 0; i < s_undertowCount; ++i)
        if (CM_PointInModelBrush(s_undertow[i].brushModel, point, s_undertow[i].origin))
            return true;
    return false;
}

int PM_GetWaterLevel(const PmoveContext *pm, const Vec3 &origin)
{
    float (*waterHeight)(const Vec3 &) = PM_Callbacks(pm).waterHeight;
    if (!waterHeight)
        return 0;
    const float height = waterHeight(origin);
    // Depths over the feet at which the player wades, swims and is under.
    static const float depths[5] = {60.0f, 54.0f, 45.0f, 24.0f, 3.0f};
    for (int i = 0; i < 5; ++i)
        if (height >= origin.z + depths[i])
            return 5 - i;
    return 0;
}

void PM_WaterMove(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    PM_Friction(ps, pml);

    const float scale = PM_CmdScale(ps, &pm->cmd) * bgdvar.player_waterSpeedScale->current.value;
    const float fmove = pm->cmd.forwardmove;
    const float rmove = pm->cmd.rightmove;
    Vec3 wishvel = Vec3Add(Vec3Scale(pml->forward, fmove), Vec3Scale(pml->right, rmove));
    // With the head under, looking up does not lift the swimmer.
    if (ps->waterLevel == 3 && wishvel.z >= 0.0f)
        wishvel.z = 0.0f;
    Vec3 wishdir = wishvel;
    const float wishspeed = Vec3Normalize(wishdir) * scale;

    if (ps->waterLevel > 3 && pm->cmd.forwardmove == 0 && pm->cmd.rightmove == 0)
    {
        // A heavy player sinks: the drift goes downward rather than being an
        // upward wish below the current speed, which would do nothing.
        const float buoyancy = PM_WaterBuoyancySpeed(ps->moveSpeedScaleMultiplier);
        const Vec3 drift = {0.0f, 0.0f, buoyancy < 0.0f ? -1.0f : 1.0f};
        PM_Accelerate(ps, pml, drift, fabsf(buoyancy), 2.0f);
    }
    PM_Accelerate(ps, pml, wishdir, wishspeed, 2.0f);
    if (PM_InUndertow(PmVec(ps->origin)))
        PM_Accelerate(ps, pml, Vec3{0.0f, 0.0f, -1.0f}, 200.0f, 2.0f);

    pml->walking = 0;
    pml->groundPlane = 0;
    PM_StepSlideMove(pm, pml, false);
    PM_SetMovementDir(pm, pml);
}
