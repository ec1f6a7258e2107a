// Mantling: finding a ledge ahead and climbing onto or over it along the mantle animations.
#include "gameshared/pmove/bg_pmove_local.h"

#include <math.h>
#include <stdio.h>

#include "animation/animation.h"
#include "core/core.h"

namespace
{
// Finds a climbable surface ahead, measures its ledge and carries the player there along animation
// root motion. Mantle_Check clears the last answers, finds a surface and probes for a ledge from
// high to low; the ledge check may offer a weapon mount, report a mantle as available, or start
// one on a fresh jump press. Mantle_Start stores yaw, transition, flags and timer in the player's
// mantleState, and Mantle_Move then advances that timer and applies the change in animation offset
// without tracing. Mantle_CreateAnims has to run first, since without the animations lengths and
// offsets are zero.
enum
{
    MANTLE_SURFACE_ON = 0x2000000,
    MANTLE_SURFACE_OVER = 0x4000000,
    MANTLE_SURFACE_MOUNT = 0x8000000,
    MANTLE_SURFACE_ANY = MANTLE_SURFACE_ON | MANTLE_SURFACE_OVER | MANTLE_SURFACE_MOUNT,
    MANTLE_CONTENTS = 0x1000000,
};

// mantleState.flags
enum
{
    MANTLE_FLAG_OVER = 0x1,
    MANTLE_FLAG_ON = 0x2,
    MANTLE_FLAG_CROUCH = 0x4,
    MANTLE_FLAG_STAND_AFTER = 0x8,
    MANTLE_FLAG_AVAILABLE = 0x10,
    MANTLE_FLAG_MOUNT_SURFACE = 0x20,
    MANTLE_FLAG_MOUNT_FOUND = 0x40,
    MANTLE_FLAG_ENDED = 0x80,
    MANTLE_FLAG_SKIP_MOUNT = 0x100,
    MANTLE_FLAG_MOUNT_CLEARED = 0x200,
};

// These indexes follow the order of mantleAnimNames: 1 to 7 climb up, 8 to 10 go over.
enum
{
    MANTLE_ANIM_ROOT = 0,
    MANTLE_ANIM_OVER_LOW = 10,
    MANTLE_ANIM_COUNT = 11,
    MANTLE_TRANS_COUNT = 7,
};

// The position in this list is the animation number used by mantleTrans, and Mantle_Move adds it
// to ANIM_MT_MANTLE_ROOT, so the order cannot change on its own.
const char *const mantleAnimNames[MANTLE_ANIM_COUNT] = {
    "player_mantle_root",      "player_mantle_up_57",    "player_mantle_up_51",    "player_mantle_up_45",
    "player_mantle_up_39",     "player_mantle_up_33",    "player_mantle_up_27",    "player_mantle_up_21",
    "player_mantle_over_high", "player_mantle_over_mid", "player_mantle_over_low",
};

// One climb: the up animation, the over animation that may follow it, and the rise in units of the
// up part.
struct MantleTransition
{
    int upAnim;
    int overAnim;
    float height;
};
// Mantle_Start takes the entry whose height is nearest to the ledge's rise. Entry 0 also stands in
// for an index out of range.
const MantleTransition mantleTrans[MANTLE_TRANS_COUNT] = {
    {1, 8, 57}, {2, 8, 51}, {3, 9, 45}, {4, 9, 39}, {5, 9, 33}, {6, 10, 27}, {7, 10, 21},
};

// The root motion every animation of a kind must have.
const float MANTLE_UP_FORWARD = 16.0f;
// Used twice: as the distance probed beyond the ledge and as the motion demanded of the over
// animations. The two have to agree, because the climb itself is not traced.
const float MANTLE_OVER_FORWARD = 31.0f;
const float MANTLE_OVER_DROP = -18.0f;
const float MANTLE_ANIM_TOLERANCE = 1.0f;

const Vec3 mantleForwardMins = {-15.0f, -15.0f, 0.0f};
const Vec3 mantleForwardMaxs = {15.0f, 15.0f, 30.0f};
const Vec3 mantleCrouchMaxs = {15.0f, 15.0f, 50.0f};
const Vec3 mountMins = {-2.0f, -2.0f, 0.0f};
const Vec3 mountMaxs = {2.0f, 2.0f, 4.0f};

// Null until Mantle_CreateAnims has run; the length and offset helpers then answer zero.
XAnim *mantleAnims;

// What one check found, carried from the surface to the ledge.
struct MantleResults
{
    Vec3 dir;        // flattened, toward the surface
    Vec3 startPos;   // the player's origin at the check
    Vec3 ledgePos;
    Vec3 endPos;   // the ledge, or the over end
    // Collected during the check and written over mantleState.flags by Mantle_Start, so a bit set
    // just in the player state is lost when a climb starts.
    int flags;
};

void Mantle_DebugPrint(const char *text)
{
    if (bgdvar.mantle_debug->current.enabled)
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "%s\n", text);
}

