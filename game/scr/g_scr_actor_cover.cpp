// The actor methods that choose and take cover, reacquire a lost enemy, and
// set the engagement distances cover is scored by.
#include "ai/ai.h"
#include "core/core.h"
#include "game/game.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "script/script.h"

namespace
{
// Bridges script calls to the actor AI's cover and reacquire functions: a handler resolves the
// entity reference, reads its arguments, calls the matching Actor_ function and pushes what the
// script gets back. State carries over between calls in the actor, so finding, getting and using a
// node are separate script steps. The handlers that take a node share one gate, MayChangeNode,
// which can refuse the change. The two that work on a reacquire path refuse a non-empty path of
// another kind. A handler whose reference gives no actor returns without pushing a result.
const int kInst = SCRIPTINSTANCE_SERVER;

// A null node pushes nothing, so the script call ends without a return value instead of with an
// invalid node.
void AddNodeOrNothing(PathNode *node)
{
    if (node)
        Scr_AddPathnode(node);
}

// The claimed-node rules shared by the node methods: false after an error.
bool MayChangeNode(Actor *actor)
{
    // The unconditional hold is tested first; it refuses wherever the claimed node lies.
    if (actor->keepclaimednode)
    {
        Scr_Error(kInst, "cannot change node when keepclaimednode is set", false);
        return false;
    }
    // This hold binds only while the claimed node lies inside codeGoal. An actor without a
    // sentient, or without a claimed node, has nothing to hold and passes.
    if (actor->keepclaimednodeingoal)
    {
        PathNode *claimed = actor->sentient ? actor->sentient->node : nullptr;
        if (claimed && Actor_PointInGoal(claimed->origin, &actor->codeGoal))
        {
            Scr_Error(kInst, "cannot change node when keepclaimednode is set", false);
            return false;
        }
        // The hold has lapsed, and the flag is cleared for good: it stays off even if the caller
        // then gets no node or Actor_UseCoverNode returns false.
        actor->keepclaimednodeingoal = 0;
    }
    return true;
}

// Checking the count before reading makes argument 0 optional: no argument and 0 both give false,
// any other integer gives true.
bool OptionalFlag()
{
    return Scr_GetNumParam(kInst) > 0 && Scr_GetInt(kInst, 0) != 0;
}
}   // namespace

void ActorCmd_CheckCoverExitPosWithPath(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Vec3 point;
    Scr_GetVector(kInst, 0, &point.x);
    Scr_AddInt(kInst, Actor_CheckCoverExitPosWithPath(actor, point) ? 1 : 0);
}

void ActorCmd_FindCoverNode(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        Actor_FindCoverNode(actor);
}

void ActorCmd_FindBestCoverNode(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    PathNode *best = nullptr;
    // Room for one node is passed, so at most one comes back; a count of 0 pushes nothing.
    if (Actor_FindCoverNodes(actor, &best, 1) > 0)
        AddNodeOrNothing(best);
}

void ActorCmd_GetCoverNode(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        AddNodeOrNothing(Actor_NextCoverNode(actor));
}

void ActorCmd_UseCoverNode(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // Tested before MayChangeNode, so a refusal in this mode cannot clear keepclaimednodeingoal as
    // a side effect.
    if (actor->fixednode)
    {
        Scr_Error(kInst, "cannot change node when using fixedNode mode", false);
        return;
    }
    if (!MayChangeNode(actor))
        return;
    PathNode *node = Scr_GetPathnode(0);
    if (!node)
        return;
    // The script gets 1 or 0 only when the attempt was made; a refusal or a null node leaves no
    // return value.
    Scr_AddInt(kInst, Actor_UseCoverNode(actor, node) ? 1 : 0);
}

void ActorCmd_ReacquireStep(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const float step = Scr_GetFloat(kInst, 0);
    Scr_AddInt(kInst, Actor_ReacquireStep(actor, step) ? 1 : 0);
}

void ActorCmd_FindReacquireNode(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        Actor_FindReacquireNode(actor);
}

