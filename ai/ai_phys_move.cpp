// The AI physics move: a ground trace, then a walk, air or slide move of
// the actor's box against at most five planes in four bumps, stepping up
// ledges of the step height. Actors never use the player movement code; the
// moves here only share its geometry gathering and the game's box trace.
#include "ai/ai_phys_local.h"

#include <math.h>

#include "collision/collision.h"
#include "game/g_trace.h"
#include "gameshared/pmove/bg_pmove.h"

// Moves an actor's box by the record's move delta and writes the outcome back into the same
// record: origin, velocity, ground, blocking hit and touched entities. AIPhys_MoveWithStepHeight
// sets up a Move, and except without clipping or gravity, GroundTrace must run first because its
// plane decides between walking, falling and being stuck. The walk and air moves then go through
// StepSlideMove, which slides once at the current height and, if something was touched, tries
// again from a raised position. This pointer names the record of the latest move and stays set
// after the move ends.
ActorPhysics *g_aiPhysCurrent;

namespace
{
// The z of a unit normal is the cosine of the slope, so 0.3 admits ground up to about 72 degrees.
const float kGroundWalkableZ = 0.3f;   // the ground an actor can stand on
// This is stricter than the ground limit, at about 45 degrees. A plane between the two limits can
// carry the actor and still be recorded as a wall hit by the slide.
const float kSlideWalkableZ = 0.7f;    // a plane the slide move treats as floor
const float kOverbounce = 1.001f;
const int kMaxBumps = 4;
// The ground plane and the starting direction take up to two of these places, which leaves three
// for planes met on the way.
const int kMaxPlanes = 5;

enum SlideResult
{
    SLIDE_CLEAR = 0,   // nothing was touched
    SLIDE_COLLIDED = 1,
    SLIDE_STUCK = 2,
};

// The working state of one move.
struct Move
{
    ActorPhysics *phys;
    // A copy of the record's mask, so that dropping player clip lasts for this move and leaves the
    // record as it was.
    int clipMask;
    float frameTime;   // seconds
    float stepHeight;
    bool groundPlane;        // the ground trace found a plane (walkable or not)
    bool walking;            // the actor stands
    bool groundStartSolid;   // the ground trace could not leave solid
    bool groundFound;        // the ground trace ended on a plane (the step-up forgets groundPlane)
    TraceResult ground;
    float impactSpeed;
};

Vec3 EndPos(const Vec3 &start, const Vec3 &end, float fraction)
{
    return Vec3Lerp(start, end, fraction);
}

void Trace(Move &m, TraceResult *tr, const Vec3 &start, const Vec3 &end, int mask)
{
    ActorPhysics *phys = m.phys;
    // The visitor has to be filled for this very sweep before the capsule trace reads its entries.
    PM_GatherEntityCollision(start, end, phys->mins, phys->maxs, &phys->geomVisitor);
    CM_ClearTraceResult(tr);
    G_TraceCapsule(tr, start, phys->mins, phys->maxs, end, phys->entityNum, mask, phys->geomVisitor.entries,
                   phys->geomVisitor.count);
}

void AddTouch(ActorPhysics *phys, int entityNum)
{
    // The world and "nothing" are never listed.
    if (entityNum < 0 || entityNum >= CM_ENTITYNUM_WORLD)
        return;
    // When the list is full, further entities are dropped without notice, and the move itself goes
    // on.
    if (phys->touchCount < 0 || phys->touchCount >= AIPHYS_MAX_TOUCH)
        return;
    for (int i = 0; i < phys->touchCount; ++i)
        if (phys->touchList[i] == entityNum)
            return;
    phys->touchList[phys->touchCount++] = entityNum;
}

void RecordHit(ActorPhysics *phys, int entityNum, const Vec3 &normal, bool stuck)
{
    // The position stored is the actor's origin at the time of the hit, not the point of contact.
    phys->hitEntity = entityNum;
    phys->hitPos[0] = phys->origin.x;
    phys->hitPos[1] = phys->origin.y;
    phys->hitNormal[0] = normal.x;
    phys->hitNormal[1] = normal.y;
    phys->hitStuck = stuck ? 1 : 0;
}

// A wall-like plane met while nothing has been recorded becomes the hit.
void RecordWallHit(ActorPhysics *phys, const TraceResult &tr)
{
    // The first wall of an attempt wins, so later planes in the same slide do not replace it.
    if (phys->hitEntity != ACTOR_NONE_ENTNUM)
        return;
    // A level floor or ceiling has no horizontal normal, so it gives no direction in which to be
    // blocked.
    if (tr.normal.x == 0.0f && tr.normal.y == 0.0f)
        return;
    RecordHit(phys, CM_TraceGetHitEntityNum(&tr), tr.normal, false);
}

// On a walkable plane a mostly horizontal velocity keeps its horizontal
// direction and climbs or falls with the slope; anything else loses the part
// into the plane (a little more when entering it).
Vec3 ClipVelocity(const Vec3 &v, const Vec3 &n, bool walkable)
{
    // With normal (0.6, 0, 0.8), a velocity of (100, 0, 0) becomes (80, 0, -60): it lies in the
    // plane and heads down the slope. The speed across the ground shrinks, which WalkMove makes up
    // for afterwards.
    if (walkable && v.x * v.x + v.y * v.y >= v.z * v.z)
        return Vec3{n.z * v.x, n.z * v.y, -(n.x * v.x + n.y * v.y)};
    float d = Vec3Dot(v, n);
    // For d = -100 this removes 100.1, leaving 0.1 away from the plane so that the next trace does
    // not run into it again. For d = 100 it removes about 99.9, so nearly all of the outward speed
    // goes too.
    d = d < 0.0f ? d * kOverbounce : d / kOverbounce;
    return Vec3Sub(v, Vec3Scale(n, d));
}

void SetAirborne(Move &m)
{
    m.groundPlane = false;
    m.walking = false;
    m.phys->groundEntNum = ACTOR_NONE_ENTNUM;
}

void GroundTrace(Move &m)
{
    ActorPhysics *phys = m.phys;
    // The quarter unit of lift keeps a box that rests exactly on the floor from starting inside
    // it.
    const Vec3 start = {phys->origin.x, phys->origin.y, phys->origin.z + 0.25f};
    Vec3 end = phys->origin;
    // A standing actor that is not rising searches a whole step down, which keeps it on stairs and
    // slopes as it descends. In the air the reach is a quarter unit, so a falling actor is not
    // pulled to the floor early.
    if (phys->velocity.z <= 0.0f && phys->groundEntNum != ACTOR_NONE_ENTNUM)
        end.z -= m.stepHeight;
    else
        end.z -= 0.25f;

    TraceResult &tr = m.ground;
    Trace(m, &tr, start, end, m.clipMask);
    if (tr.startsolid)
    {
        if (tr.contents & AIPHYS_PLAYER_CLIP)
        {
            // Player clip lets out what it holds: pass through it for the rest of the move.
            AddTouch(phys, CM_TraceGetHitEntityNum(&tr));
            m.clipMask &= ~AIPHYS_PLAYER_CLIP;
            Trace(m, &tr, start, end, m.clipMask);
        }
        // The lift alone can push the box into a low ceiling, so the box at its real origin
        // decides whether the actor is stuck.
        if (tr.startsolid)
            Trace(m, &tr, phys->origin, phys->origin, m.clipMask);
        if (tr.startsolid)
        {
            // Stuck: counts as standing, on no plane.
            m.groundStartSolid = true;
            m.groundPlane = false;
            m.walking = true;
            phys->groundEntNum = (uint16_t)CM_TraceGetHitEntityNum(&tr);
            return;
        }
    }
    if (tr.fraction == 1.0f)
    {
        SetAirborne(m);
        return;
    }
    // Leaving the surface faster than 10 units per second counts as taking off, even with ground
    // in reach.
    if (phys->velocity.z > 0.0f && Vec3Dot(phys->velocity, tr.normal) > 10.0f)
    {
        SetAirborne(m);
        return;
    }
    if (tr.normal.z < kGroundWalkableZ)
    {
        // Too steep to stand on: kept for clipping only.
        phys->groundEntNum = ACTOR_NONE_ENTNUM;
        m.groundPlane = true;
        m.groundFound = true;
        m.walking = false;
        RecordWallHit(phys, tr);
        return;
    }
    const Vec3 at = EndPos(start, end, tr.fraction);
    // The actor is lowered to the ground found, while a hit at or above the origin, possible
    // because of the lifted start, leaves the height alone. AIPHYS_ZONLY takes the trace's height
    // in both cases.
    if (at.z < phys->origin.z || phys->physicsMode == AIPHYS_ZONLY)
        phys->origin.z = at.z;
    m.groundPlane = true;
    m.groundFound = true;
    m.walking = true;
    phys->groundEntNum = (uint16_t)CM_TraceGetHitEntityNum(&tr);
    AddTouch(phys, phys->groundEntNum);
}

SlideResult SlideMove(Move &m, bool gravity, bool skipGroundClip)
{
    ActorPhysics *phys = m.phys;
    Vec3 &velocity = phys->velocity;
    Vec3 endVelocity = velocity;
    if (gravity)
    {
        endVelocity.z = velocity.z - phys->gravity * m.frameTime;
        // Slides with the mean of the old and new fall speeds, which gives the right distance
        // under constant gravity. From rest with gravity 800 and 0.05 s, the end speed is -40 and
        // the slide uses -20, a drop of 1 unit.
        velocity.z = (velocity.z + endVelocity.z) * 0.5f;
        if (m.groundPlane && !skipGroundClip)
            velocity = ClipVelocity(velocity, m.ground.normal, m.ground.normal.z >= kGroundWalkableZ);
    }

    Vec3 planes[kMaxPlanes];
    int planeCount = 0;
    if (m.groundPlane)
        planes[planeCount++] = m.ground.normal;
    // The starting direction counts as a plane of its own, so that clipping against walls cannot
    // turn the move back on itself.
    Vec3NormalizeTo(velocity, planes[planeCount++]);

    float timeLeft = m.frameTime;
    SlideResult result = SLIDE_CLEAR;
    for (int bump = 0; bump < kMaxBumps; ++bump)
    {
        const Vec3 end = Vec3Mad(phys->origin, timeLeft, velocity);
        TraceResult tr;
        Trace(m, &tr, phys->origin, end, m.clipMask);
        if (tr.allsolid)
        {
            // Dropping the vertical speed keeps a fall from building up while the box is trapped.
            velocity.z = 0.0f;
            RecordHit(phys, CM_TraceGetHitEntityNum(&tr), tr.normal, true);
            // Being in solid is reported as stuck on the first bump, and just when the ground
            // trace could not get free either. Otherwise the result reached so far stands.
            return bump == 0 && m.groundStartSolid ? SLIDE_STUCK : result;
        }
        if (tr.fraction > 0.0f)
            phys->origin = EndPos(phys->origin, end, tr.fraction);
        if (tr.fraction == 1.0f)
            break;

        result = SLIDE_COLLIDED;
        phys->collided = 1;
        // Floor-like planes do not count as a block, though what was hit still goes on the touch
        // list below.
        if (tr.normal.z <= kSlideWalkableZ)
            RecordWallHit(phys, tr);
        AddTouch(phys, CM_TraceGetHitEntityNum(&tr));

        // The fraction refers to the time that was left: 0.05 s with a hit at 0.4 leaves 0.03 s
        // for the next bump.
        timeLeft -= timeLeft * tr.fraction;
        if (planeCount >= kMaxPlanes)
        {
            velocity = Vec3{0.0f, 0.0f, 0.0f};
            return result;
        }

        // The same plane again: nudge off it and try once more.
        bool again = false;
        for (int i = 0; i < planeCount; ++i)
        {
            // Normals within about 8 degrees count as the same plane. Adding the unit normal turns
            // the velocity outward by 1 unit per second, and the retry uses up a bump.
            if (Vec3Dot(tr.normal, planes[i]) > 0.99f)
            {
                velocity = Vec3Add(tr.normal, velocity);
                again = true;
                break;
            }
        }
        if (again)
            continue;
        planes[planeCount++] = tr.normal;

        for (int i = 0; i < planeCount; ++i)
        {
            const float into = Vec3Dot(velocity, planes[i]);
            // Speeds below 0.1 away from the plane count as entering it, so a nearly parallel
            // slide is clipped as well.
            if (into >= 0.1f)
                continue;
            if (-into > m.impactSpeed)
                m.impactSpeed = -into;
            const bool walkI = planes[i].z > kSlideWalkableZ;
            Vec3 clip = ClipVelocity(velocity, planes[i], walkI);
            // The velocity after gravity is clipped in step with the sliding one, since it
            // replaces it when the slide ends.
            Vec3 endClip = ClipVelocity(endVelocity, planes[i], walkI);
            bool stopped = false;
            for (int j = 0; j < planeCount && !stopped; ++j)
            {
                if (j == i || Vec3Dot(clip, planes[j]) >= 0.1f)
                    continue;
                const bool walkJ = planes[j].z > kSlideWalkableZ;
                clip = ClipVelocity(clip, planes[j], walkJ);
                endClip = ClipVelocity(endClip, planes[j], walkJ);
                if (Vec3Dot(clip, planes[i]) >= 0.0f)
                    continue;
                // Into both planes: slide along their crease.
                Vec3 dir = Vec3Cross(planes[i], planes[j]);
                Vec3Normalize(dir);
                // Projects the velocity from before the clipping, so the unit length of dir
                // matters. Walls facing (1, 0, 0) and (0, 1, 0) give a vertical crease, and just
                // the vertical speed survives.
                clip = Vec3Scale(dir, Vec3Dot(dir, velocity));
                endClip = Vec3Scale(dir, Vec3Dot(dir, endVelocity));
                for (int k = 0; k < planeCount; ++k)
                {
                    if (k == i || k == j || Vec3Dot(clip, planes[k]) >= 0.1f)
                        continue;
                    stopped = true;   // a corner of three planes
                    break;
                }
            }
            if (stopped)
            {
                velocity = Vec3{0.0f, 0.0f, 0.0f};
                return result;
            }
            velocity = clip;
            endVelocity = endClip;
            // One entered plane is resolved per bump; the next trace shows whether the new
            // direction is free.
            break;
        }
    }
    // The next frame starts from the full end speed, not the mean used for sliding. The early
    // returns above skip this and keep the velocity they set.
    if (gravity)
        velocity = endVelocity;
    return result;
}

// What a discarded step attempt must give back. The touch list and the collided flag are not part
// of it, so entities met during that attempt stay listed.
struct SavedResult
{
    Vec3 origin;
    Vec3 velocity;
    int hitEntity;
    float hitPos[2];
    float hitNormal[2];
    uint8_t hitStuck;
};

SavedResult Save(const ActorPhysics *phys)
{
    return SavedResult{phys->origin,
                       phys->velocity,
                       phys->hitEntity,
                       {phys->hitPos[0], phys->hitPos[1]},
                       {phys->hitNormal[0], phys->hitNormal[1]},
                       phys->hitStuck};
}

void Restore(ActorPhysics *phys, const SavedResult &s)
{
    phys->origin = s.origin;
    phys->velocity = s.velocity;
    phys->hitEntity = s.hitEntity;
    phys->hitPos[0] = s.hitPos[0];
    phys->hitPos[1] = s.hitPos[1];
    phys->hitNormal[0] = s.hitNormal[0];
    phys->hitNormal[1] = s.hitNormal[1];
    phys->hitStuck = s.hitStuck;
}

// False only when the first slide finds the actor stuck.
bool StepSlideMove(Move &m, bool gravity, bool skipGroundClip)
{
    ActorPhysics *phys = m.phys;
    const Vec3 startOrigin = phys->origin;
    const Vec3 startVelocity = phys->velocity;
    const SlideResult first = SlideMove(m, gravity, skipGroundClip);
    if (first == SLIDE_CLEAR)
        return true;
    if (first == SLIDE_STUCK)
        return false;

    TraceResult tr;
    // The ground entity is already cleared here for a mover that GroundTrace found airborne, so a
    // jump against a wall does not turn into a climb.
    if (phys->velocity.z > 0.0f && phys->groundEntNum == ACTOR_NONE_ENTNUM)
    {
        // Rising in the air: step only onto floor within reach below the start.
        const Vec3 down = {startOrigin.x, startOrigin.y, startOrigin.z - m.stepHeight};
        Trace(m, &tr, startOrigin, down, m.clipMask);
        if (tr.fraction == 1.0f || tr.normal.z < kGroundWalkableZ)
            return true;
    }

    const Vec3 up = {startOrigin.x, startOrigin.y, startOrigin.z + m.stepHeight};
    Trace(m, &tr, startOrigin, up, m.clipMask);
    if (tr.allsolid)
        return true;
    const SavedResult firstResult = Save(phys);
    // The rise that the ceiling allowed, which is also how far the box is pressed down again. With
    // a step of 18 and 10 units of headroom, both are 10.
    const float stepSize = EndPos(startOrigin, up, tr.fraction).z - startOrigin.z;
    // Cleared so that the raised slide records its own first wall; the earlier hit is kept in
    // firstResult.
    phys->hitEntity = ACTOR_NONE_ENTNUM;
    // The raised box no longer rests on the traced plane, so the second slide must not be clipped
    // against it.
    m.groundPlane = false;
    phys->origin = EndPos(startOrigin, up, tr.fraction);
    phys->velocity = startVelocity;
    if (SlideMove(m, gravity, skipGroundClip) == SLIDE_STUCK)
    {
        Restore(phys, firstResult);
        return true;
    }

    const Vec3 from = phys->origin;
    const Vec3 down = {from.x, from.y, from.z - stepSize};
    Trace(m, &tr, from, down, m.clipMask);
    if (!tr.allsolid)
        phys->origin = EndPos(from, down, tr.fraction);
    if (tr.fraction < 1.0f)
    {
        // Ending on ground too steep to stand on discards the step. Otherwise the raised result is
        // kept, without comparing how far the two attempts got.
        if (tr.normal.z < kGroundWalkableZ)
        {
            Restore(phys, firstResult);
            return true;
        }
        phys->velocity = ClipVelocity(phys->velocity, tr.normal, true);
    }
    if (phys->origin.z - startOrigin.z > 0.1f)
        phys->hitEntity = ACTOR_NONE_ENTNUM;   // stepped up: what was in the way is not a block
    return true;
}

bool WalkMove(Move &m)
{
    ActorPhysics *phys = m.phys;
    // Turns the frame's distance into a speed: 5 units in 0.05 s is 100 units per second, and
    // sliding for the same time covers the 5 units again.
    const Vec3 wish = {phys->moveDelta.x / m.frameTime, phys->moveDelta.y / m.frameTime, 0.0f};
    const float speed = sqrtf(wish.x * wish.x + wish.y * wish.y);
    Vec3 v = ClipVelocity(wish, m.ground.normal, true);
    if (v.x * wish.x + v.y * wish.y > 0.0f)
    {
        const float clippedSpeed = sqrtf(v.x * v.x + v.y * v.y);
        // Restores the horizontal speed lost to the slope, so the actor covers the ground its
        // animation asks for. Uphill with normal (-0.6, 0, 0.8), a wish of 100 is clipped to (80,
        // 0, 60) and scaled to (100, 0, 75).
        if (clippedSpeed > 0.0f)
            v = Vec3Scale(v, speed / clippedSpeed);
    }
    phys->velocity = v;
    // Without horizontal movement there is nothing to slide, so a standing actor costs no further
    // traces.
    if (v.x == 0.0f && v.y == 0.0f)
        return true;
    return StepSlideMove(m, false, false);
}

bool AirMove(Move &m)
{
    ActorPhysics *phys = m.phys;
    // A ground plane here is one too steep to stand on, and the fall is turned along it. The move
    // delta is not read, so an airborne actor goes on with the velocity it already has.
    if (m.groundPlane)
        phys->velocity = ClipVelocity(phys->velocity, m.ground.normal, m.ground.normal.z >= kGroundWalkableZ);
    return StepSlideMove(m, true, false);
}
}   // namespace

