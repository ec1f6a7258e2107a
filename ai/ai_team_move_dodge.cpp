// The dodge's parts: its corners, the queue behind a blocked friend, the end
// of a dodge when the way is clear, and whether an actor ever knew of a
// sentient.
#include "ai/ai_team_move_local.h"

void Actor_DodgeCorners(const float dir[2], const Vec3 &origin, int side, Vec3 corners[2])
{
    // The right-hand side of the motion; the left one is its opposite.
    const float sign = side == 0 ? 1.0f : -1.0f;
    const float px = dir[1] * sign * TEAM_MOVE_DODGE_OFFSET, py = -dir[0] * sign * TEAM_MOVE_DODGE_OFFSET;
    const float ux = dir[0] * TEAM_MOVE_DODGE_OFFSET, uy = dir[1] * TEAM_MOVE_DODGE_OFFSET;
    corners[0] = Vec3{origin.x - ux + px, origin.y - uy + py, origin.z};
    corners[1] = Vec3{origin.x + ux + px, origin.y + uy + py, origin.z};
}

bool Actor_ShareBlocker(Actor *blockedActor, Actor *actor)
{
    if (!blockedActor || !actor || !blockedActor->blockedBy || blockedActor->blockedBy == actor)
        return false;
    if (blockedActor->blockedByEntity == actor->ent || Actor_GetCurrentState(actor) == AIS_GRENADE)
        return false;
    actor->blockedBy = blockedActor->blockedBy;
    actor->blockedByEntity = blockedActor->blockedByEntity;
    if (actor->path.dodgePointCount < 0)
        actor->path.dodgePointCount = 0;
    actor->nextPathTime = G_LevelTime() + TEAM_MOVE_WAIT_MSEC;
    actor->dodgeRetryTime = 0;
    return true;
}

int Actor_EndDodge(MoveCheck *check, int result)
{
    Actor *actor = check->actor;
    ActorPath &path = actor->path;
    const MoveMovingBlocker &moving = check->moving;
    if (!check->stuck && moving.sentient && TeamMove_Dot2(moving.velocity, moving.velocity) < check->speedSq)
    {
        // Behind a slower one: wait for it without a dodge.
        if (path.dodgePointCount == 0)
            path.dodgePointCount = -1;
        path.dodgeEntity = (int16_t)moving.sentient->ent->s.number;
        return TEAM_MOVE_GO;
    }
    if (path.dodgePointCount != 0 && path.dodgeEntity >= 0 && path.dodgeEntity < ENTITYNUM_WORLD &&
        g_entities[path.dodgeEntity].inUse && (path.dodgePointCount > 0 || path.lookaheaddist >= TEAM_MOVE_CLOSE_RADIUS))
    {
        const Vec3 &at = g_entities[path.dodgeEntity].currentOrigin;
        const Vec3 &pos = actor->ent->currentOrigin;
        const float dx = at.x - pos.x, dy = at.y - pos.y;
        // A dodge begun farther away lasts until its retry time: dropped
        // at once, the corners would be inserted again every frame.
        const bool fresh = path.dodgePointCount > 0 && G_LevelTime() < actor->dodgeRetryTime;
        if (dx * dx + dy * dy < TEAM_MOVE_FAR * TEAM_MOVE_FAR || fresh)
            return result;
    }
    if (path.dodgePointCount < 0)
        path.dodgePointCount = 0;
    if (path.dodgeEntity != ACTOR_NONE_ENTNUM)
    {
        path.dodgeEntity = ACTOR_NONE_ENTNUM;
        if (actor->movemode == AI_MOVE_STOP && G_LevelTime() >= actor->dodgeRetryTime)
            return TEAM_MOVE_WAIT;
    }
    actor->dodgeRetryTime = 0;
    return result;
}

bool Actor_NeverKnewSentient(const Actor *actor, const Sentient *sentient)
{
    if (!actor || !sentient)
        return true;
    if (sentient->ignoreme)
        return true;
    const int slot = (int)(sentient - g_sentients);
    if (slot < 0 || slot >= ACTOR_SENTIENT_INFOS)
        return true;
    return actor->sentientInfo[slot].lastKnownTime == 0;
}
