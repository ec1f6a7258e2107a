// The prone body: its room, its pitches and its turning.
//
// A prone player is a body of about 50 units lying behind the origin along
// proneDirection. The body's room and its two pitches (torso: origin to
// waist, waist: waist to feet) are measured with small boxes traced behind
// the origin; turning the body, moving it and going prone all ask the same
// questions.
#include <math.h>

#include "core/core.h"
#include "gameshared/pmove/bg_pmove_local.h"

namespace
{
constexpr int PM_PITCH = 0;
constexpr int PM_YAW = 1;
typedef void (*ProneTraceFn)(TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs,
                             const Vec3 &end, int passEntityNum, int contentMask, const TraceGeometryEntry *list,
                             int count);

const Vec3 proneBodyMins = {-6.0f, -6.0f, -6.0f};
const Vec3 proneBodyMaxs = {6.0f, 6.0f, 6.0f};
const Vec3 pointBox = {0.0f, 0.0f, 0.0f};

constexpr int PRONE_CHECK_MASK = 0x820011;   // BG_CheckProne
constexpr int PRONE_PITCH_MASK = 0x810011;   // body pitches and turning
constexpr float PRONE_TURN_RATE = 0.055f;    // degrees per ms
constexpr float PRONE_PITCH_RATE = 70.0f;    // degrees per second the body settles
constexpr float PRONE_PITCH_CAP = 45.0f;     // view pitch around the torso pitch
constexpr float PRONE_WAIST_MIN = -50.0f;    // torso - waist pitch limits
constexpr float PRONE_WAIST_MAX = 70.0f;
constexpr float PRONE_BODY_LENGTH = 50.0f;

// Direction from the origin toward the feet, level.
Vec3 BackDirection(float yaw)
{
    Vec3 forward;
    YawVectors(yaw + 180.0f, &forward, nullptr);
    return forward;
}

Vec3 TraceEnd(const Vec3 &start, const Vec3 &end, const TraceResult &tr)
{
    return Vec3Lerp(start, end, tr.fraction);
}

void ProneTrace(ProneTraceFn trace, TraceResult *tr, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs,
                const Vec3 &end, int passEntityNum, int mask)
{
    CM_ClearTraceResult(tr);
    if (trace)
        trace(tr, start, mins, maxs, end, passEntityNum, mask, nullptr, 0);
}

// Signed pitch of a vector, positive when it points down.
float PitchOf(const Vec3 &v)
{
    return Vec3ToPitchSigned(v);
}

// The ground point under p: a ±6 box from 30 above to 30 below; p itself
// when the trace starts in solid.
Vec3 GroundPointBehind(ProneTraceFn trace, int passEntityNum, const Vec3 &p)
{
    const Vec3 start = Vec3Add(p, Vec3{0.0f, 0.0f, 30.0f});
    const Vec3 end = Vec3Sub(p, Vec3{0.0f, 0.0f, 30.0f});
    TraceResult tr;
    ProneTrace(trace, &tr, start, proneBodyMins, proneBodyMaxs, end, passEntityNum, PRONE_PITCH_MASK);
    if (tr.startsolid || tr.allsolid)
        return p;
    Vec3 hit = TraceEnd(start, end, tr);
    hit.z -= 6.0f;   // the box's centre sits 6 above what it touched
    return hit;
}

// Body pitches of a prone body lying along yaw; false when the waist had to
// be bent back into its limits.
bool ProneBodyPitches(ProneTraceFn trace, int passEntityNum, const Vec3 &origin, float yaw, float bodyLength,
                      float *torsoPitch, float *waistPitch)
{
    const Vec3 back = BackDirection(yaw);
    const Vec3 waist = GroundPointBehind(trace, passEntityNum, Vec3Mad(origin, 18.0f, back));
    const Vec3 feet = GroundPointBehind(trace, passEntityNum, Vec3Mad(origin, bodyLength - 6.0f, back));
    const float torso = PitchOf(Vec3Sub(origin, waist));
    float legs = PitchOf(Vec3Sub(waist, feet));
    const float diff = AngleNormalize180(torso - legs);
    bool fits = true;
    if (diff < PRONE_WAIST_MIN)
    {
        legs = torso - PRONE_WAIST_MIN;
        fits = false;
    }
    else if (diff > PRONE_WAIST_MAX)
    {
        legs = torso - PRONE_WAIST_MAX;
        fits = false;
    }
    if (torsoPitch)
        *torsoPitch = torso;
    if (waistPitch)
        *waistPitch = legs;
    return fits;
}

// Room for the legs behind the origin along yaw: a ±6 box traced from
// height 42 (BG_CheckProne) or lower over 44 units; a short body is tried
// again raised by 22 so that a body can lie up a slope. Returns false when
// there is no room; feet receives where the trace ended.
bool ProneLegRoom(ProneTraceFn trace, int passEntityNum, int mask, const Vec3 &start, const Vec3 &back, bool *blocked,
                  float *bodyLength, Vec3 *feet)
{
    Vec3 end = Vec3Mad(start, 44.0f, back);
    TraceResult tr;
    ProneTrace(trace, &tr, start, proneBodyMins, proneBodyMaxs, end, passEntityNum, mask);
    *blocked = tr.fraction < 1.0f;
    *bodyLength = PRONE_BODY_LENGTH;
    *feet = end;
    if (!*blocked)
        return true;
    float length = 6.0f + 44.0f * tr.fraction;
    if (length < 17.0f)
        return false;
    if (length < 47.4f)
    {
        end.z += 22.0f;
        ProneTrace(trace, &tr, start, proneBodyMins, proneBodyMaxs, end, passEntityNum, mask);
        length = 6.0f + Vec3Distance(start, end) * tr.fraction;
        if (length < 47.4f)
            return false;
        *feet = TraceEnd(start, end, tr);
        *bodyLength = length;
        return true;
    }
    *feet = TraceEnd(start, end, tr);
    *bodyLength = length;
    return true;
}

ProneTraceFn SideTrace(int side)
{
    return pmoveCallbacks[side == PMOVE_SIDE_CLIENT ? PMOVE_SIDE_CLIENT : PMOVE_SIDE_SERVER].trace;
}

// Whether the body may lie along yaw at the player's origin.
bool PM_CheckProneTurn(PmoveContext *pm, float yaw)
{
    const PlayerState *ps = pm->ps;
    const Vec3 &origin = PmVec(ps->origin);
    bool blocked;
    float length;
    Vec3 feet;
    const Vec3 start = Vec3Add(origin, Vec3{0.0f, 0.0f, 10.0f});
    if (!ProneLegRoom(PM_Callbacks(pm).trace, ps->clientNum, PRONE_PITCH_MASK, start, BackDirection(yaw), &blocked,
                      &length, &feet))
        return false;
    return ProneBodyPitches(PM_Callbacks(pm).trace, ps->clientNum, origin, yaw, PRONE_BODY_LENGTH, nullptr, nullptr);
}

// The view yaw within bg_prone_yawcap of the body; the excess goes into
// delta_angles so that the command angles keep agreeing with the view.
void PM_ClampProneYaw(PlayerState *ps, bool refused)
{
    const float cap = bgdvar.bg_prone_yawcap->current.value;
    const float d = AngleDelta(ps->viewangles[PM_YAW], ps->proneDirection);
    if (d <= cap && d >= -cap)
        return;
    float excess = d > cap ? d - cap : d + cap;
    // A body held by a wall lets the view give way slowly rather than
    // snapping it back by a small remaining difference every step.
    if (refused && fabsf(excess) < 1.0f)
        excess *= 0.98f;
    ps->viewangles[PM_YAW] = AngleNormalize360(ps->viewangles[PM_YAW] - excess);
    ps->delta_angles[PM_YAW] = AngleNormalize180(ps->delta_angles[PM_YAW] - excess);
}

// The view pitch within 45 degrees of the torso.
void PM_ClampPronePitch(PlayerState *ps)
{
    const float d = AngleDelta(ps->viewangles[PM_PITCH], ps->proneTorsoPitch);
    if (d <= PRONE_PITCH_CAP && d >= -PRONE_PITCH_CAP)
        return;
    const float excess = d > PRONE_PITCH_CAP ? d - PRONE_PITCH_CAP : d + PRONE_PITCH_CAP;
    ps->viewangles[PM_PITCH] = AngleNormalize180(ps->viewangles[PM_PITCH] - excess);
    ps->delta_angles[PM_PITCH] = AngleNormalize180(ps->delta_angles[PM_PITCH] - excess);
}

float Approach(float current, float target, float maxStep)
{
    const float d = AngleDelta(target, current);
    if (d > maxStep)
        return current + maxStep;
    if (d < -maxStep)
        return current - maxStep;
    return target;
}

void ForceProneToCrouch(PmoveContext *pm, bool refused)
{
    PlayerState *ps = pm->ps;
    BG_AddPredictableEventToPlayerstate(EV_STANCE_FORCE_CROUCH, 0, ps);
    ps->pm_flags = (ps->pm_flags & ~PMF_PRONE) | PMF_DUCKED;
    ps->eFlags = (ps->eFlags & ~EF_PRONE) | EF_CROUCHING;
    if (ps->viewHeightTarget == PM_VIEWHEIGHT_PRONE)
    {
        ps->viewHeightTarget = PM_VIEWHEIGHT_CROUCH;
        pm->proneChange = 1;
    }
    if (refused)
        ps->pm_flags |= PMF_STANCE_REFUSED;
}
}   // namespace

