// The team-move check and the move wrapper of the moving states: each frame,
// before an actor walks its path, the sentient in the way is chosen and the
// actor moves on, waits, follows a slower friend or dodges around it.
#include "ai/ai_team_move_local.h"

#include <float.h>

#include "core/dvar.h"

namespace
{
// 37.5 squared, 1406.25, so that distances can be compared without a square root.
const float kCloseSq = TEAM_MOVE_CLOSE_RADIUS * TEAM_MOVE_CLOSE_RADIUS;
const float kLeadScale = 0.01f;
const float kStuckArea = 0.001f;

bool NoDodge()
{
    return Dvar_GetInt("ai_noDodge") != 0;
}

bool StandsInGoal(Actor *other)
{
    return (other->animMode == AI_ANIM_CODE || other->animMode == AI_ANIM_ZONLY_PHYSICS) &&
           other->movemode == AI_MOVE_STOP && Actor_IsInGoal(other);
}

// BlockedBy asks this because an actor in one of these two states, like one standing in its goal,
// does not start a queue behind it.
bool InScriptedState(const Actor *other)
{
    const int state = Actor_GetCurrentState(other);
    return state == AIS_ANIMSCRIPTED || state == AIS_ANIMCUSTOM;
}

// The first path point from the actor's segment toward the end that lies at
// least the search radius from the blocker; -1 none.
int ExitIndex(const ActorPath &path, const Vec3 &origin, float radiusSq)
{
    // Starts at index pointCount - 2 and counts down, since the path's end has the lower indices.
    // Heights are ignored, and a path with fewer than two points gives -1.
    for (int i = path.pointCount - 2; i >= 0; --i)
    {
        const Vec3 &p = path.points[i].position;
        const float dx = p.x - origin.x, dy = p.y - origin.y;
        if (dx * dx + dy * dy >= radiusSq)
            return i;
    }
    return -1;
}

// The right side, then the left; true when one of them went into the path.
bool TryDodge(Actor *actor, const MoveCheck &check, const MoveObstacle &blocker)
{
    const Vec3 &pos = actor->ent->currentOrigin;
    int mask = actor->physics.clipMask | 0x4;
    if (!TeamMove_ActorOf(blocker.sentient))
        mask |= ACTOR_CONTENTS;
    if (blocker.distSq < kCloseSq)
    {
        // Too close: first make sure the actor can back off to the dodge's distance at all.
        const float d = sqrtf(blocker.distSq);
        // The unit direction from the blocker back to the actor. With the blocker 20 units east,
        // ax is -1 and the back-off point lies 37.5 units west of the blocker, 17.5 behind the
        // actor. At distance zero the reverse of the motion stands in, which avoids a division by
        // zero.
        const float ax = d > 0.0f ? -blocker.offset[0] / d : -check.dir[0];
        const float ay = d > 0.0f ? -blocker.offset[1] / d : -check.dir[1];
        const Vec3 back = {blocker.origin.x + ax * TEAM_MOVE_CLOSE_RADIUS, blocker.origin.y + ay * TEAM_MOVE_CLOSE_RADIUS,
                           pos.z};
        if (!Path_CanStepTo(pos, back, nullptr, actor->ent->s.number, mask, PATH_STEP_HEIGHT, true))
            return false;
    }
    for (int side = 0; side < 2; ++side)
    {
        Vec3 corners[2];
        Actor_DodgeCorners(check.dir, blocker.origin, side, corners);
        if (Path_Dodge(&actor->path, pos, corners, actor->path.pointCount - 2, actor->ent->s.number, mask, check.met,
                       check.metCount))
            return true;
    }
    return false;
}

// Step 10 of the check: the blocker stays in the way.
int BlockedBy(Actor *actor, const MoveObstacle &blocker, int result)
{
    const int now = G_LevelTime();
    // The result passed in, go or follow, is returned while there is still room; otherwise the
    // actor waits.
    ActorPath &path = actor->path;
    const float dist = sqrtf(blocker.distSq);
    // A moving actor keeps going until it is within 37.5 units. The test below lets a stopped one
    // set off only toward a blocker that stands still at least 60 units away.
    if (dist >= TEAM_MOVE_CLOSE_RADIUS && actor->movemode != AI_MOVE_STOP)
        return result;
    const bool still = TeamMove_Dot2(blocker.velocity, blocker.velocity) < 1.0f;
    if (still && dist >= TEAM_MOVE_FAR &&
        (path.lookaheaddist >= TEAM_MOVE_FAR || (path.flags & PATH_FLAG_LOOKAHEAD_END)))
        return result;

    // Every 2000 ms, for 500 ms: a dodge that ended here is given up, and
    // the goal is searched for again.
    if ((now / TEAM_MOVE_WAIT_MSEC) % (TEAM_MOVE_REEVALUATE_MSEC / TEAM_MOVE_WAIT_MSEC) == 0 && path.dodgePointCount > 0)
        Actor_ClearPath(actor);
    Actor *other = TeamMove_ActorOf(blocker.sentient);
    // Naming the actor as its own blockedBy makes it the head of a queue, which Actor_ShareBlocker
    // copies to those behind. A blocker that already waits on this actor is left out, or the two
    // would hold each other.
    if (!other || (!StandsInGoal(other) && !InScriptedState(other)))
    {
        if (!(other && other->blockedBy == actor))
        {
            actor->blockedBy = actor;
            actor->blockedByEntity = blocker.sentient->ent;
        }
    }
    actor->nextPathTime = now + TEAM_MOVE_WAIT_MSEC;
    return TEAM_MOVE_WAIT;
}
}   // namespace

