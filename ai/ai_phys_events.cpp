// What an actor's move gives off: footsteps the enemy team hears, foliage
// rustle, and the collision cache of the sight traces.
#include "ai/ai_phys_local.h"

#include <math.h>

#include "ai/ai_actor_local.h"
#include "ai/ai_state_seams.h"
#include "game/g_entity_pool.h"
#include "game/g_sentient.h"
#include "game/g_trace.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/pmove/bg_pmove.h"

namespace
{
const int kFootstepInterval = 500;   // ms walked per footstep event
const int kAIEventFootstep = 2;
const int kContentsFoliage = 0x2;

// The mode of the latest move, with its record and level time: the move
// resets the record's mode before the footstep step runs.
struct KeptMode
{
    const ActorPhysics *phys;
    int mode;
    int levelTime;
};
// One slot holds the latest move of whichever record ran last, so a second record that moves in
// the same frame replaces the first one's mode.
KeptMode s_keptMode;
}   // namespace

void AIPhys_KeepFrameMode(const ActorPhysics *phys, int mode, int levelTime)
{
    s_keptMode = KeptMode{phys, mode, levelTime};
}

int AIPhys_FrameMode(const ActorPhysics *phys, int levelTime)
{
    // Both the record and the time must match, so a mode left from an earlier frame or from
    // another actor reads as AIPHYS_NONE.
    if (s_keptMode.phys != phys || s_keptMode.levelTime != levelTime)
        return AIPHYS_NONE;
    return s_keptMode.mode;
}

void AIPhys_FootstepEvent(Actor *actor)
{
    // The record of the running or last move comes first; the actor's own record serves until some
    // move has set that pointer.
    ActorPhysics *phys = g_aiPhysCurrent ? g_aiPhysCurrent : &actor->physics;
    const int mode = AIPhys_FrameMode(phys, G_LevelTime());
    const bool walked = mode == AIPHYS_WALK || mode == AIPHYS_ANIM_GRAVITY || mode == AIPHYS_ZONLY;
    if (phys->groundEntNum == ACTOR_NONE_ENTNUM || !walked)
    {
        // Leaving the ground or changing to another mode drops the time gathered so far, so the
        // next footstep needs a full interval again.
        phys->footstepAccum = 0;
        return;
    }
    phys->footstepAccum += phys->frameTime;
    if (phys->footstepAccum < kFootstepInterval)
        return;
    // Keeps the remainder so that the rhythm does not drift: 480 ms plus a 50 ms frame gives 530,
    // one event, and 30 ms carried over. It is taken off before the entity check, so an actor
    // without an entity or sentient loses that step.
    phys->footstepAccum %= kFootstepInterval;
    GameEntity *ent = actor->ent;
    if (!ent || !actor->sentient)
        return;
    const int enemyTeam = Sentient_EnemyTeam(actor->sentient->team);
    // The team number becomes a bit mask: team 2 gives 4, and a negative team gives an empty mask.
    Actor_BroadcastPointEvent(ent, kAIEventFootstep, enemyTeam < 0 ? 0 : 1 << enemyTeam, &ent->currentOrigin.x);
}

