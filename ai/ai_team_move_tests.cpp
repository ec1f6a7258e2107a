// The two questions the team-move check asks of each sentient near the
// actor: would it block the move (right of way, speed, queueing), and does
// it lie in the way of the actor's motion and predicted path.
#include "ai/ai_team_move_local.h"

#include "ai/ai_phys_local.h"

namespace
{
const float kCloseSq = TEAM_MOVE_CLOSE_RADIUS * TEAM_MOVE_CLOSE_RADIUS;
const float kAvoidSq = TEAM_MOVE_AVOID_RADIUS * TEAM_MOVE_AVOID_RADIUS;

// Holds an entity number once; with the list full, a further one is dropped without notice.
void AddMet(MoveCheck *check, int entnum)
{
    for (int i = 0; i < check->metCount; ++i)
    {
        if (check->met[i] == entnum)
            return;
    }
    if (check->metCount < TEAM_MOVE_MAX_MET)
        check->met[check->metCount++] = entnum;
}

// Keeps the nearest of the sentients handed in, and at equal distance the earlier one. The
// distance already in check->moving is the bar to beat, so it must be set before the first call.
void Remember(MoveCheck *check, const MoveObstacle *blocker)
{
    if (blocker->distSq >= check->moving.distSq)
        return;
    check->moving.distSq = blocker->distSq;
    check->moving.sentient = blocker->sentient;
    check->moving.velocity[0] = blocker->velocity[0];
    check->moving.velocity[1] = blocker->velocity[1];
}
}   // namespace

// The sentient must have an entity, since its origin is read at once. Distances here are flat;
// height is compared in Actor_SentientBlocksMove.
void Actor_InitMoveObstacle(Sentient *sentient, const MoveCheck *check, MoveObstacle *out)
{
    const Vec3 &pos = check->actor->ent->currentOrigin;
    *out = MoveObstacle{};
    out->sentient = sentient;
    out->origin = sentient->ent->currentOrigin;
    out->offset[0] = out->origin.x - pos.x;
    out->offset[1] = out->origin.y - pos.y;
    out->distSq = TeamMove_Dot2(out->offset, out->offset);
    out->lead = TeamMove_Dot2(out->offset, check->velocity);
    // Sideways distance from the line through the actor along dir: with dir (1, 0) and offset (30,
    // -12) it is |30 * 0 + 12 * 1| = 12.
    out->pathOffset = fabsf(out->offset[0] * check->dir[1] - out->offset[1] * check->dir[0]);
    Vec3 v = {0, 0, 0};
    if (sentient->ent->actor || sentient->ent->client)
        Sentient_GetVelocity(sentient, &v);
    out->velocity[0] = v.x;
    out->velocity[1] = v.y;
}

// True makes the sentient a blocker. On false it may still have been noted in the check by AddMet
// or Remember, and an actor's velocity in the obstacle is rewritten either way once the early
// tests pass.
bool Actor_SentientBlocksMove(MoveObstacle *blocker, MoveCheck *check)
{
    Actor *actor = check->actor;
    Sentient *sentient = blocker->sentient;
    if (!sentient || sentient == actor->sentient || !sentient->ent)
        return false;
    GameEntity *ent = sentient->ent;
    Actor *other = ent->actor;
    // One that waits for this actor (queued behind it, or heading a queue
    // that this actor blocks) is walked past.
    if (other && (TeamMove_AreEnemies(actor, sentient) || other->blockedBy == actor || other->blockedByEntity == actor->ent))
        return false;
    if (fabsf(blocker->origin.z - actor->ent->currentOrigin.z) >= TEAM_MOVE_HEIGHT)
        return false;
    if (blocker->distSq >= check->searchRadiusSq)
        return false;
    // An obstacle is dropped as lying behind only when the velocity and forwardDir agree on it; a
    // stuck actor drops none on this ground.
    const float forward = blocker->offset[0] * actor->path.forwardDir[0] + blocker->offset[1] * actor->path.forwardDir[1];
    if (blocker->lead - check->leadTerm <= 0.0f && forward <= 0.0f && !check->stuck)
        return false;

    if (other)
    {
        // Queued or pushed aside (the push handle the movement code keeps
        // for actors within 30 units of each other): it stands.
        if (other->blockedBy || EntHandle_GetEnt(&other->pushEnt))
            blocker->velocity[0] = blocker->velocity[1] = 0.0f;
        else
        {
            blocker->velocity[0] = other->physics.velocity.x;
            blocker->velocity[1] = other->physics.velocity.y;
        }
        // Done before the right-of-way rules, so the list also holds actors that turn out not to
        // block.
        AddMet(check, ent->s.number);
    }
    else if (ent->client)
    {
        if (!(actor->physics.clipMask & AIPHYS_PLAYER_CLIP))
            return false;
        // An enemy player blocks at any speed, whereas an enemy actor was passed over above.
        if (TeamMove_AreEnemies(actor, sentient))
            return true;
    }

    const float otherSpeedSq = TeamMove_Dot2(blocker->velocity, blocker->velocity);
    // Below speed 1, or at no more than a fifth of this actor's speed, it counts as standing:
    // against 200, one at 40 gives 40000 < 25 * 1600, which is false, so it blocks.
    const bool moving = otherSpeedSq >= 1.0f && check->speedSq < 25.0f * otherSpeedSq;
    if (!moving || (other && other->blockedBy == other))
        return true;

    const bool toward = TeamMove_Dot2(blocker->velocity, check->velocity) < 0.0f;
    const bool ahead = blocker->lead > 0.0f;
    const bool lowerNumber = ent->s.number < actor->ent->s.number;
    if (blocker->distSq > check->avoidRadiusSq)
    {
        // Not in the way yet; the one coming at an actor that has the right
        // of way is not worth a wait either.
        if (ahead && !(toward && other && !lowerNumber))
            Remember(check, blocker);
        return false;
    }
    if (toward)
    {
        // An actor in its goal or queued, or one standing with the other close, gives way whatever
        // the entity numbers.
        if (check->inGoalOrQueued || (check->standing && blocker->distSq < kAvoidSq))
            return true;
        // Head-on, the higher number waits: when 12 meets 20, only 20 sees a blocker, so the two
        // do not both stop.
        return lowerNumber;
    }
    if (!ahead)
        return false;
    // Going the same way, a lower-numbered actor is only remembered while its velocity along the
    // offset stays under leadTerm; players and higher numbers ahead block.
    if (other && lowerNumber && TeamMove_Dot2(blocker->velocity, blocker->offset) < check->leadTerm)
    {
        Remember(check, blocker);
        return false;
    }
    return true;
}