// Returns false so that a check can print its reason and refuse in one statement.
bool Mantle_Fail(const char *text)
{
    Mantle_DebugPrint(text);
    return false;
}

// A state from outside (a snapshot, a saved game) may carry any index.
const MantleTransition &Mantle_Transition(const MantleState &ms)
{
    const int index = ms.transIndex >= 0 && ms.transIndex < MANTLE_TRANS_COUNT ? ms.transIndex : 0;
    return mantleTrans[index];
}

// Length in whole milliseconds, the unit of mantleState.timer; 0 without animations.
int Mantle_GetAnimLength(int anim)
{
    if (!mantleAnims)
        return 0;
    return (int)(XAnimGetLength(mantleAnims, (unsigned)anim) * 1000.0f);
}

int Mantle_GetUpLength(const MantleState &ms)
{
    return Mantle_GetAnimLength(Mantle_Transition(ms).upAnim);
}

int Mantle_GetOverLength(const MantleState &ms)
{
    return Mantle_GetAnimLength(Mantle_Transition(ms).overAnim);
}

// Depends on both transIndex and the over flag, so these must be settled before the length is
// asked for.
int Mantle_GetTotalLength(const MantleState &ms)
{
    int total = Mantle_GetUpLength(ms);
    if (ms.flags & MANTLE_FLAG_OVER)
        total += Mantle_GetOverLength(ms);
    return total;
}

// The offset from the animation's start to the given fraction, in the animation's own axes. It is
// cumulative, not a step, and the turn that comes with it is dropped.
Vec3 Mantle_AnimOffset(int anim, float fraction)
{
    Vec3 trans = {0, 0, 0};
    float yaw2[2];
    if (mantleAnims)
        XAnimCalcDelta((unsigned)anim, mantleAnims, &trans, yaw2, ClampFloat(fraction, 0.0f, 1.0f));
    return trans;
}

// Whether a box placed at the point is stuck in something.
bool Mantle_BoxStuck(PmoveContext *pm, const Vec3 &point, const Vec3 &mins, const Vec3 &maxs)
{
    TraceResult trace;
    // Start and end are the same point, so the solid flags give the answer, not the fraction.
    PM_Trace(pm, &trace, point, mins, maxs, point, pm->ps->clientNum, pm->tracemask);
    return trace.startsolid || trace.allsolid;
}

// Whether a box moves from start to end without touching anything.
bool Mantle_BoxMoves(PmoveContext *pm, const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs)
{
    TraceResult trace;
    PM_Trace(pm, &trace, start, mins, maxs, end, pm->ps->clientNum, pm->tracemask);
    return !trace.startsolid && !trace.allsolid && trace.fraction >= 1.0f;
}
} // namespace

// The root offset of the mantle at a time (ms) since its start, turned to
// the mantle's yaw: along the up animation, then along the over one.
Vec3 Mantle_GetAnimDelta(const MantleState &ms, int time)
{
    const MantleTransition &t = Mantle_Transition(ms);
    const int upLength = Mantle_GetUpLength(ms);
    Vec3 offset;
    // A climb without the over part stays on the up animation, where the clamped fraction holds it
    // at its end. With 500 ms up and 400 ms over, time 700 gives the whole up offset plus half of
    // the over one.
    if (time < upLength || !(ms.flags & MANTLE_FLAG_OVER))
    {
        offset = Mantle_AnimOffset(t.upAnim, upLength > 0 ? (float)time / (float)upLength : 1.0f);
    }
    else
    {
        const int overLength = Mantle_GetOverLength(ms);
        const Vec3 over =
            Mantle_AnimOffset(t.overAnim, overLength > 0 ? (float)(time - upLength) / (float)overLength : 1.0f);
        // The over animation counts from its own start, so the finished up offset is added. The 45
        // unit transition ends about 16 + 31 = 47 forward and 45 - 18 = 27 up.
        offset = Vec3Add(Mantle_AnimOffset(t.upAnim, 1.0f), over);
    }
    Vec3 forward, right;
    YawVectors(ms.yaw, &forward, &right);
    // The animation's y is to the left, the negated right.
    return Vec3{forward.x * offset.x - right.x * offset.y, forward.y * offset.x - right.y * offset.y, offset.z};
}

