// Goal upkeep: the code goal follows the script goal, a goal entity, a
// leader on a friendly chain or the enemy's last known position; the path
// is trimmed to the goal or to a point from which the enemy can be attacked.
#include "ai/ai.h"

#include <math.h>

#include "ai/ai_actor_local.h"
#include "ai/ai_path.h"
#include "ai/ai_state_seams.h"
#include "game/g_sentient.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
// Keeps codeGoal, the goal the path is trimmed to, in step with whatever the actor should pursue.
// Actor_UpdateCodeGoal rewrites it from the first source that applies: a close enemy, a friendly
// leader, a goal entity, then the script goal. For a leader it reads chainnode, which
// Actor_GetFriendlyChainGoal picks through Actor_FollowChainNode and claims; without a node the
// actor's goal is where it stands. The trim functions then shorten the actor's path, or drop it.
const float kMinGoalRadius = 4.0f;
const float kMinGoalHeight = 80.0f;
const float kMeleeChargeGoalRadius = 64.0f;
const float kChainStayDist = 64.0f;

// The slot is the sentient's index in g_sentients; one outside the table gives null, which callers
// must handle.
const ActorSentientInfo *InfoOf(const Actor *actor, const Sentient *sentient)
{
    const int index = (int)(sentient - g_sentients);
    if (index < 0 || index >= ACTOR_SENTIENT_INFOS)
        return nullptr;
    return &actor->sentientInfo[index];
}

// An enemy team of 0 means there is none, so an actor without a sentient regards nobody as an
// enemy.
bool IsEnemyTeam(const Actor *actor, const Sentient *other)
{
    const int enemyTeam = actor->sentient ? Actor_GetEnemyTeam(actor->sentient->team) : 0;
    return enemyTeam && other->team == enemyTeam;
}

const char *NameOf(const GameEntity *ent)
{
    if (!ent || !ent->targetname)
        return "<undefined>";
    return Scr_StringFromId(ent->targetname, SCRIPTINSTANCE_SERVER);
}

// The node of the leader's chain nearest to the leader.
PathNode *LeaderChainNode(Sentient *leader)
{
    if (!leader->friendlyChainNode || !leader->ent)
        return nullptr;
    return Path_NearestNodeInChain(leader->friendlyChainNode, leader->ent->currentOrigin);
}

// Among the players on the leader's chain, the one furthest along it.
Sentient *FurthestPlayerOnChain(Sentient *leader)
{
    PathNode *leaderNode = LeaderChainNode(leader);
    if (!leaderNode)
        return leader;
    Sentient *best = leader;
    int bestPos = leaderNode->chainPos;
    for (int i = 0; i < ACTOR_SENTIENT_INFOS; ++i)
    {
        Sentient *other = &g_sentients[i];
        if (other == leader || !other->inUse || !other->ent || !other->ent->inUse || !other->ent->client ||
            other->team != leader->team)
            continue;
        PathNode *node = LeaderChainNode(other);
        // Positions compare only within one chain. The strict test keeps the earlier choice on a
        // tie, so a player level with the leader does not replace it.
        if (node && node->chainId == leaderNode->chainId && node->chainPos > bestPos)
        {
            best = other;
            bestPos = node->chainPos;
        }
    }
    return best;
}
}   // namespace

void Actor_UpdateCodeGoal(Actor *actor)
{
    ActorGoal &code = actor->codeGoal;
    const ActorGoal &script = actor->scriptGoal;
    // Copied before the branches overwrite it, for the comparison at the end.
    const Vec3 before = code.pos;
    GameEntity *goalEnt = EntHandle_GetEnt(&actor->goalEntity);
    Sentient *goalSentient = goalEnt ? goalEnt->sentient : nullptr;
    Sentient *enemy = Actor_GetEnemySentient(actor);
    const ActorSentientInfo *enemyInfo = enemy ? InfoOf(actor, enemy) : nullptr;

    if (actor->closeToEnemy && enemyInfo)
    {
        code.pos = enemyInfo->lastKnownPos;
        actor->codeGoalKind = ACTOR_GOAL_KIND_ENEMY;
        code.node = nullptr;
        code.volume = nullptr;
        // The floors keep the goal reachable: a fight distance of 0 still gives radius 4, and a
        // script height of 20 gives 80.
        code.radius = fmaxf(kMinGoalRadius, actor->pathenemyfightdist);
        code.height = fmaxf(kMinGoalHeight, script.height);
    }
    else if (goalSentient && !IsEnemyTeam(actor, goalSentient) && actor->followmin <= actor->followmax)
    {
        // An inverted range, with followmin above followmax, switches following off, and the goal
        // falls through to the entity's own position below.
        actor->codeGoalKind = ACTOR_GOAL_KIND_FOLLOW;
        code.volume = nullptr;
        if (!actor->chainnode)
        {
            // Radius and height keep their earlier values here, as they do for a node whose radius
            // is 0.
            code.pos = actor->ent->currentOrigin;
            code.node = nullptr;
        }
        else
        {
            code.pos = actor->chainnode->origin;
            code.node = actor->chainnode;
            if (actor->chainnode->radius > 0.0f)
            {
                code.radius = fmaxf(kMinGoalRadius, actor->chainnode->radius);
                code.height = fmaxf(kMinGoalHeight, script.height);
            }
        }
    }
    else
    {
        if (goalEnt)
        {
            code.pos = goalEnt->currentOrigin;
            actor->codeGoalKind = ACTOR_GOAL_KIND_ENTITY;
            code.node = nullptr;
            code.volume = nullptr;
        }
        else
        {
            code.pos = script.pos;
            code.node = script.node;
            code.volume = script.volume;
            actor->codeGoalKind = ACTOR_GOAL_KIND_SCRIPT;
        }
        // The script's radius and height also apply around a goal entity. A melee charge caps the
        // radius at 64, so 300 becomes 64 while 40 stays; the floor of 4 comes last.
        float radius = script.radius;
        if (actor->sentient && actor->sentient->inmeleecharge && radius > kMeleeChargeGoalRadius)
            radius = kMeleeChargeGoalRadius;
        code.radius = fmaxf(kMinGoalRadius, radius);
        code.height = fmaxf(kMinGoalHeight, script.height);
    }

    // A goal that moved at all, from whichever source, cancels runToFlag.
    if (!Vec3Compare(before, code.pos))
        actor->runToFlag = 0;
}

