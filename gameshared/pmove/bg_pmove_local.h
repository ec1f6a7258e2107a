// Internals of player movement: the scratch record of one step and the
// operations the movement files share.
#pragma once

#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/bg_misc.h"
#include "gameshared/pmove/bg_pmove.h"
#include "gameshared/weapon/bg_weapons.h"

// The player state keeps its vectors as float arrays.
inline Vec3 &PmVec(float *v)
{
    return *reinterpret_cast<Vec3 *>(v);
}
inline const Vec3 &PmVec(const float *v)
{
    return *reinterpret_cast<const Vec3 *>(v);
}

// Scratch record of one step, cleared at its start.
struct PmoveLocals
{
    Vec3 forward, right, up;
    float frametime;   // seconds
    int msec;
    int walking;
    int groundPlane;
    int almostGround;   // ground within reach below
    TraceResult groundTrace;
    float impactSpeed;   // largest speed into a surface during the slide move
    Vec3 previous_origin;
    Vec3 previous_velocity;
};

// The player boxes.
extern const Vec3 playerMins;         // (-15, -15, 0)
extern const Vec3 playerStandMaxs;    // (15, 15, 70)
extern const Vec3 playerCrouchMaxs;   // (15, 15, 50)
extern const Vec3 playerProneMaxs;    // (15, 15, 30)

// Driver (bg_pmove.cpp).
void PmoveSingle(PmoveContext *pm);
bool PM_WeaponFreezesMovement(const PlayerState *ps);
void PM_DropTimers(PlayerState *ps, PmoveLocals *pml);
void PM_UpdateAimWalk(PmoveContext *pm);
const PmoveCallbacks &PM_Callbacks(const PmoveContext *pm);

// Ground (bg_pm_ground.cpp).
void PM_GroundTrace(PmoveContext *pm, PmoveLocals *pml);
bool PM_CorrectAllSolid(PmoveContext *pm, PmoveLocals *pml, TraceResult *trace);
void PM_GroundTraceMissed(PmoveContext *pm, PmoveLocals *pml);

// Slide moves (bg_pm_slide.cpp).
enum
{
    PM_MAX_CLIP_PLANES = 8,
};
// The planes one slide move has met: a full list stops the player.
struct PmClipPlanes
{
    int count;
    Vec3 normals[PM_MAX_CLIP_PLANES];
};
bool PM_AddClipPlane(PmClipPlanes *planes, const Vec3 &normal);   // false when full
void PM_SortPlanes(PmClipPlanes *planes, const Vec3 &velocity);   // most opposed to the velocity first
void PM_ClipVelocity(const Vec3 &in, const Vec3 &normal, Vec3 &out);
void PM_ProjectVelocity(const Vec3 &velIn, const Vec3 &normal, Vec3 &velOut);
bool PM_SlideMove(PmoveContext *pm, PmoveLocals *pml, bool gravity);   // true when blocked
void PM_StepSlideMove(PmoveContext *pm, PmoveLocals *pml, bool gravity);

// Walking and air moves (bg_pm_walk.cpp).
void PM_Friction(PlayerState *ps, PmoveLocals *pml);
void PM_Accelerate(PlayerState *ps, const PmoveLocals *pml, const Vec3 &wishdir, float wishspeed, float accel);
float PM_CmdScale(const PlayerState *ps, const UserCmd *cmd);
float PM_CmdScaleFly(const PmoveContext *pm, const UserCmd *cmd);
float PM_CmdScaleWalk(const PmoveContext *pm, const UserCmd *cmd);
float PM_GetStanceSpeedScale(const PlayerState *ps);   // at the command time in commandTime
void PM_SetMovementDir(PmoveContext *pm, PmoveLocals *pml);
void PM_WalkMove(PmoveContext *pm, PmoveLocals *pml);
void PM_AirMove(PmoveContext *pm, PmoveLocals *pml);