void Mantle_CreateAnims()
{
    mantleAnims = XAnimCreateAnims("PLAYER_MANTLE", MANTLE_ANIM_COUNT, Hunk_AllocLow);
    // The root is a blend node over the animations 1 to 10, which the loop below fills in.
    XAnimBlend(mantleAnims, MANTLE_ANIM_ROOT, mantleAnimNames[MANTLE_ANIM_ROOT], 1, MANTLE_ANIM_COUNT - 1, 0);
    for (int anim = 1; anim < MANTLE_ANIM_COUNT; ++anim)
    {
        XAnimFindData(mantleAnimNames[anim], Hunk_AllocLow);
        XAnimCreate(mantleAnims, mantleAnimNames[anim], (unsigned)anim);
    }
    // Mantling moves the player along these offsets instead of tracing, so
    // an animation that does not end where the ledge checks looked would put
    // the player inside the world.
    for (int anim = 1; anim < MANTLE_ANIM_COUNT; ++anim)
    {
        // Expected motion of an over animation; the loop replaces it when a transition uses this
        // animation for going up.
        Vec3 expected = {MANTLE_OVER_FORWARD, 0.0f, MANTLE_OVER_DROP};
        for (const MantleTransition &t : mantleTrans)
        {
            if (t.upAnim == anim)
                expected = Vec3{MANTLE_UP_FORWARD, 0.0f, t.height};
        }
        const Vec3 trans = Mantle_AnimOffset(anim, 1.0f);
        if (fabsf(trans.x - expected.x) > MANTLE_ANIM_TOLERANCE)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Mantle anim [%s] has X translation %f, should be %f\n",
                      mantleAnimNames[anim], trans.x, expected.x);
        if (fabsf(trans.y - expected.y) > MANTLE_ANIM_TOLERANCE)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Mantle anim [%s] has Y translation %f, should be %f\n",
                      mantleAnimNames[anim], trans.y, expected.y);
        if (fabsf(trans.z - expected.z) > MANTLE_ANIM_TOLERANCE)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Mantle anim [%s] has Z translation %f, should be %f\n",
                      mantleAnimNames[anim], trans.z, expected.z);
    }
}

// The two lowest transitions, 27 and 21, pair with the low over animation and leave the weapon
// active. The transition alone decides this, whether or not the climb goes over.
bool Mantle_IsWeaponInactive(const PlayerState *ps)
{
    return bgdvar.mantle_enable->current.enabled && (ps->pm_flags & PMF_MANTLE) &&
           Mantle_Transition(ps->mantleState).overAnim != MANTLE_ANIM_OVER_LOW;
}

// Whether the weapon and the player's state allow mounting: not in the listed weapon states,
// rounds in the clip, and none of the refused flags set.
bool Mantle_CanMountWeapon(const PlayerState *ps)
{
    const int state = ps->weaponstate;
    if ((state >= 1 && state <= 4) || (state >= 7 && state <= 11) || (state >= 13 && state <= 21) ||
        (state >= 23 && state <= 28))
        return false;
    if (ps->eFlags & 0x300)
        return false;
    const WeaponDef *weapDef = BG_GetWeaponDef(ps->weapon);
    // The index is checked against the array's bounds before the clip is read.
    if (weapDef->clipIndex < 0 || weapDef->clipIndex >= MAX_CLIP_INDEXES || ps->ammoclip[weapDef->clipIndex] <= 0)
        return false;
    // Flags that rule out mounting; a prone player is not refused because of PMF_JUMPING.
    int refused = 0x2e00c;
    if (ps->pm_flags & PMF_PRONE)
        refused &= ~PMF_JUMPING;
    return !(ps->pm_flags & refused);
}