bool Actor_SentientInMovePath(const MoveObstacle *blocker, const MoveCheck *check)
{
    const Actor *actor = check->actor;
    const ActorPath &path = actor->path;
    const float lateral = blocker->pathOffset;
    if (lateral >= TEAM_MOVE_AVOID_RADIUS)
        return false;
    const float along = TeamMove_Dot2(blocker->offset, check->dir);
    // Half the chord that the sideways line cuts from the close circle: a radius of 50 and a
    // lateral of 30 would give 40. An obstacle further past the lookahead point than this is out
    // of reach.
    const float clearance = sqrtf(kCloseSq - lateral * lateral);
    if (along > path.lookaheaddist + clearance)
        return false;
    if (check->stuck)
        return true;

    const float dist = sqrtf(blocker->distSq);
    // Time until the actor passes closest to the obstacle, taken as standing still. Offset (100,
    // 10) at velocity (50, 0) gives 5000 / 2500 = 2, and f is then 10 squared, 100. A negative
    // time is clamped to now, which makes f the present squared distance.
    const float g = check->speedSq > 0.0f ? blocker->lead / check->speedSq : 0.0f;
    const float lead = g > 0.0f ? g : 0.0f;
    const float fx = blocker->offset[0] - check->velocity[0] * lead;
    const float fy = blocker->offset[1] - check->velocity[1] * lead;
    const float f = fx * fx + fy * fy;

    bool atA = false;
    if (blocker->sentient->ent->s.number == path.dodgeEntity)
    {
        if (check->inGoalOrQueued && (path.dodgePointCount > 0 || (path.flags & PATH_FLAG_LOOKAHEAD_CLEAR)) &&
            !(path.flags & PATH_FLAG_LOOKAHEAD_END) && dist > path.lookaheaddist - TEAM_MOVE_CLOSE_RADIUS)
            return true;
        // Until the retry time, the entity already being dodged is judged by the avoid radius
        // instead of the close one.
        if (actor->movemode != AI_MOVE_STOP && G_LevelTime() < actor->dodgeRetryTime)
        {
            if (g <= 0.0f || f >= kAvoidSq)
                return false;
            atA = true;
        }
    }

    float p[2];
    // Without a predicted position both branches below return before p is read.
    const bool hasP = Path_PredictLookaheadPos(&path, actor->ent->currentOrigin, p);
    bool atB = false;
    if (atA || (f < kCloseSq && g > 0.0f))
    {
        if (!hasP)
            return true;
        // An obstacle on the near side of the predicted point is met before the path turns there;
        // one beyond it is left to the forwardDir test at the end.
        const float beyond = (blocker->origin.x - p[0]) * check->dir[0] + (blocker->origin.y - p[1]) * check->dir[1];
        if (beyond <= 0.0f)
            return true;
        atB = true;
    }
    else
    {
        if (dist >= TEAM_MOVE_FAR)
            return false;
        // A small f gets here only with g at or below 0, so this asks whether the obstacle is
        // within the close radius right now.
        if (!hasP)
            return f < kCloseSq;
        atB = true;
    }
    if (!atB)
        return true;
    // The sideways test again, now from the predicted point along forwardDir. With e (40, 5) and
    // forwardDir (0, 1) the obstacle is 5 ahead and 40 to the side.
    const float ex = blocker->origin.x - p[0], ey = blocker->origin.y - p[1];
    if (ex * path.forwardDir[0] + ey * path.forwardDir[1] <= 0.0f)
        return false;
    return fabsf(ex * path.forwardDir[1] - ey * path.forwardDir[0]) < TEAM_MOVE_AVOID_RADIUS;
}