void PM_UpdateProneTurning(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    const float cap = bgdvar.bg_prone_yawcap->current.value;
    const float delta = AngleDelta(ps->viewangles[PM_YAW], ps->proneDirection);
    const bool moving = pm->cmd.forwardmove != 0 || pm->cmd.rightmove != 0;
    bool refused = false;
    if (fabsf(delta) > cap - 5.0f || (moving && delta != 0.0f))
    {
        const float maxTurn = PRONE_TURN_RATE * (float)pml->msec;
        float step = delta;
        if (step > maxTurn)
            step = maxTurn;
        else if (step < -maxTurn)
            step = -maxTurn;
        const float wanted = step;
        if (!(ps->pm_flags & PMF_PRONE_TURN_UNCHECKED))
        {
            // Back off one degree at a time toward the old direction until
            // the body fits; no fit at all leaves the body where it was.
            while (step != 0.0f && !PM_CheckProneTurn(pm, ps->proneDirection + step))
            {
                if (fabsf(step) <= 1.0f)
                    step = 0.0f;
                else
                    step += step > 0.0f ? -1.0f : 1.0f;
            }
            refused = wanted != 0.0f && step == 0.0f;
        }
        ps->proneDirection = AngleNormalize360(ps->proneDirection + step);
    }
    if (refused && fabsf(AngleDelta(ps->viewangles[PM_YAW], ps->proneDirection)) > cap)
        ps->pm_flags |= PMF_STANCE_REFUSED;
    PM_ClampProneYaw(ps, refused);
    PM_ClampPronePitch(ps);
}

