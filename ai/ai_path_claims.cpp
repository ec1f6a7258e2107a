// Node claims: which sentient holds a node, for how long a released node
// stays reserved for its former holder, and for how long a node is kept
// from a team after one of its members was pushed off it.
//
// A node's free time doubles as the "invalid until" time of team 0; teams
// 1..3 keep their own invalid times. A held node has the free time
// PATH_FREE_TIME_HELD. Overlap nodes (nodes standing almost on this one)
// count the claims of their neighbours and are held while that count is
// above zero.
#include "ai/ai_path_local.h"

#include "ai/ai_actor_local.h"
#include "ai/ai_state_seams.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
const int kReplacedClaimHoldMs = 5000;
const int kInvalidForTeamMs = 5000;
const float kPriorityKeepDistSq = 15.0f * 15.0f;   // an owner this near its node keeps it
const float kPriorityMarginSq = 225.0f;            // the claimant must be this much nearer (squared)
const float kKickPathEndHeightSq = 80.0f * 80.0f;
const float kKickPathEndRadiusSq = 2.0f * 2.0f;

Sentient *OwnerOf(const PathNode *node)
{
    const unsigned number = node->owner.number;
    if (!number || number > SENTIENT_POOL_SIZE)
        return nullptr;
    return &g_sentients[number - 1];
}

// Owners are plain slot numbers, as saved games store them: a sentient
// outside the pool cannot own a node.
void SetOwner(PathNode *node, Sentient *sentient)
{
    node->owner.infoIndex = 0;
    const ptrdiff_t slot = sentient ? sentient - g_sentients : -1;
    node->owner.number = (slot >= 0 && slot < SENTIENT_POOL_SIZE) ? (uint16_t)(slot + 1) : 0;
}

Actor *ActorOf(const Sentient *sentient)
{
    return sentient && sentient->ent ? sentient->ent->actor : nullptr;
}

// The slot that keeps a team off the node: the free time for team 0.
int TeamTime(const PathNode *node, int team)
{
    if (team >= 1 && team <= 3)
        return node->invalidTime[team - 1];
    return node->freeTime;
}

void SetTeamTime(PathNode *node, int team, int time)
{
    if (team >= 1 && team <= 3)
        node->invalidTime[team - 1] = time;
    else
        node->freeTime = time;
}

PathNode *OverlapNode(const PathNode *node, int which)
{
    const int index = node->overlapNode[which];
    if (index < 0 || (uint32_t)index >= g_path.nodeCount)
        return nullptr;
    return Path_NodeAt(index);
}

float HorizontalDistSq(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Moving: driven by code animation with a move mode other than "stop".
bool ActorIsMoving(const Actor *actor)
{
    return actor->animMode == AI_ANIM_CODE && actor->movemode != 0;
}

bool ActorAtNode(const Actor *actor, const PathNode *node)
{
    return actor->ent && Actor_AtNode(actor->ent->currentOrigin, node);
}

// The first rules both owner tests share: no owner or the claimant itself
// decide yes, a crowded node or an owner that is no actor decide no; -1
// leaves it to the test, with the owner and its actor given back.
int SharedOwnerRules(PathNode *node, Sentient *claimant, Sentient **owner, Actor **ownerActor)
{
    *owner = Path_GetNodeOwner(node);
    if (!*owner)
        return 1;
    if (node->overlapClaimCount >= 2)
        return 0;
    *ownerActor = ActorOf(*owner);
    if (!*ownerActor)
        return 0;
    if (*owner == claimant)
        return 1;
    return -1;
}

// Whether the holder of a held node may be pushed off it by the claimant.
bool HolderMayBeDisplaced(PathNode *node, Sentient *claimant)
{
    Sentient *owner = nullptr;
    Actor *ownerActor = nullptr;
    const int shared = SharedOwnerRules(node, claimant, &owner, &ownerActor);
    if (shared >= 0)
        return shared == 1;
    Actor *actor = ActorOf(claimant);
    return actor && !claimant->node && !ActorIsMoving(actor) && ActorAtNode(actor, node) &&
           !ActorAtNode(ownerActor, node);
}

// A PRIORITY node goes to a teammate of its owner that is clearly nearer,
// unless the owner stands on it.
bool PriorityTestPasses(PathNode *node, Sentient *claimant)
{
    Sentient *owner = nullptr;
    Actor *ownerActor = nullptr;
    const int shared = SharedOwnerRules(node, claimant, &owner, &ownerActor);
    if (shared >= 0)
        return shared == 1;
    if (owner->team != claimant->team)
        return false;
    if (Actor_GetCurrentState(ownerActor) == AIS_DEATH)
        return true;
    if (!owner->ent || !claimant->ent)
        return false;
    const float ownerDistSq = HorizontalDistSq(owner->ent->currentOrigin, node->origin);
    const float claimantDistSq = HorizontalDistSq(claimant->ent->currentOrigin, node->origin);
    return ownerDistSq >= kPriorityKeepDistSq && claimantDistSq + kPriorityMarginSq < ownerDistSq;
}

// Pushes the actor holding node X (for the claimant) off the node it holds.
void Kick(PathNode *x, Sentient *claimant)
{
    Sentient *owner = OwnerOf(x);
    Actor *actor = ActorOf(owner);
    if (!actor || owner == claimant || x->freeTime != PATH_FREE_TIME_HELD)
        return;
    PathNode *held = owner->node;
    if (!held)
        return;
    if (actor->path.pointCount > 0)
    {
        const Vec3 &end = actor->path.pathgoalpos;
        const float dz = end.z - held->origin.z;
        if (dz * dz <= kKickPathEndHeightSq && HorizontalDistSq(end, held->origin) <= kKickPathEndRadiusSq)
            Actor_ClearPath(actor);
    }
    Path_MarkNodeInvalid(held, owner->team);
}
}   // namespace

