// The vehicle's collision move: the ground trace and the unit steps that free
// a vehicle stuck in solid, clipping against planes, the slide of up to four
// bumps and the slide that steps up and down ledges of 18 units.
#include "vehicles/veh_drive_local.h"

#include <math.h>

#include "game/game.h"

// Moves a vehicle's collision shape through the world for one think, sliding along what it hits.
// VEH_GroundTrace goes first: it frees a stuck vehicle and leaves its result in veh_groundTrace,
// one variable shared by all vehicles, which the ground test and both moves read; it must
// therefore hold the trace of the vehicle being moved. VEH_MoveOnGround and VEH_MoveInAir fit the
// velocity to that plane and call VEH_StepSlideMove, which runs VEH_SlideMove and, after a bump,
// runs it again from a raised start. Origin and velocity change in place.
TraceResult veh_groundTrace = {{0, 0, 0}, 0, 1.0f, 0, 0, nullptr, 0, 0, 0, 0, 254, 0, 0, 0, 0};

// The 26 neighbours of a point in a one-unit grid. Order matters, since the first free one is
// taken: straight up comes first.
const Vec3 veh_unstickOffsets[26] = {
    {0, 0, 1},   {-1, 0, 1},   {0, -1, 1},  {1, 0, 1},   {0, 1, 1},   {-1, 0, 0},   {0, -1, 0},
    {1, 0, 0},   {0, 1, 0},    {0, 0, -1},  {-1, 0, -1}, {0, -1, -1}, {1, 0, -1},   {0, 1, -1},
    {-1, -1, 1}, {1, -1, 1},   {1, 1, 1},   {-1, 1, 1},  {-1, -1, 0}, {1, -1, 0},   {1, 1, 0},
    {-1, 1, 0},  {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},  {-1, 1, -1},
};

namespace
{
constexpr float kGravityStep = 800.0f * VEH_FRAME_TIME;   // units/s lost per think
// Room for the ground plane and one plane for each of four bumps.
constexpr int kMaxPlanes = 5;
// A velocity whose dot with a normal is below this counts as entering the plane, so motion
// parallel to it is clipped too.
constexpr float kEntering = 0.1f;
// Normals less than about 8 degrees apart count as one plane.
constexpr float kSamePlane = 0.99f;

bool Walkable(const Vec3 &normal)
{
    return normal.z >= VEH_WALKABLE_Z;
}
}   // namespace

void VEH_BoxTrace(GameEntity *ent, const Vec3 &start, const Vec3 &end, TraceResult *tr)
{
    const Vehicle *veh = ent->vehicle;
    G_TraceCapsule(tr, start, veh->mins, veh->maxs, end, ent->s.number, ent->clipmask);
}

Vec3 VEH_TraceEnd(const Vec3 &start, const Vec3 &end, const TraceResult &tr)
{
    return Vec3Lerp(start, end, tr.fraction);
}

// Replaces the caller's trace with one taken down from the free spot, so the ground result matches
// the new origin. If all offsets are solid, origin and trace stay as they were.
bool VEH_Unstick(GameEntity *ent, TraceResult *tr)
{
    Vehicle *veh = ent->vehicle;
    for (const Vec3 &offset : veh_unstickOffsets)
    {
        const Vec3 at = Vec3Add(veh->origin, offset);
        TraceResult test;
        VEH_BoxTrace(ent, at, at, &test);
        if (test.startsolid)
            continue;
        const Vec3 down = Vec3{at.x, at.y, at.z - 1.0f};
        VEH_BoxTrace(ent, at, down, tr);
        veh->origin = VEH_TraceEnd(at, down, *tr);
        return true;
    }
    return false;
}

// Looks a quarter unit to either side of the origin's height. The result is stored even when the
// vehicle stays stuck, which the return value false reports.
bool VEH_GroundTrace(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    const Vec3 start = {veh->origin.x, veh->origin.y, veh->origin.z + 0.25f};
    const Vec3 end = {veh->origin.x, veh->origin.y, veh->origin.z - 0.25f};
    TraceResult tr;
    VEH_BoxTrace(ent, start, end, &tr);
    bool free = true;
    if (tr.startsolid)
        free = VEH_Unstick(ent, &tr);
    veh_groundTrace = tr;
    return free;
}