namespace
{
// Offers a mount without moving the player: it publishes position and yaw in the player state. It
// needs a mount surface, a mountable weapon, a rise under 50 units and a view within 30 degrees of
// the surface direction.
void Mantle_CheckMount(PmoveContext *pm, const MantleResults &mr)
{
    PlayerState *ps = pm->ps;
    if (!(mr.flags & MANTLE_FLAG_MOUNT_SURFACE))
        return;
    if (!BG_GetWeaponDef(ps->weapon)->mountableWeapon)
        return;
    if (mr.ledgePos.z - mr.startPos.z >= 50.0f)
        return;
    if (!Mantle_CanMountWeapon(ps))
        return;
    const float yaw = Vec2ToYaw(mr.dir);
    if (fabsf(AngleDelta(yaw, ps->viewangles[1])) > 30.0f)
        return;
    // Sweeps a small box from 36 units before the ledge point to 6 beyond it, just below the
    // ledge's height. It must hit something: a free path means there is no solid edge to rest the
    // weapon on.
    Vec3 start = Vec3Mad(mr.ledgePos, -36.0f, mr.dir);
    Vec3 end = Vec3Mad(mr.ledgePos, 6.0f, mr.dir);
    start.z = end.z = mr.ledgePos.z - 6.0f;
    TraceResult trace;
    PM_Trace(pm, &trace, start, mountMins, mountMaxs, end, ps->clientNum, pm->tracemask);
    if (trace.fraction >= 1.0f)
        return;
    ps->mountAvailable = 1;
    ps->cursorHintEntIndex = CM_ENTITYNUM_NONE;
    PmVec(ps->mountPos) = mr.ledgePos;
    ps->mountYaw = yaw;
    ps->mantleState.flags = (ps->mantleState.flags | MANTLE_FLAG_MOUNT_FOUND) & ~MANTLE_FLAG_MOUNT_CLEARED;
}

// Chooses where the climb ends: past the obstacle if the way over is free, otherwise on the ledge.
void Mantle_CheckOverBlocked(PmoveContext *pm, MantleResults *mr)
{
    mr->endPos = mr->ledgePos;
    if (!(mr->flags & MANTLE_FLAG_OVER))
        return;
    // Two straight moves stand for the over animation, 31 forward and then 18 down, so a ledge 45
    // above the start ends at 27.
    const Vec3 on = Vec3Mad(mr->ledgePos, MANTLE_OVER_FORWARD, mr->dir);
    const Vec3 down = Vec3Add(on, Vec3{0.0f, 0.0f, MANTLE_OVER_DROP});
    if (Mantle_BoxMoves(pm, mr->ledgePos, on, mantleForwardMins, mantleCrouchMaxs) &&
        Mantle_BoxMoves(pm, on, down, mantleForwardMins, mantleCrouchMaxs))
    {
        mr->endPos = down;
        return;
    }
    // The end point is still the ledge. With the over flag gone, length and offset cover just the
    // up animation, so the climb stops there.
    mr->flags &= ~(MANTLE_FLAG_OVER | MANTLE_FLAG_ON);
}

// Fixes the climb's yaw, transition and flags, then places the player so that the animation ends
// exactly at the end point.
void Mantle_Start(PmoveContext *pm, const MantleResults &mr)
{
    PlayerState *ps = pm->ps;
    MantleState &ms = ps->mantleState;
    ms.yaw = Vec2ToYaw(mr.dir);
    ms.timer = 0;
    const float height = mr.ledgePos.z - mr.startPos.z;
    int best = 0;
    for (int i = 1; i < MANTLE_TRANS_COUNT; ++i)
    {
        // The strict comparison keeps the earlier, taller entry on a tie: a rise of 48 is 3 from
        // both 51 and 45 and takes 51.
        if (fabsf(mantleTrans[i].height - height) < fabsf(mantleTrans[best].height - height))
            best = i;
    }
    ms.transIndex = best;
    ms.flags = mr.flags;
    // Comes after transIndex and flags are stored, since both decide the length.
    const int total = Mantle_GetTotalLength(ms);
    // The mismatch between ledge and animation is taken up at the start: a rise of 48 played with
    // the 51 unit animation begins 3 units lower. Mantle_Move can then add plain offsets and still
    // arrive at endPos.
    PmVec(ps->origin) = Vec3Sub(mr.endPos, Mantle_GetAnimDelta(ms, total));
    ps->pm_flags |= PMF_MANTLE;
    // The player goes where nothing traces him, so the server keeps others
    // out of the spot he climbs to while he is on the way, for the whole
    // climb; the flag is dropped when the climb ends within the same
    // movement call, as no blocker is needed then.
    pm->mantleBlockerRequested = 1;
    pm->mantleBlockerPoint = mr.endPos;
    pm->mantleBlockerDuration = total;
}

// Looks for a ledge from one probe height. True means a mantle is available, whether or not it was
// started, and stops the search; false lets Mantle_Check try a lower height.
bool Mantle_CheckLedge(PmoveContext *pm, MantleResults *mr, float height)
{
    PlayerState *ps = pm->ps;
    if (bgdvar.mantle_debug->current.enabled)
    {
        char line[64];
        snprintf(line, sizeof(line), "Checking for ledge at %f units", height);
        Mantle_DebugPrint(line);
    }

    // Raises the box to the probe height and moves it 16 units toward the surface, as far as the
    // up animations travel.
    Vec3 start = mr->startPos;
    start.z += height;
    const Vec3 forward = Vec3Mad(start, 16.0f, mr->dir);
    if (!Mantle_BoxMoves(pm, start, forward, mantleForwardMins, mantleForwardMaxs))
        return Mantle_Fail("Mantle Failed: Forward movement is blocked");

    Vec3 down = forward;
    // The downward trace stops 18 units above the player's origin, so anything lower does not
    // count as a ledge.
    down.z = mr->startPos.z + 18.0f;
    TraceResult trace;
    PM_Trace(pm, &trace, forward, mantleForwardMins, mantleForwardMaxs, down, ps->clientNum, pm->tracemask);
    if (trace.startsolid || trace.allsolid || trace.fraction >= 1.0f)
        return Mantle_Fail("Mantle Failed: Can't find ledge");
    if (!trace.walkable)
        return Mantle_Fail("Mantle Failed: Ledge is too steep");
    // The box's resting point: from height 60 a fraction of 0.5 lies at 60 - 0.5 * 42 = 39.
    mr->ledgePos = Vec3Lerp(forward, down, trace.fraction);

    if (Mantle_BoxStuck(pm, mr->ledgePos, playerMins, mantleCrouchMaxs))
        return Mantle_Fail("Mantle Failed: Player can't fit crouched on ledge");

    // Comes before the test for climbing, because a surface may allow a mount without a mantle.
    if (!(ps->mantleState.flags & MANTLE_FLAG_SKIP_MOUNT))
        Mantle_CheckMount(pm, *mr);

    // A surface just for mounting ends here with false, so the lower probe heights still get their
    // chance to offer a mount.
    if (!(mr->flags & (MANTLE_FLAG_OVER | MANTLE_FLAG_ON)))
        return false;
    // Set in both places: the player state reports it even without a jump press, and the copy in
    // the results survives when Mantle_Start replaces the flags.
    ps->mantleState.flags |= MANTLE_FLAG_AVAILABLE;
    mr->flags |= MANTLE_FLAG_AVAILABLE;
    Mantle_DebugPrint("Mantle available!");
    Mantle_CheckOverBlocked(pm, mr);
    // Starting needs a fresh press; a button held since the last command just leaves the mantle on
    // offer.
    if (!(pm->cmd.buttons & BUTTON_JUMP) || (pm->oldcmd.buttons & BUTTON_JUMP))
        return true;
    // A ducked player keeps his stance. A standing one is made to crouch if he cannot stand on the
    // ledge, and told to stand afterwards if the far end of an over climb has room.
    if (!(ps->pm_flags & PMF_DUCKED))
    {
        if (Mantle_BoxStuck(pm, mr->ledgePos, playerMins, playerStandMaxs))
            mr->flags |= MANTLE_FLAG_CROUCH;
        if ((mr->flags & MANTLE_FLAG_OVER) && !Mantle_BoxStuck(pm, mr->endPos, playerMins, playerStandMaxs))
            mr->flags |= MANTLE_FLAG_STAND_AFTER;
    }
    Mantle_Start(pm, *mr);
    return true;
}

// Sweeps a thin, 70 unit tall box ahead and accepts a mantle surface the player faces closely
// enough. On success mantleDir is level, has unit length and points into the surface.
bool Mantle_FindMantleSurface(PmoveContext *pm, TraceResult *trace, Vec3 *mantleDir)
{
    PlayerState *ps = pm->ps;
    const float radius = bgdvar.mantle_check_radius->current.value;
    const Vec3 mins = {-radius, -radius, 0.0f};
    const Vec3 maxs = {radius, radius, 70.0f};
    Vec3 forward;
    YawVectors(ps->viewangles[1], &forward, nullptr);
    const Vec3 origin = PmVec(ps->origin);
    // Starts behind the origin so that the box's back lies 15 units behind the player; at the end
    // its front is the check range beyond 15 units ahead.
    const Vec3 start = Vec3Mad(origin, -(15.0f - radius), forward);
    const Vec3 end = Vec3Mad(origin, bgdvar.mantle_check_range->current.value + 15.0f - radius, forward);
    // The mask limits this trace to mantle brushes; the ledge checks use the player's own mask
    // instead.
    PM_Trace(pm, trace, start, mins, maxs, end, ps->clientNum, MANTLE_CONTENTS);
    if (trace->allsolid || trace->startsolid)
        return Mantle_Fail("Mantle Failed: Mantle brush is too thick");
    if (trace->fraction >= 1.0f)
        return Mantle_Fail("Mantle Failed: No mantle surface found");
    if (!(trace->surfaceFlags & MANTLE_SURFACE_ANY))
        return Mantle_Fail("Mantle Failed: No mantle surface with MANTLE_ON, MANTLE_OVER or MOUNT found");
    *mantleDir = Vec3{-trace->normal.x, -trace->normal.y, 0.0f};
    // A floor or ceiling normal has almost no level part and gives no climbing direction.
    if (Vec3Normalize(*mantleDir) < 0.0001f)
        return Mantle_Fail("Mantle Failed: Mantle surface has vertical normal");
    // Rounding can push the dot product slightly past 1, where acosf has no result, hence the
    // clamp.
    const float facing = acosf(ClampFloat(Vec3Dot(*mantleDir, forward), -1.0f, 1.0f)) * COM_RAD2DEG;
    if (facing > bgdvar.mantle_check_angle->current.value)
        return Mantle_Fail("Mantle Failed: Player is not facing mantle surface");
    return true;
}
} // namespace

