// Landing and fall damage, footsteps, view bob cycle and the legs animation.
#include <math.h>

#include "core/core.h"
#include "gameshared/animscript/bg_animscript_play.h"
#include "gameshared/pmove/bg_pmove_local.h"

namespace
{
// Turns finished movement into what is seen and heard: fall damage and landing sounds, the legs
// animation, the bob cycle and the footsteps tied to it. PM_CrashLand works out an equivalent fall
// height and derives damage, slowdown and events from it. PM_Footsteps picks the legs animation
// from stance, direction and speed, then advances bobCycle, and PM_FootstepEvent raises a sound
// when the cycle enters a new quarter. PlayLegs answers negative when an animation cannot play,
// and the callers fall back to a simpler one. The last two methods end scripted animations and
// correct legs that do not match the stance.
constexpr int PM_PITCH = 0;
constexpr int PM_YAW = 1;
constexpr int SURF_NODAMAGE = 0x1;
constexpr int SURF_SLICK = 0x2;
constexpr int SURF_NOSTEPS = 0x2000;
constexpr int SURFACE_WATER = 20;
constexpr int SURFACE_LADDER_DEFAULT = 21;   // a ladder without a surface sounds like wood
// Without input, a player still sliding faster than this keeps the moving animations.
constexpr float STOP_ANIM_MAX_SPEED = 120.0f;
// For this long after a jump stamp the ladder neither plays climbing animations nor advances the
// bob cycle.
constexpr int LADDER_JUMP_QUIET_MS = 300;

// First index of the animation and bob tables below, so their rows must keep this order.
enum FootStance
{
    STANCE_STAND,
    STANCE_PRONE,
    STANCE_CROUCH,
    STANCE_COUNT,
};

// The stance the legs show, from the stance bits the stance code keeps.
FootStance LegsStance(const PlayerState *ps)
{
    // Prone is tested first and wins if both bits are set.
    if (ps->pm_flags & PMF_PRONE)
        return STANCE_PRONE;
    if (ps->pm_flags & PMF_DUCKED)
        return STANCE_CROUCH;
    return STANCE_STAND;
}

// Relies on the order of the move types: PM_DEAD and those after it count as not alive.
bool IsAlive(const PlayerState *ps)
{
    return ps->pm_type < PM_DEAD;
}

// Linked players count as grounded in PM_Footsteps and show the idle animation whatever their
// speed.
bool IsLinked(const PlayerState *ps)
{
    return ps->pm_type == PM_NORMAL_LINKED || ps->pm_type == PM_DEAD_LINKED;
}

// Moving animations by stance and direction: {run, slow}.
const int moveAnims[STANCE_COUNT][2][2] = {
    {{ANIM_MT_RUN, ANIM_MT_WALK}, {ANIM_MT_RUNBK, ANIM_MT_WALKBK}},
    {{ANIM_MT_WALKPRONE, ANIM_MT_WALKPRONE}, {ANIM_MT_WALKPRONEBK, ANIM_MT_WALKPRONEBK}},
    {{ANIM_MT_RUNCR, ANIM_MT_WALKCR}, {ANIM_MT_RUNCRBK, ANIM_MT_WALKCRBK}},
};

// Bob factors by stance and direction: {run, slow}.
const float bobFactors[STANCE_COUNT][2][2] = {
    {{0.335f, 0.305f}, {0.36f, 0.325f}},
    {{0.25f, 0.24f}, {0.25f, 0.24f}},
    {{0.34f, 0.315f}, {0.34f, 0.315f}},
};

const int idleAnims[STANCE_COUNT] = {ANIM_MT_IDLE, ANIM_MT_IDLEPRONE, ANIM_MT_IDLECR};
// Second index: 0 forward, 1 backward. PM_CheckLegsFitStance takes its replacement for a moving
// player from here.
const int walkAnims[STANCE_COUNT][2] = {
    {ANIM_MT_WALK, ANIM_MT_WALKBK},
    {ANIM_MT_WALKPRONE, ANIM_MT_WALKPRONEBK},
    {ANIM_MT_WALKCR, ANIM_MT_WALKCRBK},
};

float DvarFloat(const Dvar *d)
{
    return d->current.value;
}

// Compares the damage timer with the duration less the flinch time: duration 500 and flinch time
// 200 give true while the timer is above 300. A flinch time longer than the duration covers the
// whole of it.
bool Flinching(const PlayerState *ps)
{
    int threshold = ps->damageDuration - bgdvar.player_dmgtimer_flinchTime->current.integer;
    if (threshold < 0)
        threshold = 0;
    return ps->damageTimer > threshold;
}

// An index outside the flinch set becomes the forward flinch, so the result stays a valid move
// type.
int FlinchAnim(const PlayerState *ps)
{
    int yawAnim = ps->flinchYawAnim;
    if (yawAnim < 0 || yawAnim > ANIM_MT_FLINCH_RIGHT - ANIM_MT_FLINCH_FORWARD)
        yawAnim = 0;
    return ANIM_MT_FLINCH_FORWARD + yawAnim;
}

// The cast comes before the shift because move types may pass bit 31; moveType must lie in 0 to
// 63.
uint64_t MoveTypeBit(int moveType)
{
    return (uint64_t)1 << moveType;
}

// The move types the player animation script uses the legs animation for; 0
// for none, or when the number is not one of the script's animations.
uint64_t LegsMoveTypes(const PlayerState *ps)
{
    // The toggle bit is not part of the animation number and has to go before the range check.
    const int anim = ps->legsAnim & ~ANIM_TOGGLEBIT;
    if (!globalScriptData || anim < 0 || anim >= globalScriptData->numAnimations)
        return 0;
    return BG_GetAnimationForIndex(anim)->moveTypes;
}

// The lowest of them, 0 for none.
int LegsMoveType(const PlayerState *ps)
{
    const uint64_t moveTypes = LegsMoveTypes(ps);
    for (int moveType = 1; moveType < ANIM_MT_COUNT; ++moveType)
    {
        if (moveTypes & MoveTypeBit(moveType))
            return moveType;
    }
    return 0;
}

// Plays a legs animation for the move type and returns its duration, which TurnAnim adds to the
// command time, or a negative value when it cannot play.
int PlayLegs(PlayerState *ps, int moveType)
{
    return BG_AnimScriptAnimation(ps, moveType, false);
}

// What a still player's legs show when the wanted animation cannot play.
void PlayIdleFallback(PlayerState *ps, FootStance stance)
{
    if (stance == STANCE_CROUCH)
        PlayLegs(ps, ANIM_MT_IDLECR);
    else if (Flinching(ps))
        PlayLegs(ps, ANIM_MT_FLINCH_FORWARD);
    else
        PlayLegs(ps, ANIM_MT_IDLE);
}

// A turn animation for a standing or crouched player who turns in place.
// turnAnimWord keeps the yaw of the last look (a 16-bit angle), turnAnimWord2
// the end time of the running turn animation.
int TurnAnim(PlayerState *ps, FootStance stance)
{
    const int now = ps->commandTime;
    // While a turn runs, its move type is reported back so that the caller does not put an idle
    // animation over it.
    if (ps->turnAnimWord2 > now)
    {
        Com_DevPrintf(CON_CHANNEL_ANIM, "turn anim end time is %i, time is %i\n", ps->turnAnimWord2, now);
        return LegsMoveType(ps);
    }
    // Stores the angle in 16 bits: 90 degrees become 16384, and the mask wraps a full turn to 0.
    const int yaw = (int)(AngleNormalize360(ps->viewangles[PM_YAW]) * 65536.0f / 360.0f) & 0xffff;
    const float last = (float)(ps->turnAnimWord & 0xffff) * 360.0f / 65536.0f;
    const float turned = AngleDelta(ps->viewangles[PM_YAW], last);
    // The stored yaw is left alone here, so small turns add up until together they pass the
    // tolerance.
    if (fabsf(turned) <= DvarFloat(bgdvar.bg_legYawTolerance))
        return 0;
    ps->turnAnimWord = yaw;
    // Yaw grows to the left, so a negative change is a turn to the right.
    const bool right = turned < 0.0f;
    int moveType;
    if (stance == STANCE_CROUCH)
        moveType = right ? ANIM_MT_TURNRIGHTCR : ANIM_MT_TURNLEFTCR;
    else
        moveType = right ? ANIM_MT_TURNRIGHT : ANIM_MT_TURNLEFT;
    const int duration = PlayLegs(ps, moveType);
    // The answer 0 lets IdleAnimation go on to the ordinary idle animation.
    if (duration < 0)
        return 0;
    ps->turnAnimWord2 = now + duration;
    return moveType;
}

// Legs of a player who stands still, in order of priority: swimming, turning in place, flinching,
// then the idle animation of the stance.
void IdleAnimation(PmoveContext *pm, FootStance stance)
{
    PlayerState *ps = pm->ps;
    if (ps->waterLevel >= 3)
    {
        if (PlayLegs(ps, ANIM_MT_SWIMBK) < 0)
            PlayIdleFallback(ps, stance);
        return;
    }
    if (bgdvar.player_turnAnims->current.enabled && stance != STANCE_PRONE && TurnAnim(ps, stance) != 0)
        return;
    int moveType = idleAnims[stance];
    // Flinching needs the standing view height as target, so a crouched or prone player keeps his
    // idle animation.
    if (ps->viewHeightTarget == PM_VIEWHEIGHT_STAND && Flinching(ps))
        moveType = FlinchAnim(ps);
    if (PlayLegs(ps, moveType) < 0)
        PlayIdleFallback(ps, stance);
}

// Moving without input: the idle set without turning.
void StopAnimation(PlayerState *ps, FootStance stance)
{
    int moveType;
    // Deep water comes before the stance; flinching is looked at just for a standing player.
    if (ps->waterLevel >= 3)
        moveType = ANIM_MT_SWIMBK;
    else if (stance != STANCE_STAND)
        moveType = idleAnims[stance];
    else
        moveType = Flinching(ps) ? ANIM_MT_FLINCH_FORWARD : ANIM_MT_IDLE;
    if (PlayLegs(ps, moveType) < 0)
        PlayIdleFallback(ps, stance);
}

// The speed at which the bob cycle runs at its nominal rate.
float FootstepReferenceSpeed(const PmoveContext *pm, bool slow, bool sprinting)
{
    const PlayerState *ps = pm->ps;
    const int f = pm->cmd.forwardmove;
    const int r = pm->cmd.rightmove;
    const float strafe = DvarFloat(bgdvar.player_strafeSpeedScale);
    const float back = DvarFloat(bgdvar.player_backSpeedScale);
    float speed = (float)ps->speed;
    // Diagonal input averages the forward scale with the softened strafe scale: a strafe scale of
    // 0.8 gives (0.85 + 1) / 2 = 0.925. Going backward multiplies in the mean of 1 and the back
    // scale as well.
    if (f != 0 && r != 0)
    {
        speed *= ((strafe - 1.0f) * 0.75f + 2.0f) * 0.5f;
        if (f < 0)
            speed *= (back + 1.0f) * 0.5f;
    }
    else if (f < 0)
        speed *= back;
    else if (f == 0 && r != 0)
        speed *= (strafe - 1.0f) * 0.75f + 1.0f;
    // Slow movement takes precedence, so the sprint scale is not applied on top of it.
    if (slow)
        speed *= 0.4f;
    else if (sprinting)
        speed *= DvarFloat(bgdvar.player_sprintSpeedScale);
    const WeaponDef *weapon = BG_GetWeaponDef(ps->weapon);
    // The weapon's normal scale applies unless the player walks while aiming; a scale of zero or
    // less is skipped instead of stopping the cycle.
    if (weapon->moveSpeedScale > 0.0f && !(ps->pm_flags & PMF_AIM_WALK))
        speed *= weapon->moveSpeedScale;
    else if (weapon->adsMoveSpeedScale > 0.0f)
        speed *= weapon->adsMoveSpeedScale;
    return speed * PM_GetStanceSpeedScale(ps);
}

// Adds to the cycle, drops the fraction and wraps at 256: 250 + 10 becomes 4. Written as a negated
// comparison, the test also turns away an amount that is not a number.
int AdvanceBobCycle(int old, float amount)
{
    if (!(amount > 0.0f))
        return old;
    return (int)((float)old + amount) & 255;
}

// Climbing has its own cycle rate, driven by vertical speed. The player is off the ground here, so
// the normal path of PM_Footsteps does not reach him.
void LadderFootsteps(PmoveContext *pm, PmoveLocals *pml, bool slow)
{
    PlayerState *ps = pm->ps;
    if (ps->commandTime - ps->jumpTime < LADDER_JUMP_QUIET_MS)
        return;
    // Zero vertical speed counts as climbing up.
    PlayLegs(ps, ps->velocity[2] >= 0.0f ? ANIM_MT_CLIMBUP : ANIM_MT_CLIMBDOWN);
    const float rate = slow ? 0.0262f * 0.35f : 0.0105f * 0.45f;
    const int old = ps->bobCycle;
    // At 100 units per second and 50 ms the normal rate adds 100 * 0.004725 * 50, about 23.6 of
    // the 256 in a cycle.
    ps->bobCycle = AdvanceBobCycle(old, fabsf(ps->velocity[2]) * rate * (float)pml->msec);
    PM_FootstepEvent(pm, pml, old, ps->bobCycle, EV_FOOTSTEP_RUN);
}
}   // namespace

