// The end of a path: "stop_soon" and "run" around the stop distance, the
// glide that lays the actor onto the last corner in its final 500 ms, and
// the hand-over to the negotiation state at a Begin node.
#include "ai/ai.h"

#include <math.h>

#include "ai/ai_actor_local.h"
#include "game/g_fields.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
// Runs the last stretch of a path, with stopanimdistsq choosing the manner. When it is positive,
// script is notified around that distance and the glide is skipped; otherwise a timer in
// endApproachTime spreads the remaining offset over several frames through moveDelta. The
// negotiation check comes before the glide in both cases, and refuses once the timer runs.
float Dist2DSq(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool PathEndsAtGoal(const Actor *actor)
{
    return (actor->pathFlag & ACTOR_PATHFLAG_ENDS_AT_GOAL) ||
           (!(actor->path.flags & PATH_FLAG_CUT) && actor->path.endIndex == 0);
}

bool PathEndsAtNegotiation(const Actor *actor)
{
    return actor->path.endIndex > 0 || (actor->pathFlag & ACTOR_PATHFLAG_NEGOTIATION);
}

bool StandsOnEntity(const Actor *actor)
{
    const int g = actor->physics.groundEntNum;
    return g != ACTOR_WORLD_ENTNUM && g != ACTOR_NONE_ENTNUM;
}

// stopSoonNotified is a latch, so each notify goes out once per crossing. With stopanimdistsq
// 10000, an actor 90 units away sends "stop_soon" with 90, and "run" follows only if it gets
// beyond 100 again.
void UpdateStopSoon(Actor *actor)
{
    ActorPath &path = actor->path;
    const float dd = Dist2DSq(actor->ent->currentOrigin, path.pathgoalpos);
    if (path.stopSoonNotified)
    {
        if (dd > path.stopanimdistsq)
        {
            path.stopSoonNotified = 0;
            Scr_Notify(actor->ent, scr_const.run, 0);
        }
        return;
    }
    if (dd < path.stopanimdistsq && PathEndsAtGoal(actor) && !Actor_CanFightFromHere(actor))
    {
        path.stopSoonNotified = 1;
        Scr_AddFloat(SCRIPTINSTANCE_SERVER, sqrtf(dd));
        Scr_Notify(actor->ent, scr_const.stop_soon, 1);
    }
}
}   // namespace

void Actor_UpdatePathEndArrival(Actor *actor)
{
    ActorPath &path = actor->path;
    if (path.stopanimdistsq > 0.0f)
    {
        UpdateStopSoon(actor);
        // Script has just been notified, so the entity and the path are checked again before
        // anything below reads them.
        if (!actor->ent || !actor->ent->inUse || path.pointCount <= 0)
            return;
    }
    if (Actor_CheckPathEndNegotiation(actor) || path.stopanimdistsq > 0.0f)
        return;
    if (path.pointCount <= 0)
        return;

    ActorPhysics &phys = actor->physics;
    const Vec3 origin = actor->ent->currentOrigin;
    const int now = G_LevelTime();
    const PathPoint &corner = path.points[path.endIndex];
    const Vec3 v = Vec3Sub(corner.position, origin);
    if (!path.endApproachTime)
    {
        const bool onCorner = path.endIndex == path.pointCount - 1;
        if (!(path.flags & PATH_FLAG_FINAL_APPROACH) || !(onCorner || PathEndsAtGoal(actor)))
            return;
        const float speedSq = phys.velocity.x * phys.velocity.x + phys.velocity.y * phys.velocity.y;
        // 0.0625 is a quarter squared: at a horizontal speed of 200 the glide starts within 50
        // units of the corner.
        if (v.x * v.x + v.y * v.y > speedSq * 0.0625f)
            return;
        path.endApproachTime = now + ACTOR_ARRIVAL_GLIDE_MSEC;
    }
    const int left = path.endApproachTime - now;
    if (left <= 0)
    {
        // The offset v was computed before this clear, so the whole remainder can still be moved
        // in one go. Resetting the timer lets a later path glide and negotiate.
        Actor_ClearPath(actor);
        path.endApproachTime = 0;
        phys.moveDelta = v;
        return;
    }
    // Eases out: each frame covers (2 - h) h of what is left, h = frame / time left,
    // so the last frame (h = 1) lands on the corner.
    const float h = 50.0f / (float)left;
    // With 500 ms left h is 0.1 and the step covers 19 percent of the offset; with 100 ms left h
    // is 0.5 and it covers 75 percent.
    phys.moveDelta = Vec3Scale(v, (2.0f - h) * h);
}

bool Actor_CheckPathEndNegotiation(Actor *actor)
{
    ActorPath &path = actor->path;
    if (path.endApproachTime)
        return false;
    if (!(Actor_IsMoving(actor) || StandsOnEntity(actor)) || !PathEndsAtNegotiation(actor))
        return false;
    if (path.endIndex > 0)
    {
        if (path.endIndex >= path.pointCount)
            return false;
        const Vec3 origin = actor->ent->currentOrigin;
        const Vec3 corner = path.points[path.endIndex].position;
        const Vec3 &vel = actor->physics.velocity;
        // The allowed distance grows with speed: at 200 it is the root of 200, about 14 units. The
        // small constant lets a motionless actor on the corner pass.
        if (Dist2DSq(corner, origin) > 0.005f * Vec3LengthSq(vel) + 0.000001f)
            return false;
        // The script and the final move are set only if the state was pushed, but true is returned
        // either way, which keeps the glide from starting.
        if (Actor_PushState(actor, AIS_NEGOTIATION))
        {
            Path_GetNegotiationScript(&path, &actor->customAnimScript);
            actor->physics.moveDelta = Vec3Sub(corner, origin);
        }
        return true;
    }
    // Here only the path flag marks a negotiation and no state is pushed; true merely holds back
    // the glide.
    return !path.stopSoonNotified && !actor->requestarrivalnotify && Actor_CanFightFromHere(actor);
}