bool Actor_InitMoveCheck(Actor *actor, bool useInterval, MoveCheck *check)
{
    *check = MoveCheck{};
    check->actor = actor;
    // Any real distance is below this, so the first moving sentient can be taken.
    check->moving.distSq = FLT_MAX;
    const ActorPath &path = actor->path;
    float vx = actor->physics.velocity.x, vy = actor->physics.velocity.y;
    float speedSq = vx * vx + vy * vy;
    // The check's motion falls back to the lookahead, but whether the actor
    // stands still is a question about the actor.
    check->standing = speedSq < 1.0f;
    if (check->standing)
    {
        const float speed = actor->type == ACTOR_SPECIES_DOG ? TEAM_MOVE_DOG_SPEED : TEAM_MOVE_HUMAN_SPEED;
        vx = path.lookaheaddir.x * speed;
        vy = path.lookaheaddir.y * speed;
        speedSq = vx * vx + vy * vy;
    }
    // Written as a negation so that a NaN speed is refused too, before the division below.
    if (!(speedSq > 0.0f))
        return false;
    const float speed = sqrtf(speedSq);
    check->velocity[0] = vx;
    check->velocity[1] = vy;
    check->dir[0] = vx / speed;
    check->dir[1] = vy / speed;
    check->speedSq = speedSq;
    // At 190 units a second this is 36100 * 0.01 = 361; a stopped actor gets none.
    check->leadTerm = actor->movemode != AI_MOVE_STOP ? speedSq * kLeadScale : 0.0f;
    float avoid = TEAM_MOVE_AVOID_RADIUS, close = TEAM_MOVE_CLOSE_RADIUS;
    if (useInterval)
    {
        // The interval can only widen the radii: 100 gives 100 and 50, while 40 gives 40 and the
        // minimum of 37.5.
        avoid = fmaxf(actor->interval, TEAM_MOVE_AVOID_RADIUS);
        close = fmaxf(actor->interval * 0.5f, TEAM_MOVE_CLOSE_RADIUS);
    }
    check->avoidRadiusSq = avoid * avoid;
    check->closeRadiusSq = close * close;
    // Looks as far as the actor travels in one second, but at least the avoid radius: 190 units at
    // speed 190, 30 units at speed 20.
    check->searchRadiusSq = fmaxf(check->avoidRadiusSq, speedSq);
    check->stuck = path.lookaheadArea <= kStuckArea;
    return true;
}

