// The driver of an actor holding a fixed node: it walks to its goal only
// while the goal stays safe from the enemies it knows of and the node is
// not held by another, and tells the script what keeps it back.
#include "ai/ai_goal_local.h"

#include <math.h>

#include "ai/ai_actor_local.h"
#include "game/game.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Decides whether an actor assigned to a fixed node may walk to it, and then requests the path.
// The goal is refreshed first, then the reasons to stay put are tried, then safety and ownership,
// and only then is a route searched and the node claimed. Threats are judged by where the actor
// last knew them to be, not by where they are. startMoveSent ties the steps together: it limits
// start_move to one per goal position, and once it is set an unsafe goal no longer drops the path.
const int kKnownMemoryMsec = 10000;
const float kCombatHoldRadius = 64.0f;

// A time of zero or less counts as not known. At level time 15000, a sighting at 5001 still counts
// and one at 5000 does not.
bool RecentlyKnown(const ActorSentientInfo &info, int now)
{
    return info.lastKnownTime > 0 && now - info.lastKnownTime < kKnownMemoryMsec;
}

// A sentient whose entity is no actor gets no exemption.
bool ExemptFromSafetyCheck(const Sentient *other)
{
    const Actor *otherActor = Actor_FromEntity(other->ent);
    return otherActor && (otherActor->ignoreforfixednodesafecheck || Actor_GetCurrentState(otherActor) == AIS_DEATH);
}

bool InsideSafeVolume(const Vec3 &point, const GameEntity *volume)
{
    const Vec3 centre = {(volume->absmin.x + volume->absmax.x) * 0.5f, (volume->absmin.y + volume->absmax.y) * 0.5f,
                         0.0f};
    const float hx = (volume->absmax.x - volume->absmin.x) * 0.5f;
    const float hy = (volume->absmax.y - volume->absmin.y) * 0.5f;
    const float dx = point.x - centre.x;
    const float dy = point.y - centre.y;
    // A coarse horizontal test before the contact call. The circle passes through the box corners,
    // so it rejects no point inside: half sizes of 30 and 40 give a radius of 50.
    if (dx * dx + dy * dy > hx * hx + hy * hy)
        return false;
    // The point serves as both corners of the tested box, giving it no size.
    return SV_EntityContact(&point.x, &point.x, volume) != 0;
}

}   // namespace

// A volume takes precedence over the radius; with neither there is no area and the result is null.
// The first match in list order is returned, not the nearest.
Sentient *Actor_FindEnemyNearFixedNode(Actor *actor, const GameEntity *volume, const Vec3 &goalPos, float radius)
{
    if (!volume && radius <= 0.0f)
        return nullptr;
    const int now = G_LevelTime();
    const int team = Goal_Team(actor);
    for (Sentient *other = Sentient_FirstSentient(SENTIENT_ALL_TEAMS); other;
         other = Sentient_NextSentient(other, SENTIENT_ALL_TEAMS))
    {
        if (other == actor->sentient || other->team == team || !other->ent || other->ent->health == 0)
            continue;
        if (ExemptFromSafetyCheck(other))
            continue;
        // sentientInfo is indexed by position in g_sentients, so the range is checked before the
        // read.
        const int slot = (int)(other - g_sentients);
        if (slot < 0 || slot >= ACTOR_SENTIENT_INFOS)
            continue;
        const ActorSentientInfo &info = actor->sentientInfo[slot];
        if (!RecentlyKnown(info, now))
            continue;
        const bool inside = volume ? InsideSafeVolume(info.lastKnownPos, volume)
                                   : Actor_WithinRadius(info.lastKnownPos, goalPos, radius);
        if (inside)
            return other;
    }
    return nullptr;
}

