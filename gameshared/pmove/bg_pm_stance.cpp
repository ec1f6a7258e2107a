// Stance: standing, crouching and lying down, and the eye height.
#include <math.h>

#include "core/core.h"
#include "gameshared/pmove/bg_pmove_local.h"

namespace
{
const int kStanceButtons = BUTTON_PRONE | BUTTON_CROUCH;
const int kRestrictions = PMF_NO_STAND | PMF_NO_CROUCH | PMF_NO_PRONE;
const int kWeaponStateDeployed = 26;

// One eye-height curve: percent of the transition -> eye height, linear
// between the keys.
struct ViewHeightKey
{
    float percent;
    float height;
};

const ViewHeightKey kStandToCrouch[] = {{0, 60},  {1, 59.5f},  {4, 58.5f},  {30, 56},
                                        {80, 44}, {90, 41.5f}, {95, 40.5f}, {100, 40}};
const ViewHeightKey kCrouchToStand[] = {{0, 40},  {5, 40.5f},  {10, 41.5f}, {20, 44},
                                        {70, 56}, {96, 58.5f}, {99, 59.5f}, {100, 60}};
const ViewHeightKey kCrouchToProne[] = {{0, 40},  {11, 38}, {22, 33}, {34, 25}, {45, 16},
                                        {50, 15}, {55, 16}, {70, 18}, {90, 17}, {100, 11}};
const ViewHeightKey kProneToCrouch[] = {{0, 11}, {5, 10}, {30, 21}, {50, 25}, {67, 31}, {83, 34}, {100, 40}};

template <size_t N> float CurveValue(const ViewHeightKey (&keys)[N], float percent)
{
    if (percent <= keys[0].percent)
        return keys[0].height;
    for (size_t i = 1; i < N; ++i)
    {
        if (percent <= keys[i].percent)
        {
            const ViewHeightKey &a = keys[i - 1];
            const ViewHeightKey &b = keys[i];
            return a.height + (b.height - a.height) * (percent - a.percent) / (b.percent - a.percent);
        }
    }
    return keys[N - 1].height;
}

// The curve of the transition toward lerpTarget in the given direction.
float TransitionHeight(int lerpTarget, bool down, float percent)
{
    if (lerpTarget == PM_VIEWHEIGHT_PRONE)
        return CurveValue(kCrouchToProne, percent);
    if (lerpTarget == PM_VIEWHEIGHT_CROUCH)
        return down ? CurveValue(kStandToCrouch, percent) : CurveValue(kProneToCrouch, percent);
    return CurveValue(kCrouchToStand, percent);
}

int TransitionDuration(int lerpTarget, bool down)
{
    if (lerpTarget == PM_VIEWHEIGHT_PRONE)
        return 400;
    if (lerpTarget == PM_VIEWHEIGHT_CROUCH)
        return down ? 200 : 400;
    return 200;
}

// The stage that runs the other way from a transition toward lerpTarget.
int ReversedStage(int lerpTarget, bool wasDown)
{
    if (wasDown)   // now going up
        return lerpTarget == PM_VIEWHEIGHT_PRONE ? PM_VIEWHEIGHT_CROUCH : PM_VIEWHEIGHT_STAND;
    return lerpTarget == PM_VIEWHEIGHT_STAND ? PM_VIEWHEIGHT_CROUCH : PM_VIEWHEIGHT_PRONE;
}

bool IsCurveTarget(int target)
{
    return target == PM_VIEWHEIGHT_PRONE || target == PM_VIEWHEIGHT_CROUCH || target == PM_VIEWHEIGHT_STAND;
}

// Whether the box with this top fits at the origin.
bool BoxFits(PmoveContext *pm, float top)
{
    PlayerState *ps = pm->ps;
    const Vec3 maxs = {playerMins.x + 30.0f, playerMins.y + 30.0f, top};
    TraceResult trace;
    PM_Trace(pm, &trace, PmVec(ps->origin), playerMins, maxs, PmVec(ps->origin), ps->clientNum, pm->tracemask);
    return !trace.allsolid;
}

// The events of a refused or replaced stance wish; button 0x1000 keeps them
// quiet without undoing the change.
void RefusalEvent(PmoveContext *pm, int event, int parm)
{
    if (!(pm->cmd.buttons & BUTTON_NO_STANCE_EVENTS))
        BG_AddPredictableEventToPlayerstate(event, parm, pm->ps);
}

void SetStance(PlayerState *ps, int stanceFlag)
{
    ps->pm_flags = (ps->pm_flags & ~(PMF_PRONE | PMF_DUCKED)) | stanceFlag;
}

// A stance change shows only once a running eye-height transition is over:
// until then the target, and with it the stance, stays.
void StanceAnimation(PlayerState *ps, int event)
{
    if (ps->viewHeightLerpTime == 0)
        BG_AnimScriptEvent(ps, event, false, false);
}

void SetButtonStance(PmoveContext *pm, int button)
{
    pm->cmd.buttons = (pm->cmd.buttons & ~kStanceButtons) | button;
}

// Linked players stand or crouch, never lie down.
void LinkedStance(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    if ((ps->pm_flags & PMF_NO_STAND) && (ps->pm_flags & PMF_NO_CROUCH))
        Com_Error(ERR_DROP, "All stances (standing & crouching) disallowed for linked player");
    const bool crouchAllowed = !(ps->pm_flags & PMF_NO_CROUCH);
    if (pm->cmd.buttons & BUTTON_PRONE)
    {
        if (crouchAllowed)
        {
            RefusalEvent(pm, EV_STANCE_FORCE_CROUCH, 0);
            SetButtonStance(pm, BUTTON_CROUCH);
        }
        else
        {
            RefusalEvent(pm, EV_STANCE_FORCE_STAND, 0);
            SetButtonStance(pm, 0);
        }
    }
    if ((pm->cmd.buttons & BUTTON_CROUCH) && !crouchAllowed)
    {
        RefusalEvent(pm, EV_STANCE_FORCE_STAND, 0);
        SetButtonStance(pm, 0);
    }
    else if (!(pm->cmd.buttons & kStanceButtons) && (ps->pm_flags & PMF_NO_STAND))
    {
        RefusalEvent(pm, EV_STANCE_FORCE_CROUCH, 0);
        SetButtonStance(pm, BUTTON_CROUCH);
    }
    if (!(pm->cmd.buttons & kStanceButtons) || (ps->eFlags & EF_VEHICLE_ACTIVE))
        SetStance(ps, 0);
    else
        SetStance(ps, PMF_DUCKED);
}

// A barred wish is replaced by the nearest allowed stance; the buttons are
// rewritten so that the button logic after this carries it out.
void ApplyStanceRestrictions(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    const int barred = ps->pm_flags & kRestrictions;
    if (!barred)
        return;
    if (barred == kRestrictions)
        Com_Error(ERR_DROP, "All stances disallowed for player");
    const bool down = (ps->pm_flags & (PMF_PRONE | PMF_DUCKED)) != 0;
    const bool standOk = !(barred & PMF_NO_STAND);
    const bool crouchOk = !(barred & PMF_NO_CROUCH);
    const bool proneOk = !(barred & PMF_NO_PRONE);
    const int buttons = pm->cmd.buttons;
    int replacement = -1;   // the button set of the replaced wish
    if (buttons & BUTTON_CROUCH)
    {
        if (!crouchOk)
            replacement = ((down || !proneOk) && standOk) ? 0 : BUTTON_PRONE;
    }
    else if (buttons & BUTTON_PRONE)
    {
        if (!proneOk)
            replacement = ((down || !standOk) && crouchOk) ? BUTTON_CROUCH : 0;
    }
    else if (!standOk)
    {
        replacement = (((ps->pm_flags & PMF_PRONE) && proneOk) || !crouchOk) ? BUTTON_PRONE : BUTTON_CROUCH;
    }
    if (replacement < 0)
        return;
    const int event = replacement == BUTTON_PRONE    ? EV_STANCE_FORCE_PRONE
                      : replacement == BUTTON_CROUCH ? EV_STANCE_FORCE_CROUCH
                                                     : EV_STANCE_FORCE_STAND;
    RefusalEvent(pm, event, 0);
    SetButtonStance(pm, replacement);
}

// The stance a normal player's buttons ask for, where the room allows it.
void ButtonStance(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    if (ps->pm_flags & PMF_LADDER)
    {
        if (pm->cmd.buttons & kStanceButtons)
        {
            RefusalEvent(pm, EV_STANCE_FORCE_STAND, 0);
            SetButtonStance(pm, 0);
        }
    }
    ApplyStanceRestrictions(pm);

    const int buttons = pm->cmd.buttons;
    if (buttons & BUTTON_CROUCH)
    {
        if (ps->pm_flags & PMF_PRONE)
        {
            if (BoxFits(pm, playerCrouchMaxs.z))
            {
                SetStance(ps, PMF_DUCKED);
                StanceAnimation(ps, ANIM_ET_PRONE_TO_CROUCH);
            }
            else
                RefusalEvent(pm, EV_STANCE_FORCE_PRONE, 2);
        }
        else if (!(ps->pm_flags & PMF_DUCKED) && !(ps->eFlags & EF_VEHICLE_ACTIVE))
        {
            SetStance(ps, PMF_DUCKED);
            StanceAnimation(ps, ANIM_ET_STAND_TO_CROUCH);
        }
    }
    else if (!(buttons & BUTTON_PRONE))
    {
        if (ps->pm_flags & PMF_PRONE)
        {
            if (BoxFits(pm, playerStandMaxs.z))
            {
                SetStance(ps, 0);
                StanceAnimation(ps, ANIM_ET_PRONE_TO_STAND);
            }
            else if (BoxFits(pm, playerCrouchMaxs.z))
                SetStance(ps, PMF_DUCKED);
            else
                RefusalEvent(pm, EV_STANCE_FORCE_PRONE, 1);
        }
        else if (ps->pm_flags & PMF_DUCKED)
        {
            if (BoxFits(pm, playerStandMaxs.z))
            {
                SetStance(ps, 0);
                StanceAnimation(ps, ANIM_ET_CROUCH_TO_STAND);
            }
            else
                RefusalEvent(pm, EV_STANCE_FORCE_CROUCH, 1);
        }
    }
    else if (!(ps->pm_flags & PMF_MOVE_LOCKED))
    {
        if (PM_CanGoProne(pm, pml))
            SetStance(ps, PMF_PRONE);
        else if (ps->groundEntityNum != CM_ENTITYNUM_NONE)
        {
            ps->pm_flags |= PMF_STANCE_REFUSED;
            const bool down = (ps->pm_flags & (PMF_PRONE | PMF_DUCKED)) != 0;
            RefusalEvent(pm, down ? EV_STANCE_FORCE_CROUCH : EV_STANCE_FORCE_STAND, 0);
        }
    }
}

// Step 4 of the stance: what the player's situation and buttons make of it.
void ChooseStance(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    if (ps->pm_flags & PMF_SPRINTING)
    {
        if (ps->pm_flags & (PMF_PRONE | PMF_DUCKED))
        {
            SetStance(ps, 0);
            ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
            BG_AddPredictableEventToPlayerstate(EV_STANCE_FORCE_STAND, 0, ps);
        }
        return;
    }
    if (ps->eFlags & EF_TURRET_ACTIVE)
    {
        const int turret = ps->eFlags & EF_TURRET_ACTIVE;
        SetStance(ps, turret == EF_TURRET_PRONE ? PMF_PRONE : turret == EF_TURRET_DUCK ? PMF_DUCKED : 0);
        return;
    }
    if ((ps->pm_flags & (PMF_MOVE_LOCKED | PMF_FROZEN)) || PM_WeaponFreezesMovement(ps) ||
        ps->weaponstate == kWeaponStateDeployed)
        return;
    if (ps->pm_type == PM_NORMAL_LINKED)
    {
        LinkedStance(pm);
        return;
    }
    if (ps->pm_type == PM_LASTSTAND || ps->pm_type == PM_LASTSTAND_LINKED)
    {
        SetStance(ps, PMF_DUCKED);
        return;
    }
    ButtonStance(pm, pml);
}

// Step 5: the eye-height target of the stance, set only between
// transitions so that a running one completes first.
void ChooseViewHeightTarget(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    if (ps->viewHeightLerpTime != 0 || ps->pm_type == PM_DEAD)
        return;
    if (ps->pm_type == PM_LASTSTAND || ps->pm_type == PM_LASTSTAND_LINKED)
    {
        ps->viewHeightTarget = PM_VIEWHEIGHT_LASTSTAND;
        return;
    }
    bool change = false;
    if (ps->pm_flags & PMF_PRONE)
    {
        if (ps->viewHeightTarget == PM_VIEWHEIGHT_STAND)
            ps->viewHeightTarget = PM_VIEWHEIGHT_CROUCH;
        else if (ps->viewHeightTarget != PM_VIEWHEIGHT_PRONE)
        {
            ps->viewHeightTarget = PM_VIEWHEIGHT_PRONE;
            change = true;
            if (ps->pm_time == 0)
            {
                // No jump right after going down.
                ps->pm_flags |= PMF_JUMPING;
                ps->pm_time = 1800;
            }
        }
    }
    else if (ps->viewHeightTarget == PM_VIEWHEIGHT_PRONE)
    {
        ps->viewHeightTarget = PM_VIEWHEIGHT_CROUCH;
        change = true;
    }
    else
        ps->viewHeightTarget = (ps->pm_flags & PMF_DUCKED) ? PM_VIEWHEIGHT_CROUCH : PM_VIEWHEIGHT_STAND;
    if (change)
    {
        pm->proneChange = 1;
        if (ps->torsoAnim & ~0x200)
            ps->torsoAnim = (ps->torsoAnim & 0x200) ^ 0x200;
        ps->torsoAnimDuration = BG_AnimationDuration(0) + 50;
    }
}

// Step 6: box and flags follow the eye-height target.
void StanceFromTarget(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    ps->eFlags &= ~(EF_CROUCHING | EF_PRONE);
    pm->mins = playerMins;
    if (ps->viewHeightTarget == PM_VIEWHEIGHT_PRONE)
    {
        pm->maxs = playerProneMaxs;
        ps->eFlags |= EF_PRONE;
        SetStance(ps, PMF_PRONE);
    }
    else if (ps->viewHeightTarget == PM_VIEWHEIGHT_CROUCH || ps->viewHeightTarget == PM_VIEWHEIGHT_LASTSTAND)
    {
        pm->maxs = playerCrouchMaxs;
        ps->eFlags |= EF_CROUCHING;
        SetStance(ps, PMF_DUCKED);
    }
    else
    {
        pm->maxs = playerStandMaxs;
        SetStance(ps, 0);
    }
}

// Step 7: a player who just lay down settles onto the ground and faces the
// view.
void StartProne(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    if (pm->cmd.forwardmove || pm->cmd.rightmove)
        BG_ResetAds(ps);
    const Vec3 start = PmVec(ps->origin);
    Vec3 raised = start;
    raised.z += 10.0f;
    TraceResult trace;
    PM_PlayerTrace(pm, &trace, start, pm->mins, pm->maxs, raised, ps->clientNum, pm->tracemask);
    raised = Vec3Lerp(start, raised, trace.fraction);
    PM_PlayerTrace(pm, &trace, raised, pm->mins, pm->maxs, start, ps->clientNum, pm->tracemask);
    PmVec(ps->origin) = Vec3Lerp(raised, start, trace.fraction);

    ps->proneDirection = ps->viewangles[1];
    if (trace.fraction < 1.0f && !trace.allsolid && ps->pm_type != PM_LASTSTAND)
        ps->proneDirectionPitch = PitchForYawOnNormal(trace.normal, ps->proneDirection);
    else
        ps->proneDirectionPitch = 0.0f;
    const float delta = AngleDelta(ps->proneDirectionPitch, ps->viewangles[0]);
    if (delta > 45.0f)
        ps->proneTorsoPitch = ps->viewangles[0] + 45.0f;
    else if (delta < -45.0f)
        ps->proneTorsoPitch = ps->viewangles[0] - 45.0f;
    else
        ps->proneTorsoPitch = ps->proneDirectionPitch;
}
}   // namespace