void Mantle_Check(PmoveContext *pm, PmoveLocals *)
{
    PlayerState *ps = pm->ps;
    // Cleared before the early returns, so a refused check leaves no offer from an earlier
    // command.
    ps->mantleState.flags &= ~(MANTLE_FLAG_ENDED | MANTLE_FLAG_AVAILABLE | MANTLE_FLAG_MOUNT_FOUND);
    ps->mountAvailable = 0;
    Mantle_DebugPrint("====== Mantle Debug ======");
    if (!bgdvar.mantle_enable->current.enabled)
    {
        Mantle_DebugPrint("Mantle Failed: Not enabled");
        return;
    }
    if (ps->pm_type >= PM_DEAD)
    {
        Mantle_DebugPrint("Mantle Failed: Player is dead");
        return;
    }
    if (ps->pm_flags & PMF_MANTLE)
    {
        Mantle_DebugPrint("Mantle Failed: Player already mantling");
        return;
    }
    if (ps->eFlags & 0xc)
    {
        Mantle_DebugPrint("Mantle Failed: Player not standing");
        return;
    }
    TraceResult trace;
    MantleResults mr = {};
    if (!Mantle_FindMantleSurface(pm, &trace, &mr.dir))
        return;
    mr.startPos = PmVec(ps->origin);
    // Over wins when a surface carries both marks; mounting is independent of either.
    if (trace.surfaceFlags & MANTLE_SURFACE_OVER)
        mr.flags |= MANTLE_FLAG_OVER;
    else if (trace.surfaceFlags & MANTLE_SURFACE_ON)
        mr.flags |= MANTLE_FLAG_ON;
    if (trace.surfaceFlags & MANTLE_SURFACE_MOUNT)
        mr.flags |= MANTLE_FLAG_MOUNT_SURFACE;
    // Highest probe first, lower ones after a failure. The last result is not needed, as the
    // player state already holds what was found.
    if (!Mantle_CheckLedge(pm, &mr, 60.0f) && !Mantle_CheckLedge(pm, &mr, 40.0f))
        Mantle_CheckLedge(pm, &mr, 20.0f);
}