int Actor_CheckTeamMove(Actor *actor, bool useInterval, bool checkGoal)
{
    const int now = G_LevelTime();
    if (!actor || !actor->ent)
        return TEAM_MOVE_WAIT;
    // Every wait set through nextPathTime is served here. Returning this early leaves blockedBy as
    // it was, so actors behind can still join the queue during the wait.
    if (now < actor->nextPathTime)
        return TEAM_MOVE_WAIT;
    if (EntHandle_GetEnt(&actor->pushEnt))
    {
        // Pushed: stand for a moment while the movement code steps aside.
        actor->nextPathTime = now + TEAM_MOVE_PUSHED_WAIT_MSEC;
        return TEAM_MOVE_WAIT;
    }

    MoveCheck check;
    if (!Actor_InitMoveCheck(actor, useInterval, &check))
    {
        if (actor->path.pointCount > 0)
            return TEAM_MOVE_GO;
        Actor_ClearPath(actor);
        return TEAM_MOVE_WAIT;
    }
    // Must be read before blockedBy is cleared further down.
    check.inGoalOrQueued = (checkGoal && Actor_IsInGoal(actor)) || actor->blockedBy != nullptr;

    MoveObstacle chosen{};
    bool haveBlocker = false;
    // Each accepted sentient replaces the one before and narrows the search radius to its own
    // distance. The calls in this loop also fill check.moving, which is read once the loop ends.
    for (int i = 0; i < SENTIENT_POOL_SIZE; ++i)
    {
        Sentient *sentient = &g_sentients[i];
        if (!sentient->inUse || !sentient->ent || sentient == actor->sentient)
            continue;
        MoveObstacle obstacle;
        Actor_InitMoveObstacle(sentient, &check, &obstacle);
        if (Actor_SentientBlocksMove(&obstacle, &check) && Actor_SentientInMovePath(&obstacle, &check))
        {
            chosen = obstacle;
            haveBlocker = true;
            check.searchRadiusSq = obstacle.distSq;
        }
    }

    int result = TEAM_MOVE_GO;
    if (check.moving.sentient && (!haveBlocker || check.moving.distSq < chosen.distSq))
    {
        Sentient *ahead = check.moving.sentient;
        Actor *other = TeamMove_ActorOf(ahead);
        // A negative dot product means the two approach each other: velocities (190, 0) and (-100,
        // 0) give -19000. A sentient without an actor is waited for whatever its direction.
        if (!other || TeamMove_Dot2(check.moving.velocity, check.velocity) < 0.0f)
        {
            // It waits for the one coming at it, which then walks on past.
            if (!(other && other->blockedByEntity == actor->ent))
            {
                actor->blockedBy = actor;
                actor->blockedByEntity = ahead->ent;
            }
            actor->nextPathTime = now + TEAM_MOVE_WAIT_MSEC;
            return TEAM_MOVE_WAIT;
        }
        if (other->animMode == AI_ANIM_CODE &&
            (other->movemode == AI_MOVE_RUN ||
             (other->movemode == AI_MOVE_WALK && check.moving.distSq >= check.closeRadiusSq)))
            result = TEAM_MOVE_FOLLOW;
        else
        {
            // A friend ahead that is neither running nor walking at a distance is handled as an
            // ordinary blocker, with the velocity noted during the search.
            Actor_InitMoveObstacle(ahead, &check, &chosen);
            chosen.velocity[0] = check.moving.velocity[0];
            chosen.velocity[1] = check.moving.velocity[1];
            haveBlocker = true;
        }
    }

    // Reached only when no wait was chosen above; the queue marks are rebuilt below if the actor
    // is still blocked.
    actor->blockedBy = nullptr;
    actor->blockedByEntity = nullptr;
    if (!haveBlocker || actor->nododgemove || NoDodge())
        return Actor_EndDodge(&check, result);

    ActorPath &path = actor->path;
    const int blockerNum = chosen.sentient->ent->s.number;
    // A new blocker may be dodged at once, so the retry time is reset. A count of -1, left by
    // Actor_EndDodge for waiting behind a slower one, returns to 0.
    if (path.dodgeEntity != blockerNum)
    {
        actor->dodgeRetryTime = 0;
        if (path.dodgePointCount < 0)
            path.dodgePointCount = 0;
        path.dodgeEntity = (int16_t)blockerNum;
    }

    // Enemies are never dodged: beyond 37.5 units the actor walks on, and closer it waits,
    // dropping its path if this is its current enemy.
    if (TeamMove_AreEnemies(actor, chosen.sentient))
    {
        if (chosen.distSq > kCloseSq)
            return TEAM_MOVE_GO;
        if (Actor_GetEnemySentient(actor) == chosen.sentient)
            Actor_ClearPath(actor);
        actor->nextPathTime = now + TEAM_MOVE_WAIT_MSEC;
        return TEAM_MOVE_WAIT;
    }

    // Only a successful dodge sets the retry time, so a failed attempt may be repeated at the next
    // check.
    if (now >= actor->dodgeRetryTime && path.pointCount >= 2)
    {
        const float dist = sqrtf(chosen.distSq);
        // With the blocker 50 units away, the lookahead must reach 87.5, past its far side.
        const bool farLookahead = path.lookaheaddist >= dist + TEAM_MOVE_CLOSE_RADIUS;
        const bool exitsBeforeEnd = ExitIndex(path, chosen.origin, check.searchRadiusSq) >= path.endIndex;
        if ((farLookahead || exitsBeforeEnd) && TryDodge(actor, check, chosen))
        {
            // A standing actor starts along its corners too: were it to wait,
            // the blocker it just dodged would hold it there.
            actor->dodgeRetryTime = now + TEAM_MOVE_DODGE_RETRY_MSEC;
            path.dodgeEntity = (int16_t)blockerNum;
            return result;
        }
    }
    Actor *other = TeamMove_ActorOf(chosen.sentient);
    // Joining the friend's queue sets this actor's own wait time, so nothing more is needed here.
    if (other && Actor_ShareBlocker(other, actor))
        return TEAM_MOVE_WAIT;
    return BlockedBy(actor, chosen, result);
}