// The number added to landing events and passed with footsteps; 0 means a surface without sound.
// The silent flag is tested before the water, so it wins there too.
int PM_SurfaceParameter(const PmoveContext *pm, const PmoveLocals *pml)
{
    const int flags = pml->groundTrace.surfaceFlags;
    if (flags & SURF_NOSTEPS)
        return 0;
    if (pm->ps->waterLevel > 0)
        return SURFACE_WATER;
    // The surface type sits in five bits from bit 20 up: 0x500000 gives 5.
    return (flags >> 20) & 0x1f;
}

// Judges the landing that ended this step. It needs previous_origin and previous_velocity from
// before the move, with the ground trace already made. A damaging landing returns early, so it
// does not also raise the ordinary landing sounds.
void PM_CrashLand(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    // A swimmer does not land: deeper water no more than the first level
    // that swims.
    if (ps->waterLevel >= 3)
        return;

    // The fall this step ended: the origin came from previous_origin with
    // the upward speed previous_velocity under gravity. The impact speed v
    // solves v^2 = vel^2 - 2 g dist, and the equivalent height is
    // v^2 / 2g; a negative square means the move cannot have been a fall.
    const float gravity = (float)ps->gravity;
    const float dist = ps->origin[2] - pml->previous_origin.z;
    const float vel = pml->previous_velocity.z;
    float height = 0.0f;
    // Without gravity there is no fall to measure, and the division below would fail; the height
    // stays 0.
    if (gravity > 0.0f)
    {
        // Falling makes dist negative and so adds to the square: gravity 800, vel -400 and dist
        // -10 give 160000 + 16000 = 176000, a height of 176000 / 1600 = 110.
        const float impactSq = vel * vel - 2.0f * gravity * dist;
        if (impactSq > 0.0f)
            height = impactSq / (2.0f * gravity);
    }

    // 1: damage.
    const float minHeight = DvarFloat(bgdvar.bg_fallDamageMinHeight);
    const float maxHeight = DvarFloat(bgdvar.bg_fallDamageMaxHeight);
    const int surfaceFlags = pml->groundTrace.surfaceFlags;
    int damage = 0;
    // Limits that are equal or reversed cannot scale damage; the message is printed and the
    // landing does no damage.
    if (maxHeight <= minHeight)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "bg_fallDamageMaxHeight must be greater than bg_fallDamageMinHeight\n");
    else if (height > minHeight && !(surfaceFlags & SURF_NODAMAGE) && IsAlive(ps))
    {
        if (height >= maxHeight)
            damage = 100;
        else
        {
            // Linear between the limits: with 100 and 300, a height of 150 gives 25.
            damage = (int)((height - minHeight) / (maxHeight - minHeight) * 100.0f);
            if (damage < 1)
                damage = 0;
            else if (damage > 99)
                damage = 100;
        }
        // Halved before the slowdown is chosen, so a fall that would do 100 counts as 50 from here
        // on.
        if (ps->waterLevel == 2)
            damage /= 2;
    }

    // 2: the landing animation and the landing's strength.
    int strength = 0;
    if (height > 12.0f)
    {
        if (IsAlive(ps))
            BG_AnimScriptEvent(ps, ANIM_ET_LAND, false, true);
        // Grows by 4 for each 26 units above 12: a height of 38 gives 8, and the cap of 24 is
        // reached at 142.
        const float s = ((height - 12.0f) / 26.0f + 1.0f) * 4.0f;
        strength = s >= 24.0f ? 24 : (int)s;
    }

    // 3: what was landed on.
    const int surface = PM_SurfaceParameter(pm, pml);

    // 4: a painful landing slows the player down and carries the damage.
    Vec3 &velocity = PmVec(ps->velocity);
    if (damage > 0)
    {
        float factor;
        // Full damage or a slick surface scales the velocity just once and starts no hard landing
        // timer.
        if (damage > 99 || (surfaceFlags & SURF_SLICK))
            factor = 0.67f;
        else
        {
            // More damage means a longer timer and a stronger slowdown: damage 10 gives 850 ms and
            // a factor of 0.5 - 350 * 0.0003 = 0.395. From damage 43 on the timer stays at 2000 ms
            // and the factor is 0.2.
            int t = damage * 35 + 500;
            if (t > 2000)
                t = 2000;
            if (t <= 500)
                factor = 0.5f;
            else if (t <= 1500)
                factor = 0.5f - (float)(t - 500) * 0.0003f;
            else
                factor = 0.2f;
            // The flag marks pm_time as the hard landing timer; Jump_Start clears both when the
            // player jumps.
            ps->pm_flags |= PMF_TIME_HARDLANDING;
            ps->pm_time = t;
        }
        velocity = Vec3Scale(velocity, factor);
        // The event is the only carrier of the damage, so a silent surface
        // still raises it (as the default surface) rather than losing it.
        BG_AddPredictableEventToPlayerstate(EV_LANDING_PAIN_DEFAULT + surface, damage, ps);
        return;
    }

    // 5: a harmless landing only sounds.
    if (height <= 4.0f)
        return;
    // Between 4 and 8 units the landing sounds like a walking step, from 8 to 12 like a running
    // one, and the speed is kept.
    if (height < 8.0f)
    {
        if (surface)
            BG_AddPredictableEventToPlayerstate(EV_FOOTSTEP_WALK, surface, ps);
        return;
    }
    if (height < 12.0f)
    {
        if (surface)
            BG_AddPredictableEventToPlayerstate(EV_FOOTSTEP_RUN, surface, ps);
        return;
    }
    // From 12 units on a third of the speed is lost, even on a silent surface that raises no
    // event.
    velocity = Vec3Scale(velocity, 0.67f);
    if (surface)
        BG_AddPredictableEventToPlayerstate(EV_LANDING_DEFAULT + surface, strength, ps);
}