void PM_CheckProneGround(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    if (!(ps->pm_flags & PMF_PRONE))
        return;
    const bool lastStand = ps->viewHeightTarget == PM_VIEWHEIGHT_LASTSTAND;
    const bool onGround = ps->groundEntityNum != CM_ENTITYNUM_NONE;
    if (onGround)
    {
        const bool badPlane = pml->groundPlane && !pml->groundTrace.walkable;
        const bool bentLastStand = lastStand && (fabsf(ps->fTorsoPitch) > 40.0f || fabsf(ps->fWaistPitch) > 40.0f);
        if (badPlane || bentLastStand)
        {
            ForceProneToCrouch(pm, false);
            return;
        }
    }
    else if (lastStand)
    {
        ForceProneToCrouch(pm, false);
        return;
    }
    if (!lastStand)
    {
        float torso, waist;
        const bool fits = ProneBodyPitches(PM_Callbacks(pm).trace, ps->clientNum, PmVec(ps->origin), ps->proneDirection,
                                           PRONE_BODY_LENGTH, &torso, &waist);
        // Only a body without ground under it is refused for its bend: on
        // the ground the move check keeps it out of places it cannot lie,
        // and a body that lay down over a crest keeps lying there rather
        // than being pushed up and going down again every step.
        if (!onGround && (!fits || ps->waterLevel >= 2))
        {
            ForceProneToCrouch(pm, true);
            return;
        }
        ps->fTorsoPitch = torso;
        ps->fWaistPitch = waist;
    }

    // The body settles onto the slope under it.
    if (!pml->groundPlane)
        return;
    const float maxStep = PRONE_PITCH_RATE * pml->frametime;
    const Vec3 &normal = pml->groundTrace.normal;
    if (normal.z <= 0.0f)
        return;
    const float bodyPitch = AngleNormalize180(PitchForYawOnNormal(normal, ps->proneDirection));
    const float viewPitch = AngleNormalize180(PitchForYawOnNormal(normal, ps->viewangles[PM_YAW]));
    ps->proneDirectionPitch = AngleNormalize180(Approach(ps->proneDirectionPitch, bodyPitch, maxStep));
    ps->proneTorsoPitch = AngleNormalize180(Approach(ps->proneTorsoPitch, viewPitch, maxStep));
}