bool VEH_OnWalkableGround(const Vehicle *veh)
{
    const TraceResult &ground = veh_groundTrace;
    if (ground.fraction >= 1.0f || !Walkable(ground.normal))
        return false;
    // Moving up and away from the plane: leaving it.
    return !(veh->velocity.z > 0.0f && Vec3Dot(veh->velocity, ground.normal) > 10.0f);
}

Vec3 VEH_ClipVelocity(const Vec3 &v, const Vec3 &n)
{
    if (Walkable(n) && v.x * v.x + v.y * v.y >= v.z * v.z)
    {
        // The horizontal motion survives on ground one can drive on.
        return Vec3{v.x * n.z, v.y * n.z, -(v.x * n.x + v.y * n.y)};
    }
    float into = Vec3Dot(v, n);
    // With a factor above 1, both cases leave a little speed away from the plane. At 1.001, a
    // speed of 100 into it has 100.1 removed, so 0.1 points outward.
    into = into < 0.0f ? into * VEH_OVERBOUNCE : into / VEH_OVERBOUNCE;
    return Vec3Mad(v, -into, n);
}

bool VEH_SlideMove(GameEntity *ent, bool gravity)
{
    Vehicle *veh = ent->vehicle;
    const TraceResult &ground = veh_groundTrace;
    const bool onSomething = ground.fraction < 1.0f;
    Vec3 endVelocity = veh->velocity;
    if (gravity)
    {
        endVelocity.z -= kGravityStep;
        // The move uses the average of the speeds before and after gravity, while endVelocity
        // carries the full loss. From 0 with a step of 40, it moves at -20 and ends at -40.
        veh->velocity.z = (veh->velocity.z + endVelocity.z) * 0.5f;
        if (onSomething)
            veh->velocity = VEH_ClipVelocity(veh->velocity, ground.normal);
    }
    Vec3 planes[kMaxPlanes];
    int planeCount = 0;
    if (onSomething)
        planes[planeCount++] = ground.normal;

    float timeLeft = VEH_FRAME_TIME;
    int bump = 0;
    for (; bump < VEH_SLIDE_BUMPS; ++bump)
    {
        const Vec3 end = Vec3Mad(veh->origin, timeLeft, veh->velocity);
        TraceResult tr;
        VEH_BoxTrace(ent, veh->origin, end, &tr);
        if (tr.allsolid)
        {
            // Stuck in solid: dropping the vertical speed keeps a fall from building up.
            veh->velocity.z = 0.0f;
            return true;
        }
        if (tr.fraction > 0.0f)
            veh->origin = VEH_TraceEnd(veh->origin, end, tr);
        // Leaving before the increment keeps bump at 0 when the first trace was free, which is
        // what the return value tests.
        if (tr.fraction == 1.0f)
            break;
        // The fraction applies to the time still left: hits at 0.25 and then 0.5 leave three
        // eighths of the think.
        timeLeft -= timeLeft * tr.fraction;
        if (planeCount >= kMaxPlanes)
        {
            veh->velocity = Vec3{0, 0, 0};
            return true;
        }
        // The same plane again: nudge off it instead of clipping once more.
        int same = 0;
        for (; same < planeCount; ++same)
        {
            if (Vec3Dot(tr.normal, planes[same]) > kSamePlane)
            {
                veh->velocity = Vec3Add(tr.normal, veh->velocity);
                break;
            }
        }
        if (same < planeCount)
            continue;
        planes[planeCount++] = tr.normal;

        // Finds the first plane the velocity enters and makes it fit the others; endVelocity gets
        // the same clips so both stay on the same course.
        for (int i = 0; i < planeCount; ++i)
        {
            if (Vec3Dot(veh->velocity, planes[i]) >= kEntering)
                continue;
            Vec3 clip = VEH_ClipVelocity(veh->velocity, planes[i]);
            Vec3 endClip = VEH_ClipVelocity(endVelocity, planes[i]);
            for (int j = 0; j < planeCount; ++j)
            {
                if (j == i || Vec3Dot(clip, planes[j]) >= kEntering)
                    continue;
                clip = VEH_ClipVelocity(clip, planes[j]);
                endClip = VEH_ClipVelocity(endClip, planes[j]);
                // The second clip may have turned the motion back into the first plane; if not,
                // the double clip stands.
                if (Vec3Dot(clip, planes[i]) >= 0.0f)
                    continue;
                // Into both planes: along their crease.
                Vec3 crease = Vec3Cross(planes[i], planes[j]);
                Vec3Normalize(crease);
                clip = Vec3Scale(crease, Vec3Dot(crease, veh->velocity));
                endClip = Vec3Scale(crease, Vec3Dot(crease, endVelocity));
                for (int k = 0; k < planeCount; ++k)
                {
                    if (k == i || k == j || Vec3Dot(clip, planes[k]) >= kEntering)
                        continue;
                    veh->velocity = Vec3{0, 0, 0};   // a corner of three planes
                    return true;
                }
            }
            veh->velocity = clip;
            endVelocity = endClip;
            break;
        }
    }
    if (gravity)
        veh->velocity = endVelocity;
    return bump != 0;
}