Sentient *Path_GetNodeOwner(PathNode *node)
{
    if (Sentient *owner = OwnerOf(node))
        return owner;
    for (int i = 0; i < 2; ++i)
        if (PathNode *overlap = OverlapNode(node, i))
            if (Sentient *owner = OwnerOf(overlap))
                return owner;
    return nullptr;
}

bool Path_CanClaimNode(PathNode *node, Sentient *sentient)
{
    if (OwnerOf(node) == sentient)
        return true;
    const int now = G_LevelTime();
    if (TeamTime(node, sentient->team) >= now)
        return false;
    if (node->freeTime < now)
        return true;
    if (node->freeTime == PATH_FREE_TIME_HELD && HolderMayBeDisplaced(node, sentient))
    {
        if (Sentient *holder = Path_GetNodeOwner(node))
            Path_RelinquishNode(holder, 0);
        return true;
    }
    return (node->spawnflags & PNF_PRIORITY) && PriorityTestPasses(node, sentient);
}

void Path_RecordClaim(PathNode *node, Sentient *sentient)
{
    SetOwner(node, sentient);
    node->freeTime = PATH_FREE_TIME_HELD;
    for (int i = 0; i < 2; ++i)
    {
        PathNode *overlap = OverlapNode(node, i);
        if (!overlap)
            break;
        ++overlap->overlapClaimCount;
        SetOwner(overlap, nullptr);
        overlap->freeTime = PATH_FREE_TIME_HELD;
    }
    sentient->node = node;
    sentient->nextNodeCheckTime = 0;
    Sentient_UpdateNodeBlocking(sentient);
}

void Path_ClaimNode(Sentient *sentient, PathNode *node)
{
    if (sentient->node && sentient->node != node)
        Path_RelinquishNode(sentient, kReplacedClaimHoldMs);
    if (OwnerOf(node) != sentient)
    {
        Kick(node, sentient);
        if (PathNode *overlap = OverlapNode(node, 0))
            Kick(overlap, sentient);
        if (PathNode *overlap = OverlapNode(node, 1))
            Kick(overlap, sentient);
        if (node->freeTime != PATH_FREE_TIME_HELD)
            Path_RecordClaim(node, sentient);
    }
    else if (sentient->node != node)
        Path_RecordClaim(node, sentient);
}

void Path_RelinquishNode(Sentient *sentient, int holdMs)
{
    PathNode *node = sentient->node;
    if (!node)
        return;
    sentient->node = nullptr;
    if (GameEntity *ent = sentient->ent)
    {
        Scr_Notify(ent, scr_const.node_relinquished, 0);
        if (ent->actor)
            ent->actor->runToFlag = 0;
    }
    sentient->nearestNodeValid = 0;
    Sentient *keeper = holdMs > 0 ? sentient : nullptr;
    const int freeTime = holdMs > 0 ? G_LevelTime() + holdMs : 0;
    SetOwner(node, keeper);
    node->freeTime = freeTime;
    for (int i = 0; i < 2; ++i)
    {
        PathNode *overlap = OverlapNode(node, i);
        if (!overlap)
            break;
        if (--overlap->overlapClaimCount == 0)
        {
            SetOwner(overlap, keeper);
            overlap->freeTime = freeTime;
        }
    }
}

void Path_MarkNodeInvalid(PathNode *node, int team)
{
    if (Sentient *owner = OwnerOf(node))
        if (owner->team == team)
        {
            if (owner->node)
                Path_RelinquishNode(owner, kReplacedClaimHoldMs);
            SetOwner(node, nullptr);
        }
    SetTeamTime(node, team, G_LevelTime() + kInvalidForTeamMs);
    if (node->overlapClaimCount != 0)
        return;
    node->freeTime = 0;
    for (int i = 0; i < 2; ++i)
    {
        PathNode *overlap = OverlapNode(node, i);
        if (!overlap)
            break;
        if (overlap->overlapClaimCount == 0 && overlap->freeTime < PATH_FREE_TIME_HELD)
        {
            Sentient *owner = OwnerOf(overlap);
            if (owner && owner->team == team)
                SetOwner(overlap, nullptr);
            overlap->freeTime = 0;
        }
    }
}