// Raises a sound when the cycle moves into another quarter, told by its top two bits: 60 to 70
// passes 64 and sounds, 70 to 80 does not, and the wrap from 250 to 4 does. A footstepEvent of 0
// leaves the choice to the player's movement.
void PM_FootstepEvent(PmoveContext *pm, PmoveLocals *pml, int oldBobCycle, int newBobCycle, int footstepEvent)
{
    // A footstep falls on every quarter of the cycle.
    if (((oldBobCycle ^ newBobCycle) & 0xc0) == 0)
        return;
    PlayerState *ps = pm->ps;
    if ((ps->pm_flags & PMF_LADDER) && ps->groundEntityNum == CM_ENTITYNUM_NONE)
    {
        // On a ladder the rungs sound: trace a thin box toward the ladder.
        const Vec3 &origin = PmVec(ps->origin);
        // vLadderVec points away from the ladder, so the negative distance leads toward it.
        const Vec3 end = Vec3Mad(origin, -31.0f, PmVec(ps->vLadderVec));
        const Vec3 mins = {pm->mins.x, pm->mins.y, 0.0f};
        const Vec3 maxs = {pm->maxs.x, pm->maxs.y, 1.0f};
        TraceResult tr;
        CM_ClearTraceResult(&tr);
        PM_Trace(pm, &tr, origin, mins, maxs, end, ps->clientNum, pm->tracemask);
        int surface = (tr.surfaceFlags >> 20) & 0x1f;
        // A trace that misses, or hits a surface without a type, still sounds like a ladder.
        if (tr.fraction >= 1.0f || surface == 0)
            surface = SURFACE_LADDER_DEFAULT;
        BG_AddPredictableEventToPlayerstate(EV_FOOTSTEP_RUN, surface, ps);
        return;
    }
    const int surface = PM_SurfaceParameter(pm, pml);
    if (surface == 0)
        return;
    int event = footstepEvent;
    // The quieter ways of moving are tested first, so leaning or walking while aiming wins over
    // sprinting.
    if (event <= 0)
    {
        if (ps->pm_flags & PMF_PRONE)
            event = EV_FOOTSTEP_PRONE;
        else if ((ps->pm_flags & PMF_AIM_WALK) || ps->leanf != 0.0f)
            event = EV_FOOTSTEP_WALK;
        else if (ps->pm_flags & PMF_SPRINTING)
            event = EV_FOOTSTEP_SPRINT;
        else
            event = EV_FOOTSTEP_RUN;
    }
    BG_AddPredictableEventToPlayerstate(event, surface, ps);
}