void PM_CheckDuck(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    const bool wasProne = (ps->pm_flags & PMF_PRONE) != 0;
    pm->mins = playerMins;
    pm->maxs = playerStandMaxs;

    if (ps->pm_type == PM_DEAD)
        ps->viewHeightTarget = PM_VIEWHEIGHT_DEAD;
    else if (wasProne && ps->waterLevel >= 1)
    {
        ps->viewHeightTarget = PM_VIEWHEIGHT_CROUCH;
        BG_AddPredictableEventToPlayerstate(EV_STANCE_FORCE_CROUCH, 0, ps);
        SetStance(ps, PMF_DUCKED);
        ps->pm_flags |= PMF_STANCE_REFUSED;
        if (ps->waterLevel >= 3)
        {
            SetStance(ps, 0);
            ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
            BG_AddPredictableEventToPlayerstate(EV_STANCE_FORCE_STAND, 0, ps);
        }
    }
    else if ((ps->pm_flags & (PMF_PRONE | PMF_DUCKED)) && ((ps->eFlags & EF_VEHICLE_ACTIVE) || ps->waterLevel > 1))
    {
        SetStance(ps, 0);
        ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
        BG_AddPredictableEventToPlayerstate(EV_STANCE_FORCE_STAND, 0, ps);
    }
    else
        ChooseStance(pm, pml);

    ChooseViewHeightTarget(pm);
    PM_ViewHeightAdjust(pm, pml);
    StanceFromTarget(pm);

    if (!wasProne && (ps->pm_flags & PMF_PRONE))
        StartProne(pm);
}