namespace
{
// The first known enemy-side sentient inside the node's safe area; null when none.
Sentient *ThreatInSafeArea(Actor *actor)
{
    return Actor_FindEnemyNearFixedNode(actor, EntHandle_GetEnt(&actor->fixedNodeSafeVolume), actor->codeGoal.pos,
                                        actor->fixednodesaferadius);
}

// Whether the actor may go on toward its fixed node; the script hears what stops it.
bool FixedNodeSafe(Actor *actor)
{
    // Where the actor is headed: its run-to position, else its path's end, else where it stands.
    const Vec3 &reference = actor->runToFlag           ? actor->runToPos
                            : Goal_HasPath(actor)      ? actor->path.pathgoalpos
                                                       : actor->ent->currentOrigin;
    // An actor already at its goal or bound for it is not stopped, so the checks below matter
    // before such a route exists.
    if (Actor_PointNear(reference, actor->codeGoal.pos))
        return true;
    PathNode *goalNode = actor->codeGoal.node;
    // The threat search covers a goal without a node or with a claimable one; a node that cannot
    // be claimed is judged by its owner.
    if (!goalNode || (actor->sentient && Path_CanClaimNode(goalNode, actor->sentient)))
    {
        if (Sentient *threat = ThreatInSafeArea(actor))
        {
            Goal_NotifyEntity(actor, scr_const.node_not_safe, threat->ent);
            return false;
        }
        return true;
    }
    Sentient *owner = Path_GetNodeOwner(goalNode);
    if (owner && owner != actor->sentient && owner->ent)
    {
        Goal_NotifyEntity(actor, scr_const.node_taken, owner->ent);
        return false;
    }
    return true;
}

void SendStartMove(Actor *actor)
{
    if (!Goal_HasPath(actor) || actor->startMoveSent)
        return;
    actor->startMoveSent = 1;
    Goal_Notify(actor, scr_const.start_move);
}

// A node held by another leaves the actor's present claim as it is.
void ClaimIfFree(Actor *actor, PathNode *node)
{
    if (node && actor->sentient && Path_CanClaimNode(node, actor->sentient))
        Sentient_ClaimNode(node, actor->sentient);
}
} // namespace

void Actor_UpdateFixedNodePath(Actor *actor)
{
    const int now = G_LevelTime();
    const PathNode *claimedBefore = actor->sentient ? actor->sentient->node : nullptr;
    actor->closeToEnemy = 0;
    // A moved goal is a new journey, so start_move may be sent again.
    if (Goal_RefreshCodeGoal(actor))
        actor->startMoveSent = 0;

    const Vec3 &origin = actor->ent->currentOrigin;
    const ActorGoal &goal = actor->codeGoal;
    // The smaller of the two radii: a goal of 30 holds within 30, a goal of 200 within 64.
    const float holdRadius = goal.radius < kCombatHoldRadius ? goal.radius : kCombatHoldRadius;
    if (actor->animScriptEntry && actor->animScriptEntry == Actor_GetAnimScript(actor, ANIMSCRIPT_COMBAT) &&
        Actor_EnemyVisibleOrRecentlySeen(actor) && Actor_WithinRadius(origin, goal.pos, holdRadius))
        return;
    if (Actor_KeepsClaimedNode(actor))
    {
        if (Goal_HasPath(actor))
            Goal_DropPathAndWait(actor);
        return;
    }
    if (Goal_InCoverScript(actor))
        actor->path.flags |= PATH_FLAG_RESET_AREA_SHORT;
    // The safety call comes first in the condition, so its notices still go out after start_move
    // has been sent.
    if (!FixedNodeSafe(actor) && !actor->startMoveSent)
    {
        Goal_DropPathAndWait(actor);
        return;
    }

    PathNode *goalNode = goal.node;
    if (actor->runToFlag)
    {
        Actor_RunToPos(actor);
        // The goal node is claimed even while the actor runs elsewhere.
        ClaimIfFree(actor, goalNode);
    }
    else if (!goalNode)
    {
        Actor_PathToGoal(actor);
        SendStartMove(actor);
    }
    else if (Actor_PathToGoalNode(actor, goalNode))
    {
        SendStartMove(actor);
        ClaimIfFree(actor, goalNode);
    }
    else
    {
        actor->nextPathTime = now + ACTOR_PATH_RETRY_MSEC;
    }
    Goal_NotifyClaimChange(actor, claimedBefore);
}