// Chooses the legs animation for this step and moves the bob cycle on. The early returns go from
// special cases to normal running: dead, on a turret, in the air, still, sliding to a stop.
void PM_Footsteps(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    if (!IsAlive(ps))
        return;
    pm->xyspeed = sqrtf(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
    const FootStance stance = LegsStance(ps);

    if (ps->eFlags & EF_TURRET_ACTIVE)
    {
        PlayLegs(ps, idleAnims[stance]);
        return;
    }

    bool slow = (ps->pm_flags & PMF_AIM_WALK) || ps->leanf != 0.0f;
    // Water above level 1 counts as ground, so a swimmer gets idle or swimming animations instead
    // of the handling for being in the air.
    const bool onGround = ps->groundEntityNum != CM_ENTITYNUM_NONE || IsLinked(ps) || ps->waterLevel > 1;
    // In the air the legs keep their animation, except on a ladder or where the stance check
    // replaces it.
    if (!onGround)
    {
        if (ps->pm_flags & PMF_LADDER)
            LadderFootsteps(pm, pml, slow);
        else
            PM_CheckLegsFitStance(pm, pml);
        return;
    }

    if (pm->xyspeed < DvarFloat(bgdvar.player_moveThreshhold) || IsLinked(ps))
    {
        // The cycle restarts just when he has practically stopped; between 1 and the move
        // threshold it keeps its place.
        if (pm->xyspeed < 1.0f)
            ps->bobCycle = 0;
        IdleAnimation(pm, stance);
        return;
    }
    const bool input = pm->cmd.forwardmove != 0 || pm->cmd.rightmove != 0;
    if (!input && pm->xyspeed <= STOP_ANIM_MAX_SPEED)
    {
        StopAnimation(ps, stance);
        return;
    }

    bool sprinting = false;
    if (stance == STANCE_STAND)
    {
        // Slow standing movement uses the walk set in either direction, even without the aim walk
        // flag.
        if (pm->xyspeed <= DvarFloat(bgdvar.player_runbkThreshhold))
            slow = true;
        // The flag is not enough: below the sprint threshold the player shows ordinary running.
        sprinting = (ps->pm_flags & PMF_SPRINTING) && pm->xyspeed >= DvarFloat(bgdvar.player_sprintThreshhold);
    }
    const int back = (ps->pm_flags & PMF_BACKWARDS) ? 1 : 0;
    int moveType;
    float factor;
    if (sprinting && !back)
    {
        moveType = ANIM_MT_SPRINT;
        factor = DvarFloat(bgdvar.player_sprintCameraBob);
    }
    else
    {
        moveType = moveAnims[stance][back][slow ? 1 : 0];
        factor = bobFactors[stance][back][slow ? 1 : 0];
    }
    // Replaces just the animation; the bob factor chosen above still applies.
    if (ps->waterLevel > 2)
        moveType = back ? ANIM_MT_SWIMBK : ANIM_MT_SWIM;
    if (PlayLegs(ps, moveType) < 0)
        PlayLegs(ps, ANIM_MT_IDLE);

    const float reference = FootstepReferenceSpeed(pm, slow, sprinting);
    // No usable reference speed, for example a player speed of 0, leaves the cycle alone and
    // avoids dividing by zero.
    if (!(reference > 0.0f))
        return;
    // At the reference speed a factor of 0.335 over 50 ms adds 16.75, roughly a quarter of the way
    // to the next footstep.
    float amount = pm->xyspeed / reference * factor * (float)pml->msec;
    if (ps->pm_flags & PMF_SPRINTING)
    {
        const WeaponDef *weapon = BG_GetWeaponDef(ps->weapon);
        const float scale = stance == STANCE_CROUCH ? weapon->duckedSprintScale : weapon->sprintScale;
        if (scale > 0.0f)
            amount *= scale;
    }
    const int old = ps->bobCycle;
    ps->bobCycle = AdvanceBobCycle(old, amount);
    PM_FootstepEvent(pm, pml, old, ps->bobCycle, 0);
}

// Starts a scripted animation on the first call and ends it on a later one, with
// scriptedAnimEndTime as the memory between them: 0 means it has still to be started.
void PM_UpdateScriptedAnim(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    if (!(ps->pm_flags & PMF_SCRIPTED_ANIM))
        return;
    const int now = ps->commandTime;
    if (ps->scriptedAnimEndTime == 0)
    {
        // The script's scripted items are chosen by the event name's hash.
        BG_SetConditionValue(ps->clientNum, ANIM_COND_EVENT, (uint32_t)ps->scriptedAnim);
        // For a player who is not alive, or when nothing plays, the end is set just before now, so
        // the code below finishes it within this same call.
        const int duration = IsAlive(ps) ? BG_AnimScriptEvent(ps, ANIM_ET_SCRIPTEVENT, false, true) : -1;
        ps->scriptedAnimEndTime = duration >= 0 ? now + duration : now - 1;
        // 0 means "not started": an end that lands on it has passed already.
        if (ps->scriptedAnimEndTime == 0)
            ps->scriptedAnimEndTime = -1;
    }
    if (now < ps->scriptedAnimEndTime)
        return;
    ps->scriptedAnimEndTime = 0;
    // Just the client side forgets the animation number; on the other side it stays in the player
    // state.
    if (pm->side == PMOVE_SIDE_CLIENT)
        ps->scriptedAnim = 0;
    ps->pm_flags &= ~PMF_SCRIPTED_ANIM;
    // Clearing both timers drops what is left of the scripted animation's time on legs and torso.
    ps->legsTimer = 0;
    ps->torsoTimer = 0;
}

// Replaces a legs animation that belongs to another stance. PM_Footsteps calls it for a player in
// the air and off a ladder, where no new animation is chosen otherwise.
void PM_CheckLegsFitStance(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    // 1 checks on each call, 2 just near the ground while not walking; other values turn the check
    // off.
    const int fix = bgdvar.bg_bugfixStandingButLooksCrouched->current.integer;
    if (!(fix == 1 || (fix == 2 && pml->almostGround && !pml->walking)))
        return;
    if ((ps->pm_flags & PMF_MANTLE) || ps->pm_type != PM_NORMAL)
        return;

    const FootStance stance = LegsStance(ps);
    const int back = (ps->pm_flags & PMF_BACKWARDS) ? 1 : 0;
    // One animation may serve several move types, so this is a set of bits, and sharing a single
    // bit with the fitting set is enough to leave the legs alone.
    const uint64_t current = LegsMoveTypes(ps);
    uint64_t fitting;
    switch (stance)
    {
    case STANCE_PRONE:
        fitting = MoveTypeBit(ANIM_MT_IDLEPRONE) | MoveTypeBit(back ? ANIM_MT_WALKPRONEBK : ANIM_MT_WALKPRONE);
        break;
    case STANCE_CROUCH:
        fitting = MoveTypeBit(ANIM_MT_IDLECR) | MoveTypeBit(ANIM_MT_TURNRIGHTCR) | MoveTypeBit(ANIM_MT_TURNLEFTCR) |
                  MoveTypeBit(back ? ANIM_MT_WALKCRBK : ANIM_MT_WALKCR) |
                  MoveTypeBit(back ? ANIM_MT_RUNCRBK : ANIM_MT_RUNCR);
        break;
    default:
        // Sprinting fits just a player who does not move backward; the idle and turn types fit
        // either direction.
        fitting = MoveTypeBit(ANIM_MT_IDLE) | MoveTypeBit(ANIM_MT_TURNRIGHT) | MoveTypeBit(ANIM_MT_TURNLEFT) |
                  MoveTypeBit(back ? ANIM_MT_WALKBK : ANIM_MT_WALK) | MoveTypeBit(back ? ANIM_MT_RUNBK : ANIM_MT_RUN) |
                  (back ? 0 : MoveTypeBit(ANIM_MT_SPRINT));
        break;
    }
    const bool fits = (current & fitting) != 0;
    if (fits)
        return;
    // Computed here from the velocity, so the result does not depend on pm->xyspeed having been
    // set before.
    const float xyspeed = sqrtf(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
    // A moving player gets the walk of his stance and direction, whatever his speed.
    if (xyspeed < DvarFloat(bgdvar.player_moveThreshhold))
        PlayLegs(ps, idleAnims[stance]);
    else
        PlayLegs(ps, walkAnims[stance][back]);
}