void VEH_StepSlideMove(GameEntity *ent, bool gravity)
{
    Vehicle *veh = ent->vehicle;
    const Vec3 startOrigin = veh->origin;
    const Vec3 startVelocity = veh->velocity;
    // False means the first trace ran free, so there is nothing to step over.
    if (!VEH_SlideMove(ent, gravity))
        return;

    TraceResult tr;
    const Vec3 down = {startOrigin.x, startOrigin.y, startOrigin.z - VEH_STEP_HEIGHT};
    VEH_BoxTrace(ent, startOrigin, down, &tr);
    // No step while rising unless there is ground to step onto.
    if (veh->velocity.z > 0.0f && (tr.fraction == 1.0f || !Walkable(tr.normal)))
        return;

    const Vec3 up = {startOrigin.x, startOrigin.y, startOrigin.z + VEH_STEP_HEIGHT};
    VEH_BoxTrace(ent, startOrigin, up, &tr);
    // No room to rise: the result of the first slide stands.
    if (tr.allsolid)
        return;
    const Vec3 raised = VEH_TraceEnd(startOrigin, up, tr);
    // The height really gained, less than the full step under a low ceiling; the drop below must
    // use the same amount.
    const float stepSize = raised.z - startOrigin.z;
    veh->origin = raised;
    // The first slide has already clipped this velocity and applied any gravity, so the second try
    // starts from the saved one.
    veh->velocity = startVelocity;
    VEH_SlideMove(ent, gravity);

    const Vec3 from = veh->origin;
    const Vec3 back = {from.x, from.y, from.z - stepSize};
    // Sets the vehicle down again: raised 18 over a ledge of 10, it stops after falling 8 and ends
    // 10 higher.
    VEH_BoxTrace(ent, from, back, &tr);
    if (!tr.allsolid)
        veh->origin = VEH_TraceEnd(from, back, tr);
    if (tr.fraction < 1.0f)
        veh->velocity = VEH_ClipVelocity(veh->velocity, tr.normal);
}

void VEH_MoveOnGround(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    const Vec3 old = veh->velocity;
    veh->velocity = VEH_ClipVelocity(veh->velocity, veh_groundTrace.normal);
    // Still the old way: keep the old speed along the ground.
    if (Vec3Dot(veh->velocity, old) > 0.0f)
    {
        Vec3 dir = veh->velocity;
        Vec3Normalize(dir);
        veh->velocity = Vec3Scale(dir, Vec3Length(old));
    }
    // Without horizontal speed the vehicle stays put, even if some vertical speed is left.
    if (veh->velocity.x == 0.0f && veh->velocity.y == 0.0f)
        return;
    VEH_StepSlideMove(ent, false);
}

void VEH_MoveInAir(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    // Contact without driving on it, such as a slope too steep: motion into the plane is removed
    // before gravity acts.
    if (veh_groundTrace.fraction < 1.0f)
        veh->velocity = VEH_ClipVelocity(veh->velocity, veh_groundTrace.normal);
    VEH_StepSlideMove(ent, true);
}