int Actor_MoveWithTeam(Actor *actor, bool useInterval, bool checkGoal, bool moveVariant)
{
    if (!actor || !actor->ent)
        return TEAM_MOVE_WAIT;
    // Taken before the modes are changed below, since the arrival and stop handling at the end
    // compares against it.
    const bool wasMoving = actor->animMode == AI_ANIM_CODE && actor->movemode != AI_MOVE_STOP;
    if (actor->animMode != AI_ANIM_ZONLY_PHYSICS)
    {
        // A movemode left from another animation mode would make the check treat the actor as
        // already moving.
        if (actor->animMode != AI_ANIM_CODE && actor->movemode != AI_MOVE_STOP)
            actor->movemode = AI_MOVE_STOP;
        actor->animMode = AI_ANIM_CODE;
    }
    // Sampled before the check, which reports a push as a plain wait; the flag then selects the
    // stop animation.
    const bool pushed = EntHandle_GetEnt(&actor->pushEnt) != nullptr;
    const int result = Actor_CheckTeamMove(actor, useInterval, checkGoal);
    switch (result)
    {
    case TEAM_MOVE_GO:
        if (moveVariant)
            Actor_SetRunScript(actor);
        else
            Actor_SetWalkScript(actor);
        break;
    case TEAM_MOVE_FOLLOW:
        Actor_SetWalkScript(actor);
        break;
    default:
        if (pushed)
            Actor_SetScriptOrWalk(actor, Actor_GetStopScript(actor));
        else
            Actor_SetStandingScript(actor, Actor_GetStopScript(actor));
        actor->runToFlag = 0;
        break;
    }
    // Tested again after the script calls, because the arrival check below needs an actor that
    // still has its entity.
    if (!actor->ent)
        return result;
    if (actor->requestarrivalnotify || (wasMoving && actor->goalChanged))
        Actor_CheckArrival(actor);
    if (wasMoving && actor->animMode == AI_ANIM_CODE && actor->movemode == AI_MOVE_STOP)
        actor->path.stopSoonNotified = 0;   // a later start gets its "stop_soon" again
    return result;
}