// Advances a running climb by one step: moves the origin by the animation's change, derives the
// velocity from it, and closes the climb when the timer reaches the total length.
void Mantle_Move(PmoveContext *pm, PmoveLocals *pml)
{
    if (!bgdvar.mantle_enable->current.enabled)
        return;
    PlayerState *ps = pm->ps;
    MantleState &ms = ps->mantleState;
    ms.flags &= ~MANTLE_FLAG_AVAILABLE;
    if (ms.flags & MANTLE_FLAG_CROUCH)
        BG_AddPredictableEventToPlayerstate(EV_STANCE_FORCE_CROUCH, 0, ps);
    const int total = Mantle_GetTotalLength(ms);
    // Brings a timer from outside into 0 to total before it is used. With total 900, timer 890 and
    // a 50 ms step, the move covers just the last 10 ms.
    const int before = ms.timer < 0 ? 0 : (ms.timer > total ? total : ms.timer);
    int after = before + pml->msec;
    if (after > total)
        after = total;
    ms.timer = after;
    // The difference of two cumulative offsets, so the steps add up to the full motion however the
    // time is divided.
    const Vec3 moved = Vec3Sub(Mantle_GetAnimDelta(ms, after), Mantle_GetAnimDelta(ms, before));
    PmVec(ps->origin) = Vec3Add(PmVec(ps->origin), moved);
    const float seconds = (float)(after - before) * 0.001f;
    // Velocity matches the real displacement: 2 units in 50 ms are 40 per second. A step without
    // time gives zero instead of a division by zero.
    PmVec(ps->velocity) = seconds > 0.0f ? Vec3Scale(moved, 1.0f / seconds) : Vec3{0.0f, 0.0f, 0.0f};
    BG_AddPredictableEventToPlayerstate(EV_MANTLE, 0, ps);
    const MantleTransition &t = Mantle_Transition(ms);
    // The same boundary as in Mantle_GetAnimDelta, so the shown animation and the motion change
    // over together.
    const bool over = (ms.flags & MANTLE_FLAG_OVER) && after >= Mantle_GetUpLength(ms);
    BG_AnimScriptAnimation(ps, ANIM_MT_MANTLE_ROOT + (over ? t.overAnim : t.upAnim), true);
    if (after < total)
        return;
    ps->pm_flags &= ~PMF_MANTLE;
    // Withdraws the request if Mantle_Start made it within this same movement call.
    pm->mantleBlockerRequested = 0;
    if ((ms.flags & MANTLE_FLAG_OVER) && ps->pm_type < PM_DEAD)
        BG_AnimScriptEvent(ps, ANIM_ET_JUMP, false, true);
    if (ms.flags & MANTLE_FLAG_STAND_AFTER)
        BG_AddPredictableEventToPlayerstate(EV_STANCE_FORCE_STAND, 0, ps);
    // Stays set until the next Mantle_Check clears it.
    ms.flags |= MANTLE_FLAG_ENDED;
}

// Keeps the view within the cap on either side of the climb's yaw: with a cap of 60, a view 75
// away is turned back by 15.
void Mantle_CapView(PlayerState *ps)
{
    const float cap = bgdvar.mantle_view_yawcap->current.value;
    const float delta = AngleDelta(ps->viewangles[1], ps->mantleState.yaw);
    float excess = 0.0f;
    if (delta > cap)
        excess = delta - cap;
    else if (delta < -cap)
        excess = delta + cap;
    ps->viewangles[1] -= excess;
    // The same correction goes into delta_angles, so the view built from the next command's angles
    // does not jump back.
    ps->delta_angles[1] -= excess;
}