void Actor_ClearArrivalIfGoalMoved(Actor *actor, const Vec3 &position)
{
    if (!Vec3Compare(actor->codeGoal.pos, position))
        actor->requestarrivalnotify = 0;
}

// A path that cannot be trimmed to the goal volume is dropped whole.
void Actor_TrimPathToGoal(Actor *actor)
{
    if (!Path_TrimToGoalVolume(&actor->path, &actor->codeGoal))
        Actor_ClearPath(actor);
}

void Actor_TrimPathToAttack(Actor *actor)
{
    GameEntity *enemyEnt = Actor_GetEnemyEntity(actor);
    if (!enemyEnt || actor->path.pointCount <= 0)
        return;
    Vec3 eye;
    Actor_GetEnemyEyePos(actor, &eye);
    // The walk starts at the start point and goes two corners at a time toward
    // the goal, then one back; it is run to its end here, so that no half-done
    // walk has to be kept in the actor. Each step moves the index, so the walk
    // ends within the path's points; the guard only bounds a damaged path.
    PathAttackStep step{actor->path.pointCount + 1, -2};
    for (int guard = 0; guard < 4 * ACTOR_PATH_POINTS; ++guard)
    {
        // step carries the walk's place from one call to the next, so it is set up once, outside
        // the loop.
        if (!Path_TrimToAttackStep(&actor->path, eye, actor->maxsightdistsqrd, &step, actor, enemyEnt))
            break;
    }
}

// Losing the goal entity clears chainnode, but an entity without a sentient, an enemy or an
// inverted range leaves it as it was. For an enemy only the last known position is refreshed.
void Actor_GetFriendlyChainGoal(Actor *actor)
{
    GameEntity *goalEnt = EntHandle_GetEnt(&actor->goalEntity);
    if (!goalEnt)
    {
        actor->chainnode = nullptr;
        return;
    }
    Sentient *leader = goalEnt->sentient;
    if (!leader)
        return;
    if (IsEnemyTeam(actor, leader))
    {
        Actor_UpdateLastKnownPos(actor, leader);
        return;
    }
    // Behind a player, the actor follows whichever teammate has got furthest along the same chain,
    // so it is not held back by the one it was given.
    if (goalEnt->client && leader->friendlyChainNode)
        leader = FurthestPlayerOnChain(leader);
    if (actor->followmin > actor->followmax)
        return;
    Actor_FollowChainNode(actor, leader, actor->followmin, actor->followmax);
    PathNode *node = actor->chainnode;
    if (!node || !actor->sentient)
        return;
    // The choice may fall on a node this actor cannot claim; clearing it makes
    // Actor_UpdateCodeGoal hold the actor in place.
    if (!Path_CanClaimNode(node, actor->sentient))
    {
        actor->chainnode = nullptr;
        return;
    }
    if (!Actor_KeepsClaimedNode(actor))
        Path_ClaimNode(actor->sentient, node);
}

// minDist and maxDist count chain positions relative to the leader, not units, and may be
// negative. With the leader at 10 and a range of -3 to -1, a node at 8 has offset -2 and fits.
void Actor_FollowChainNode(Actor *actor, Sentient *leader, int minDist, int maxDist)
{
    // Done first, so that the early return below cannot keep a node the actor may no longer claim.
    if (actor->chainnode && actor->sentient && !Path_CanClaimNode(actor->chainnode, actor->sentient))
        actor->chainnode = nullptr;
    PathNode *leaderNode = LeaderChainNode(leader);
    if (!leaderNode)
    {
        const Vec3 a = actor->ent->currentOrigin;
        const Vec3 b = leader->ent ? leader->ent->currentOrigin : Vec3{0.0f, 0.0f, 0.0f};
        // ERR_DROP does not return, so leaderNode is set from here on.
        Com_Error(ERR_DROP,
                  "Sentient %s at (%.0f %.0f %.0f) is following the sentient %s at (%.0f %.0f %.0f) that is not on a "
                  "friendly chain",
                  NameOf(actor->ent), a.x, a.y, a.z, NameOf(leader->ent), b.x, b.y, b.z);
    }
    PathNode *node = actor->chainnode;
    if (node && node->chainId == leaderNode->chainId)
    {
        const int offset = node->chainPos - leaderNode->chainPos;
        const Vec3 d = Vec3Sub(node->origin, actor->ent->currentOrigin);
        // A fitting node within 64 units horizontally is kept, which spares the actor from
        // switching nodes on every small move of the leader.
        if (offset >= minDist && offset <= maxDist && d.x * d.x + d.y * d.y <= kChainStayDist * kChainStayDist)
            return;
    }
    actor->chainnode = Path_ChooseFriendlyChainNode(actor, leaderNode, minDist, maxDist, false);
}