bool PM_ProneMoveCheck(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    if (!(ps->pm_flags & PMF_PRONE))
        return true;
    if (PM_CheckProneTurn(pm, ps->proneDirection))
        return true;
    // The body would not fit where the move took it: undo the move.
    PmVec(ps->origin) = pml->previous_origin;
    ps->velocity[0] = 0.0f;
    ps->velocity[1] = 0.0f;
    return false;
}

bool BG_CheckProne(int passEntityNum, const Vec3 &origin, float yaw, float *torsoPitch, float *waistPitch,
                   bool skipRoomTest)
{
    const ProneTraceFn trace = SideTrace(PMOVE_SIDE_SERVER);
    const Vec3 boxMins = {-15.0f, -15.0f, 0.0f};
    const Vec3 boxMaxs = {15.0f, 15.0f, 48.0f};
    TraceResult tr;
    if (!skipRoomTest)
    {
        ProneTrace(trace, &tr, origin, boxMins, boxMaxs, Vec3Add(origin, Vec3{0.0f, 0.0f, 10.0f}), passEntityNum,
                   PRONE_CHECK_MASK);
        if (tr.allsolid)
            return false;
    }

    const Vec3 back = BackDirection(yaw);
    const Vec3 bodyStart = Vec3Add(origin, Vec3{0.0f, 0.0f, 42.0f});

    // 1: room for the legs.
    bool blocked;
    float bodyLength;
    Vec3 feetRef;
    if (!ProneLegRoom(trace, passEntityNum, PRONE_CHECK_MASK, bodyStart, back, &blocked, &bodyLength, &feetRef))
        return false;

    // 2: the ground under the waist.
    const Vec3 waistStart = Vec3Add(Vec3Mad(origin, 18.0f, back), Vec3{0.0f, 0.0f, 42.0f});
    const Vec3 waistEnd = Vec3Sub(waistStart, Vec3{0.0f, 0.0f, 73.5f});
    ProneTrace(trace, &tr, waistStart, proneBodyMins, proneBodyMaxs, waistEnd, passEntityNum, PRONE_CHECK_MASK);
    if (tr.fraction >= 1.0f || !tr.walkable)
        return false;
    const float waistFraction = tr.fraction;
    Vec3 waistGround = TraceEnd(waistStart, waistEnd, tr);
    waistGround.z -= 6.0f;

    // 3: a blocked body probes for its feet from the waist.
    if (blocked)
    {
        if (bodyLength < (73.5f * waistFraction + 6.0f) * 0.25f)
            return false;
        Vec3 e = Vec3Add(Vec3Mad(Vec3Sub(feetRef, waistGround), 6.0f, back), Vec3{0.0f, 0.0f, 6.0f});
        Vec3Normalize(e);
        const Vec3 reach = Vec3Mad(waistStart, 26.0f, e);
        const Vec3 far = Vec3Mad(origin, 44.0f, back);
        const Vec3 probeEnd = {(far.x + reach.x) * 0.5f, (far.y + reach.y) * 0.5f, reach.z};
        ProneTrace(trace, &tr, waistStart, proneBodyMins, proneBodyMaxs, probeEnd, passEntityNum, PRONE_CHECK_MASK);
        feetRef = probeEnd;
        if (tr.fraction < 1.0f)
        {
            const Vec3 raisedStart = Vec3Add(TraceEnd(waistStart, probeEnd, tr), Vec3{0.0f, 0.0f, 18.0f});
            const Vec3 raisedEnd = Vec3Add(probeEnd, Vec3{0.0f, 0.0f, 18.0f});
            ProneTrace(trace, &tr, raisedStart, proneBodyMins, proneBodyMaxs, raisedEnd, passEntityNum,
                       PRONE_CHECK_MASK);
            if (tr.fraction < 1.0f)
                return false;
            feetRef = raisedEnd;
        }
    }

    // 4: the ground under the feet.
    const float drop = (feetRef.z - waistGround.z) * 2.0f + 15.0f;
    if (drop <= 0.0f)
        return false;
    const Vec3 feetEnd = Vec3Sub(feetRef, Vec3{0.0f, 0.0f, drop});
    ProneTrace(trace, &tr, feetRef, proneBodyMins, proneBodyMaxs, feetEnd, passEntityNum, PRONE_CHECK_MASK);
    if (tr.fraction >= 1.0f || !tr.walkable || tr.startsolid)
        return false;
    Vec3 feetGround = TraceEnd(feetRef, feetEnd, tr);
    feetGround.z -= 6.0f;

    // 5: the bend of the body, and nothing between its three points.
    const float torso = PitchOf(Vec3Sub(origin, waistGround));
    const float legs = PitchOf(Vec3Sub(waistGround, feetGround));
    const float diff = AngleNormalize180(torso - legs);
    if (diff < PRONE_WAIST_MIN || diff > PRONE_WAIST_MAX)
        return false;
    const Vec3 lift = {0.0f, 0.0f, 5.0f};
    const Vec3 originUp = Vec3Add(origin, lift);
    const Vec3 waistUp = Vec3Add(waistGround, lift);
    const Vec3 feetUp = Vec3Add(feetGround, lift);
    ProneTrace(trace, &tr, originUp, pointBox, pointBox, waistUp, passEntityNum, PRONE_CHECK_MASK);
    if (tr.fraction < 1.0f)
        return false;
    ProneTrace(trace, &tr, waistUp, pointBox, pointBox, feetUp, passEntityNum, PRONE_CHECK_MASK);
    if (tr.fraction < 1.0f)
        return false;

    if (torsoPitch)
        *torsoPitch = torso;
    if (waistPitch)
        *waistPitch = legs;
    return true;
}

void BG_GetProneBodyPitches(int side, const PlayerState *ps, float yaw, float bodyLength, float *torsoPitch,
                            float *waistPitch)
{
    ProneBodyPitches(SideTrace(side), ps->clientNum, PmVec(ps->origin), yaw, bodyLength, torsoPitch, waistPitch);
}