// Jumping (bg_jump.cpp).
bool Jump_Check(PmoveContext *pm, PmoveLocals *pml);
void Jump_Start(PmoveContext *pm, PmoveLocals *pml, float height);
void Jump_AddEvent(PlayerState *ps, PmoveLocals *pml);
void Jump_PushOffLadder(PlayerState *ps, PmoveLocals *pml);
void Jump_ApplySlowdown(PlayerState *ps);
float Jump_GetLandFactor(PlayerState *ps);
void Jump_ClampVelocity(PlayerState *ps, const Vec3 &origin);

// Water and ladders (bg_pm_water.cpp, bg_pm_ladder.cpp).
int PM_GetWaterLevel(const PmoveContext *pm, const Vec3 &origin);
void PM_WaterMove(PmoveContext *pm, PmoveLocals *pml);
void PM_CheckLadderMove(PmoveContext *pm, PmoveLocals *pml);
void PM_LadderMove(PmoveContext *pm, PmoveLocals *pml);

// Flying, spectating and the dead (bg_pm_fly.cpp).
void PM_NoclipMove(PmoveContext *pm, PmoveLocals *pml);
void PM_UFOMove(PmoveContext *pm, PmoveLocals *pml);
void PM_SpectatorMove(PmoveContext *pm, PmoveLocals *pml);
void PM_DeadMove(PlayerState *ps, PmoveLocals *pml);

// Sprint, bayonet charge and foliage (bg_pm_sprint.cpp).
void PM_UpdateSprint(PmoveContext *pm, const PmoveLocals *pml);
int PM_GetSprintLeft(const PlayerState *ps, int now);
void PM_CheckMeleeCharge(PmoveContext *pm, PmoveLocals *pml);
// The charge's velocity (z kept) and duration from its yaw and distance.
void PM_GetMeleeChargeVelocity(const PlayerState *ps, Vec3 *velocity, int *chargeTime);
void PM_FoliageSounds(PmoveContext *pm);

// Stance and eye height (bg_pm_stance.cpp).
void PM_CheckDuck(PmoveContext *pm, PmoveLocals *pml);
bool PM_CanGoProne(PmoveContext *pm, PmoveLocals *pml);
void PM_ViewHeightAdjust(PmoveContext *pm, PmoveLocals *pml);

// The prone body (bg_pm_prone.cpp).
bool PM_ProneMoveCheck(PmoveContext *pm, PmoveLocals *pml);   // false: the move was undone
void PM_CheckProneGround(PmoveContext *pm, PmoveLocals *pml);
void PM_UpdateProneTurning(PmoveContext *pm, PmoveLocals *pml);

// View angles and lean (bg_pm_view.cpp).
void PM_UpdateViewAngles(PmoveContext *pm, PmoveLocals *pml);
void PM_UpdateLean(PmoveContext *pm, PmoveLocals *pml);

// Landing, footsteps and legs (bg_pm_footsteps.cpp).
void PM_CrashLand(PmoveContext *pm, PmoveLocals *pml);
void PM_Footsteps(PmoveContext *pm, PmoveLocals *pml);
void PM_FootstepEvent(PmoveContext *pm, PmoveLocals *pml, int oldBobCycle, int newBobCycle, int footstepEvent);
void PM_UpdateScriptedAnim(PmoveContext *pm);
void PM_CheckLegsFitStance(PmoveContext *pm, PmoveLocals *pml);
int PM_SurfaceParameter(const PmoveContext *pm, const PmoveLocals *pml);

// Mantling (bg_mantle.cpp).
void Mantle_Check(PmoveContext *pm, PmoveLocals *pml);
void Mantle_Move(PmoveContext *pm, PmoveLocals *pml);
void Mantle_CapView(PlayerState *ps);
Vec3 Mantle_GetAnimDelta(const MantleState &ms, int time);   // time in ms since the start, turned to ms.yaw
bool Mantle_CanMountWeapon(const PlayerState *ps);