void AIPhys_InitRecord(ActorPhysics *phys, int entityNum, const Vec3 &mins, const Vec3 &maxs)
{
    phys->origin = Vec3{0.0f, 0.0f, 0.0f};
    phys->velocity = Vec3{0.0f, 0.0f, 0.0f};
    // Starting on the world lets a first move without a delta take the early way out in
    // AIPhys_MoveWithStepHeight.
    phys->groundEntNum = ACTOR_WORLD_ENTNUM;
    phys->physicsActive = 1;
    phys->entityNum = entityNum;
    phys->frameTime = AIPHYS_FRAME_MSEC;
    phys->clipMask = AIPHYS_CLIP_MASK;
    phys->hitEntity = ACTOR_NONE_ENTNUM;
    phys->mins = mins;
    phys->maxs = maxs;
    CM_InitGeomVisitor(&phys->geomVisitor);
}

bool AIPhys_BodyFits(ActorPhysics *phys, const Vec3 &origin)
{
    Move m = {};
    m.phys = phys;
    TraceResult tr;
    // Tests in place with the record's full mask, player clip included. Origin and hit fields stay
    // untouched, but the record's gathered geometry is replaced.
    Trace(m, &tr, origin, origin, phys->clipMask);
    return !tr.startsolid && !tr.allsolid;
}