void AIPhys_FoliageSound(Actor *actor)
{
    const Dvar *minDvar = bgdvar.bg_foliagesnd_minspeed;
    if (!minDvar || !bgdvar.bg_foliagesnd_maxspeed || !bgdvar.bg_foliagesnd_slowinterval ||
        !bgdvar.bg_foliagesnd_fastinterval || !bgdvar.bg_foliagesnd_resetinterval || !actor->ent)
        return;
    ActorPhysics *phys = &actor->physics;
    const int now = G_LevelTime();
    const float speed = sqrtf(phys->velocity.x * phys->velocity.x + phys->velocity.y * phys->velocity.y);
    const float minSpeed = minDvar->current.value;
    if (speed < minSpeed)
    {
        // A mover that stays slow past the reset interval forgets its last rustle, so the old time
        // no longer delays the next one.
        if (phys->foliageTime + bgdvar.bg_foliagesnd_resetinterval->current.integer < now)
            phys->foliageTime = 0;
        return;
    }
    const float maxSpeed = bgdvar.bg_foliagesnd_maxspeed->current.value;
    // Full speed is the default, which covers speeds above the maximum and also avoids dividing by
    // zero when both limits are equal.
    float fraction = 1.0f;
    if (maxSpeed > minSpeed && (speed - minSpeed) / (maxSpeed - minSpeed) < 1.0f)
        fraction = (speed - minSpeed) / (maxSpeed - minSpeed);
    const int slow = bgdvar.bg_foliagesnd_slowinterval->current.integer;
    const int fast = bgdvar.bg_foliagesnd_fastinterval->current.integer;
    // Blends linearly from slow to fast. With slow 1000, fast 200 and fraction 0.5, the interval
    // is 1000 - 400 = 600 ms.
    const int interval = slow + (int)((float)(fast - slow) * fraction);
    // Tested before the gather and the trace, so that work is skipped while the last rustle is
    // still recent.
    if (phys->foliageTime + interval >= now)
        return;

    // Both sides come from maxs, so the box is centred on the origin: a half width of 16 becomes
    // 12. It starts at the feet and ends at nine tenths of the height.
    const Vec3 mins = {-0.75f * phys->maxs.x, -0.75f * phys->maxs.y, 0.0f};
    const Vec3 maxs = {0.75f * phys->maxs.x, 0.75f * phys->maxs.y, 0.9f * phys->maxs.z};
    PM_GatherEntityCollision(phys->origin, phys->origin, mins, maxs, &phys->geomVisitor);
    TraceResult tr;
    CM_ClearTraceResult(&tr);
    // Start and end are the same point, so the trace just asks whether the shrunken box overlaps
    // foliage, and startsolid is the answer.
    G_TraceCapsule(&tr, phys->origin, mins, maxs, phys->origin, phys->entityNum, kContentsFoliage,
                   phys->geomVisitor.entries, phys->geomVisitor.count);
    if (!tr.startsolid)
        return;
    G_AddEvent(actor->ent, EV_FOLIAGE_SOUND, 1);
    phys->foliageTime = now;
}

namespace
{
float SegmentDistanceSq(const Vec3 &p, const Vec3 &a, const Vec3 &b)
{
    const Vec3 ab = Vec3Sub(b, a);
    const float lengthSq = Vec3LengthSq(ab);
    // A segment of no length takes t = 0, which measures the distance to the point a instead of
    // dividing by zero.
    float t = lengthSq > 0.0f ? Vec3Dot(Vec3Sub(p, a), ab) / lengthSq : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return Vec3DistanceSq(p, Vec3Mad(a, t, ab));
}

Vec3 Point(const float *v)
{
    return Vec3{v[0], v[1], v[2]};
}
}   // namespace

void Actor_GatherSightCollision(const Vec3 &start, const Vec3 &end, float radius,
                                colgeom_visitor_inlined_t<200> *visitor)
{
    // The radius test must come before the slack is squared, as a negative slack would otherwise
    // pass as a positive one.
    if (visitor->contentsMask == AIPHYS_SIGHT_CONTENTS && radius <= visitor->radius)
    {
        const Vec3 oldStart = Point(visitor->sweepStart);
        const Vec3 oldEnd = Point(visitor->sweepEnd);
        const float slack = visitor->radius - radius;
        // A capsule is convex, so testing both ends is enough for the whole sweep. With a cached
        // radius of 32 and a new one of 8, each end must lie within 24 units of the old segment.
        if (SegmentDistanceSq(start, oldStart, oldEnd) <= slack * slack &&
            SegmentDistanceSq(end, oldStart, oldEnd) <= slack * slack)
            return;
    }
    CM_EmptyInlineVisitor(visitor, &visitor->count);
    for (int i = 0; i < 3; ++i)
    {
        visitor->sweepStart[i] = start[i];
        visitor->sweepEnd[i] = end[i];
        visitor->mins[i] = -1e38f;
        visitor->maxs[i] = 1e38f;
    }
    visitor->sweepStart[3] = 0.0f;
    visitor->sweepEnd[3] = 1.0f;
    visitor->radius = radius;
    Vec3 boxMins, boxMaxs;
    for (int i = 0; i < 3; ++i)
    {
        // The box spans both ends in either direction, widened by the radius: start 10, end 4 and
        // radius 2 give 2 to 12.
        boxMins[i] = (start[i] < end[i] ? start[i] : end[i]) - radius;
        boxMaxs[i] = (start[i] < end[i] ? end[i] : start[i]) + radius;
    }
    CM_VisitBoxGeometry(boxMins, boxMaxs, AIPHYS_SIGHT_CONTENTS, visitor);
    // The box walk keeps its own box: the capsule and mask are what the cache compares.
    visitor->contentsMask = AIPHYS_SIGHT_CONTENTS;
}
