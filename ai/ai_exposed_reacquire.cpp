// Reacquiring a lost enemy: a node to shoot from (the cover search, at most
// ten), a side step that opens a line of sight, and paths toward the enemy
// that can be walked back to the first point from which it can be attacked.
#include "ai/ai_exposed.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/game.h"

namespace
{
const float kNodeEyeHeight = 64.0f;
const float kStepHeight = 18.0f;
const float kCrouchedStepHeight = 10.0f;
const int kStepContents = 0x4;

bool MayReacquire(Actor *actor)
{
    return Actor_GetEnemyEntity(actor) && Actor_GetCurrentState(actor) == AIS_EXPOSED;
}

float DistSq3(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool StepQualifies(Actor *actor, const Vec3 &target, const Vec3 &eye, const Vec3 &origin, int enemyNum)
{
    // A maxsightdistsqrd of 0 turns off the fog limit as well as the range limit. All values here
    // are squares: a range of 1000 is stored as 1000000.
    if (actor->maxsightdistsqrd != 0.0f)
    {
        const float dd = DistSq3(target, eye);
        if (dd > actor->maxsightdistsqrd || dd > G_FogSightLimitSq())
            return false;
    }
    if (!Actor_SightTrace(actor, eye, target, enemyNum))
        return false;
    // A crouched actor may step over 10 units, any other over 18.
    const float stepHeight = actor->anim_pose == scr_const.crouch ? kCrouchedStepHeight : kStepHeight;
    if (!Path_CanStepTo(actor->ent->currentOrigin, origin, nullptr, actor->ent->s.number,
                        actor->physics.clipMask | kStepContents, stepHeight, false))
        return false;
    if (!Actor_PointInGoal(origin, &actor->codeGoal))
        return false;
    // The search comes last because it fills the actor's path; a spot refused earlier never gets
    // that far. An empty path is refused too, since the reacquire sub-state falls back to combat
    // without points.
    return Actor_FindPathToPoint(actor, origin, false, false) && actor->path.pointCount > 0;
}

void DrawStep(Actor *actor, const Vec3 &eye, const Vec3 &target)
{
    // Lines are drawn only for the entity whose number the dvar holds, and before the spot is
    // tested, so refused spots show as well.
    const Dvar *d = Dvar_FindVar("ai_debugCoverEntityNum");
    if (!d || d->current.integer != actor->ent->s.number)
        return;
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    G_DebugLine(eye, target, yellow, 1);
    G_DebugLine(actor->ent->currentOrigin, eye, yellow, 1);
}

// Marks a fresh reacquire path for the walk back toward its start.
void MarkForTrim(Actor *actor)
{
    if (actor->path.pointCount <= 0)
        return;
    // With 5 points the walk starts at index 6 and step -2. The index is at least 2 here, so it
    // also serves as the nonzero mark Actor_HasReacquirePath looks for.
    actor->attackTrimIndex = (int16_t)(actor->path.pointCount + 1);
    actor->attackTrimStep = -2;
}

void CutToGoal(Actor *actor)
{
    // An actor already inside its goal keeps the whole path. From outside, the path must be cut to
    // the goal or is dropped. Callers do this before MarkForTrim, which needs the final point
    // count.
    if (actor->path.pointCount > 0 && !Actor_PointInGoal(actor->ent->currentOrigin, &actor->codeGoal) &&
        !Path_TrimToGoalVolume(&actor->path, &actor->codeGoal))
        Actor_ClearPath(actor);
}
}   // namespace

void Actor_FindReacquireNode(Actor *actor)
{
    if (MayReacquire(actor))
        actor->coverCandidateCount = Actor_FindCoverNodes(actor, actor->coverCandidates, AI_REACQUIRE_LIST);
    else
        actor->coverCandidateCount = 0;
}

PathNode *Actor_NextReacquireNode(Actor *actor)
{
    if (!MayReacquire(actor))
    {
        actor->coverCandidateCount = 0;
        return nullptr;
    }
    if (actor->coverCandidateCount <= 0)
        return nullptr;
    // Without a path and before coverRetryTime, the whole list is thrown away rather than kept for
    // a later call.
    if (actor->path.pointCount <= 0 && G_LevelTime() < actor->coverRetryTime)
    {
        actor->coverCandidateCount = 0;
        return nullptr;
    }
    // Keeps the index below within the searched list size, whatever the stored count.
    if (actor->coverCandidateCount > AI_REACQUIRE_LIST)
        actor->coverCandidateCount = AI_REACQUIRE_LIST;
    // The list is used up from its end: a count of 3 gives entries 2, 1 and 0, then null.
    return actor->coverCandidates[--actor->coverCandidateCount];
}

bool Actor_UseReacquireNode(Actor *actor, PathNode *node)
{
    if (!node || !MayReacquire(actor) || !actor->sentient || !Path_CanClaimNode(node, actor->sentient))
        return false;
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    Vec3 target;
    Actor_GetEnemyEyePos(actor, &target);
    // Sight is tested from 64 units above the node, where the actor is to go, not from where it
    // stands now.
    const Vec3 eye = {node->origin.x, node->origin.y, node->origin.z + kNodeEyeHeight};
    if (!Actor_SightTrace(actor, eye, target, enemy->s.number))
        return false;
    if (!Actor_FindPathToNode(actor, node))
        return false;
    // The claim waits until sight and path have both succeeded, so a refused node is not claimed.
    // The remaining candidates are then dropped.
    Sentient_ClaimNode(node, actor->sentient);
    actor->coverCandidateCount = 0;
    actor->subState[actor->stateLevel] = AI_EXPOSED_REACQUIRE_MOVE;
    return true;
}

bool Actor_ReacquireStep(Actor *actor, float step)
{
    if (!MayReacquire(actor) || step == 0.0f)
        return false;
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    const Vec3 origin = actor->ent->currentOrigin;
    float d[2] = {enemy->currentOrigin.x - origin.x, enemy->currentOrigin.y - origin.y};
    const float len = sqrtf(d[0] * d[0] + d[1] * d[1]);
    // An enemy within one unit horizontally gives no usable direction, and dividing by a length of
    // 0 is avoided.
    if (len <= 1.0f)
        return false;
    d[0] /= len;
    d[1] /= len;
    // This is the direction to the enemy turned by a quarter: d of (1, 0) gives p of (0, -1).
    const float p[2] = {d[1], -d[0]};
    // Chance picks the side tried first; the loop tries the other if that one fails. A negative
    // step merely swaps the two.
    const float first = (G_RandomDraw() & 1) ? 1.0f : -1.0f;
    const Vec3 eye = Actor_GetCurrentEyePosition(actor);
    Vec3 target;
    Actor_GetEnemyEyePos(actor, &target);
    for (int side = 0; side < 2; ++side)
    {
        const float s = (side == 0 ? first : -first) * step;
        // Eye and feet are shifted by the same offset and keep their heights, so the sight test
        // matches the spot walked to.
        const Vec3 eye2 = {eye.x + p[0] * s, eye.y + p[1] * s, eye.z};
        const Vec3 origin2 = {origin.x + p[0] * s, origin.y + p[1] * s, origin.z};
        DrawStep(actor, eye2, target);
        if (StepQualifies(actor, target, eye2, origin2, enemy->s.number))
        {
            actor->subState[actor->stateLevel] = AI_EXPOSED_REACQUIRE_MOVE;
            Actor_SetOrientMode(actor, AI_ORIENT_ENEMY_OR_PATH);
            return true;
        }
    }
    return false;
}

void Actor_FindReacquireDirectPath(Actor *actor, bool ignorePlanes)
{
    if (!MayReacquire(actor))
    {
        Actor_ClearPath(actor);
        return;
    }
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    // The flag is passed inverted to the sentient search but unchanged to the point search.
    if (enemy->sentient)
        Actor_FindPathToSentient(actor, enemy->sentient, !ignorePlanes);
    else
        Actor_FindPathToPoint(actor, enemy->currentOrigin, false, ignorePlanes);
    CutToGoal(actor);
    MarkForTrim(actor);
}

void Actor_FindReacquireProximatePath(Actor *actor, bool ignorePlanes)
{
    if (!MayReacquire(actor))
    {
        Actor_ClearPath(actor);
        return;
    }
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    // A quarter of the squared distance is the square of half the distance: 800 units apart gives
    // 160000, or 400 squared. Likewise a sixteenth of the squared sight range stands for a quarter
    // of it, so a range of 1200 gives 300 squared, and the smaller value, 300 squared, is passed
    // on.
    const float quarter = DistSq3(actor->ent->currentOrigin, enemy->currentOrigin) * 0.25f;
    const float sightLimit = actor->maxsightdistsqrd / 16.0f;
    Actor_FindPathInGoalArea(actor, enemy->currentOrigin, fminf(quarter, sightLimit), ignorePlanes);
    CutToGoal(actor);
    MarkForTrim(actor);
}

bool Actor_HasReacquirePath(const Actor *actor)
{
    // The index alone is not enough, because it can stay set after the path has been cleared.
    return actor->path.pointCount > 0 && actor->attackTrimIndex != 0;
}

bool Actor_TrimReacquirePathToAttack(Actor *actor)
{
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    if (!enemy || actor->path.pointCount <= 0)
        return false;
    Vec3 eye;
    Actor_GetEnemyEyePos(actor, &eye);
    // The position of the walk lives in the actor between calls: it is copied in here and written
    // back below, so the next call goes on where this one stopped.
    PathAttackStep step{actor->attackTrimIndex, actor->attackTrimStep};
    const bool again = Path_TrimToAttackStep(&actor->path, eye, actor->maxsightdistsqrd, &step, actor, enemy);
    actor->attackTrimIndex = (int16_t)step.index;
    actor->attackTrimStep = (int16_t)step.step;
    return again;
}

bool Actor_ReacquireMove(Actor *actor)
{
    // Ends the walk back even when there is no path to follow. From here Actor_HasReacquirePath
    // returns false, though the path itself stays for the move.
    actor->attackTrimIndex = 0;
    actor->attackTrimStep = 0;
    if (actor->path.pointCount <= 0)
        return false;
    actor->subState[actor->stateLevel] = AI_EXPOSED_REACQUIRE_MOVE;
    return true;
}