int AIPhys_Move(ActorPhysics *phys)
{
    return AIPhys_MoveWithStepHeight(phys, phys->prone ? (float)AIPHYS_PRONE_STEP_HEIGHT : (float)AIPHYS_STEP_HEIGHT);
}

int AIPhys_MoveWithStepHeight(ActorPhysics *phys, float stepHeight)
{
    g_aiPhysCurrent = phys;
    phys->hitEntity = ACTOR_NONE_ENTNUM;
    phys->touchCount = 0;
    phys->collided = 0;

    const Vec3 &delta = phys->moveDelta;
    // An actor at rest on the world skips all traces, and onGround and the ground normal keep
    // their last values. Standing on another entity does not qualify, because such ground can
    // move.
    if (phys->groundEntNum == ACTOR_WORLD_ENTNUM && delta.x == 0.0f && delta.y == 0.0f && delta.z == 0.0f)
    {
        phys->velocity = Vec3{0.0f, 0.0f, 0.0f};
        return 1;
    }

    Move m = {};
    m.phys = phys;
    m.clipMask = phys->clipMask;
    // A record that was never given a frame time moves by the actors' frame.
    m.frameTime = (phys->frameTime > 0 ? phys->frameTime : AIPHYS_FRAME_MSEC) * 0.001f;
    m.stepHeight = stepHeight;
    phys->onGround = 0;
    phys->groundNormalZ = 0.0f;

    switch (phys->physicsMode)
    {
    case AIPHYS_NOCLIP:
        // The velocity and the ground entity keep their old values in this mode.
        phys->origin = Vec3Add(phys->origin, delta);
        return 1;
    case AIPHYS_NOGRAVITY:
        phys->velocity = Vec3Scale(delta, 1.0f / m.frameTime);
        // The slide's result is not used: this mode neither steps up nor reports being stuck.
        SlideMove(m, false, true);
        return 1;
    default:
        break;
    }

    // This can lower the origin and drop player clip from the working mask, so it has to come
    // before the slides below.
    GroundTrace(m);
    bool free;
    if (phys->physicsMode == AIPHYS_ZONLY)
    {
        // Vertical speed starts from zero in each such move, so a fall does not gather pace from
        // frame to frame.
        phys->velocity = Vec3{delta.x / m.frameTime, delta.y / m.frameTime, 0.0f};
        free = StepSlideMove(m, true, true);
    }
    else if (m.walking && m.groundPlane)
    {
        free = WalkMove(m);
    }
    else if (m.walking)
    {
        // Stuck in solid: standing on no plane, the slide reports it.
        phys->velocity = Vec3{delta.x / m.frameTime, delta.y / m.frameTime, 0.0f};
        // A stuck actor that does not try to move reports success; a horizontal delta is needed to
        // find out that it is stuck.
        free = (delta.x == 0.0f && delta.y == 0.0f) || StepSlideMove(m, false, false);
    }
    else
    {
        free = AirMove(m);
    }

    // Tests groundFound because a step attempt clears groundPlane. The normal and surface are
    // those under the actor before the slide, not where it ended.
    if (m.groundFound && m.ground.normal.z >= kGroundWalkableZ)
    {
        phys->onGround = 1;
        phys->groundNormalZ = m.ground.normal.z;
        // Takes the five bits from bit 20 upward, a value from 0 to 31: flags of 0x500000 give 5.
        phys->groundtype = (m.ground.surfaceFlags >> 20) & 0x1F;
    }
    else
    {
        phys->groundtype = 0;
    }
    return free ? 1 : 0;
}