bool PM_CanGoProne(PmoveContext *pm, PmoveLocals *)
{
    PlayerState *ps = pm->ps;
    if (BG_GetWeaponDef(ps->weapon)->blocksProne)
        return false;
    if (ps->pm_flags & PMF_PRONE)
        return true;
    if (ps->groundEntityNum == CM_ENTITYNUM_NONE || ps->waterLevel != 0)
        return false;
    // Getting down needs the room of a kneeling body a little above the
    // ground.
    const Vec3 roomMaxs = {playerMins.x + 30.0f, playerMins.y + 30.0f, 48.0f};
    Vec3 raised = PmVec(ps->origin);
    raised.z += 10.0f;
    TraceResult trace;
    PM_Trace(pm, &trace, PmVec(ps->origin), playerMins, roomMaxs, raised, ps->clientNum, pm->tracemask);
    if (trace.allsolid)
        return false;
    BG_GetProneBodyPitches(pm->side, ps, ps->viewangles[1], 50.0f, &ps->fTorsoPitch, &ps->fWaistPitch);
    return true;
}

void PM_ViewHeightAdjust(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    const int target = ps->viewHeightTarget;
    if (target == 0)
    {
        ps->viewHeightCurrent = 0.0f;
        ps->viewHeightLerpTime = 0;
        return;
    }
    if (!IsCurveTarget(target))
    {
        // A target off the curves abandons any running transition, which
        // would otherwise keep the stance code from choosing a target again.
        ps->viewHeightLerpTime = 0;
        const float step = 180.0f * pml->frametime;
        if (ps->viewHeightCurrent < target)
            ps->viewHeightCurrent = fminf(ps->viewHeightCurrent + step, (float)target);
        else if (ps->viewHeightCurrent > target)
            ps->viewHeightCurrent = fmaxf(ps->viewHeightCurrent - step, (float)target);
        return;
    }
    const int now = ps->commandTime;
    if (ps->viewHeightLerpTime != 0)
    {
        const bool down = ps->viewHeightLerpDown != 0;
        const int duration = TransitionDuration(ps->viewHeightLerpTarget, down);
        float percent = (float)(now - ps->viewHeightLerpTime) * 100.0f / (float)duration;
        if (percent < 0.0f)
            percent = 0.0f;
        if (percent >= 100.0f)
        {
            ps->viewHeightLerpTime = 0;
            ps->viewHeightCurrent = (float)ps->viewHeightLerpTarget;
        }
        else
        {
            ps->viewHeightCurrent = TransitionHeight(ps->viewHeightLerpTarget, down, percent);
            const bool reversed = down ? target > ps->viewHeightLerpTarget : target < ps->viewHeightLerpTarget;
            if (reversed)
            {
                // The way back runs the mirrored curve from the same height.
                const int stage = ReversedStage(ps->viewHeightLerpTarget, down);
                ps->viewHeightLerpDown = !down;
                ps->viewHeightLerpTarget = stage;
                const int newDuration = TransitionDuration(stage, !down);
                ps->viewHeightLerpTime = now - (int)((100.0f - percent) * (float)newDuration / 100.0f);
            }
        }
        return;
    }
    if ((float)target == ps->viewHeightCurrent)
        return;
    const float current = ps->viewHeightCurrent;
    ps->viewHeightLerpTime = now;
    if (target == PM_VIEWHEIGHT_PRONE)
    {
        ps->viewHeightLerpDown = 1;
        ps->viewHeightLerpTarget = current > PM_VIEWHEIGHT_CROUCH ? PM_VIEWHEIGHT_CROUCH : PM_VIEWHEIGHT_PRONE;
    }
    else if (target == PM_VIEWHEIGHT_CROUCH)
    {
        ps->viewHeightLerpDown = current > PM_VIEWHEIGHT_CROUCH;
        ps->viewHeightLerpTarget = PM_VIEWHEIGHT_CROUCH;
    }
    else
    {
        ps->viewHeightLerpDown = 0;
        ps->viewHeightLerpTarget = current < PM_VIEWHEIGHT_CROUCH ? PM_VIEWHEIGHT_CROUCH : PM_VIEWHEIGHT_STAND;
    }
}