void ActorCmd_GetReacquireNode(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        AddNodeOrNothing(Actor_NextReacquireNode(actor));
}

void ActorCmd_UseReacquireNode(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    // Shares the claimed-node gate with ActorCmd_UseCoverNode, but fixednode is not consulted
    // here.
    if (!actor || !MayChangeNode(actor))
        return;
    PathNode *node = Scr_GetPathnode(0);
    if (!node)
        return;
    Scr_AddInt(kInst, Actor_UseReacquireNode(actor, node) ? 1 : 0);
}

void ActorCmd_FindReacquireDirectPath(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        Actor_FindReacquireDirectPath(actor, OptionalFlag());
}

void ActorCmd_FindReacquireProximatePath(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        Actor_FindReacquireProximatePath(actor, OptionalFlag());
}

void ActorCmd_TrimPathToAttack(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // Only a path that has points and is not a reacquire path is an error. An empty path goes on
    // to the trim call, whose result becomes the script's 0 or 1.
    if (actor->path.pointCount > 0 && !Actor_HasReacquirePath(actor))
    {
        Scr_Error(kInst,
                  "TrimPathToAttack may only called after calling FindReacquireDirectPath or "
                  "FindReacquireProximatePath",
                  false);
        return;
    }
    Scr_AddInt(kInst, Actor_TrimReacquirePathToAttack(actor) ? 1 : 0);
}

void ActorCmd_ReacquireMove(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // Same precondition as ActorCmd_TrimPathToAttack: an empty path is let through, a path made
    // for something else is not.
    if (actor->path.pointCount > 0 && !Actor_HasReacquirePath(actor))
    {
        Scr_Error(kInst,
                  "ReacquireMove may only called after calling FindReacquireDirectPath or FindReacquireProximatePath",
                  false);
        return;
    }
    Scr_AddInt(kInst, Actor_ReacquireMove(actor) ? 1 : 0);
}

void ActorCmd_FlagEnemyUnattackable(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        Actor_FlagEnemyUnattackable(actor);
}

void ActorCmd_CanAttackEnemyNode(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Sentient *enemy = Actor_GetEnemySentient(actor);
    PathNode *own = actor->sentient ? Sentient_NearestNode(actor->sentient) : nullptr;
    PathNode *theirs = enemy ? Sentient_NearestNode(enemy) : nullptr;
    // The test is between the nodes nearest to the two, not between their actual positions. With
    // no enemy, no sentient or no node near either one, the answer is 0, so the script gets a
    // number for any valid actor.
    const bool sees = own && theirs && Path_NodesVisible(Path_NodeIndex(theirs), Path_NodeIndex(own));
    Scr_AddInt(kInst, sees ? 1 : 0);
}

void ActorCmd_SetEngagementMinDist(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const float minDist = Scr_GetFloat(kInst, 0);
    const float falloff = Scr_GetFloat(kInst, 1);
    // Both values are stored before they are compared, so a pair that raises the error is still
    // what the actor holds afterwards.
    actor->engagemindist = minDist;
    actor->engageminfalloffdist = falloff;
    // The falloff distance lies at or inside the minimum: 200 with a falloff of 150 passes, 200
    // with 300 raises the error. Equal values pass.
    if (falloff > minDist)
        Scr_Errorf(kInst, false, "Min dist falloff must be <= min dist. [%f < %f]", minDist, falloff);
}

void ActorCmd_SetEngagementMaxDist(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const float maxDist = Scr_GetFloat(kInst, 0);
    const float falloff = Scr_GetFloat(kInst, 1);
    actor->engagemaxdist = maxDist;
    actor->engagemaxfalloffdist = falloff;
    // Mirror of the minimum case: the falloff lies at or beyond the maximum, so 1000 with 1200
    // passes and 1000 with 800 raises the error.
    if (falloff < maxDist)
        Scr_Errorf(kInst, false, "Max dist falloff must be >= max dist. [%f > %f]", maxDist, falloff);
}
