// The actor methods that set and ask about an actor's goal: its script goal
// (a node, a position or an entity to follow), the goal volume, the fixed
// node's safe volume, the run-to position and the goal tests.
#include "ai/ai.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Writes the goal fields the actor AI reads, and answers tests against them. Node and position
// goals go through Actor_SetScriptGoal, while an entity goal is held in its own handle and drops
// the script goal's node and volume. A goal volume is accepted only without a goal entity and only
// around the current scriptGoal.pos, so a script sets the position first and the volume after it.
// The run-to position is kept apart from the goal and notifies scripts when it changes.
const int kInst = SCRIPTINSTANCE_SERVER;
const Vec3 kNoAngles = {0, 0, 0};

// What every new goal other than a position or node clears.
void ClearGoalRequests(Actor *actor)
{
    // With both keep flags off, the handlers that use a cover or reacquire node are no longer
    // refused by the claimed-node rules. With runToFlag off, the next ActorCmd_SetRunToPos
    // notifies even if it repeats the old position.
    actor->keepclaimednode = 0;
    actor->keepclaimednodeingoal = 0;
    actor->runToFlag = 0;
    actor->requestarrivalnotify = 0;
}

bool VolumeContains(GameEntity *volume, const Vec3 &point)
{
    // The point is passed as both corners of the box, so the contact test runs with a box of zero
    // size.
    return SV_EntityContact(&point.x, &point.x, volume) != 0;
}

void AddEntityOrNothing(GameEntity *ent)
{
    if (ent)
        Scr_AddEntity(ent);
}
}   // namespace

void ActorCmd_SetGoalNode(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    PathNode *node = Scr_GetPathnode(0);
    if (!node)
        return;
    // This only warns: the goal is set below all the same. Nodes flagged PNF_DONTLINK are expected
    // to have no links and stay quiet.
    if (!node->totalLinkCount && !(node->spawnflags & PNF_DONTLINK))
        Com_PrintError(CON_CHANNEL_AI, "AI %d's goal node at (%0.f, %0.f, %0.f) does not have any path links\n",
                       actor->ent->s.number, node->origin.x, node->origin.y, node->origin.z);
    Actor_SetScriptGoal(actor, node->origin, kNoAngles, node);
}

void ActorCmd_SetGoalPos(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Vec3 position;
    Scr_GetVector(kInst, 0, &position.x);
    Vec3 angles = kNoAngles;
    // Angles are read only when exactly two arguments are given; otherwise the goal gets zero
    // angles.
    if (Scr_GetNumParam(kInst) == 2)
        Scr_GetVector(kInst, 1, &angles.x);
    Actor_SetScriptGoal(actor, position, angles, nullptr);
}

void ActorCmd_SetGoalEntity(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    GameEntity *goal = Scr_GetEntity(0);
    if (!goal)
        return;
    // Nothing is changed until the entity argument has proved valid, so a null one leaves the old
    // goal whole.
    ClearGoalRequests(actor);
    EntHandle_SetEnt(&actor->goalEntity, goal);
    // The node and volume belonged to the previous goal and would otherwise still apply beside the
    // entity. The position in scriptGoal is not touched.
    actor->scriptGoal.node = nullptr;
    actor->scriptGoal.volume = nullptr;
}

void ActorCmd_SetGoalVolume(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    GameEntity *volume = Scr_GetEntity(0);
    if (!volume)
        return;
    // An entity goal and a volume exclude each other; ActorCmd_SetGoalEntity keeps the same rule
    // from its side by clearing the volume.
    if (EntHandle_GetEnt(&actor->goalEntity))
    {
        Scr_Error(kInst, "cannot set goal volume when a goal entity is set", false);
        return;
    }
    const Vec3 &goal = actor->scriptGoal.pos;
    // The position must already be the one meant for this volume. Moving an actor from a goal in
    // room A to room B takes the new position first, then B's volume; the other order fails here.
    if (!VolumeContains(volume, goal))
    {
        Scr_Errorf(kInst, false, "cannot set goal volume which does not contain goal position (goal pt %f, %f, %f)",
                   goal.x, goal.y, goal.z);
        return;
    }
    actor->scriptGoal.volume = volume;
    // Reached only after both checks, so a refused volume leaves the node holds and the run-to
    // request as they were.
    ClearGoalRequests(actor);
}

void ActorCmd_GetGoalVolume(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        AddEntityOrNothing(actor->scriptGoal.volume);
}

void ActorCmd_ClearGoalVolume(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        actor->scriptGoal.volume = nullptr;
}

void ActorCmd_SetFixedNodeSafeVolume(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    GameEntity *volume = Scr_GetEntity(0);
    if (!volume)
        return;
    EntHandle_SetEnt(&actor->fixedNodeSafeVolume, volume);
    // The squared radius is derived once from the volume's bounds and kept beside the handle, so
    // the two have to change together; later changes to the bounds do not reach it.
    Actor_SetFixedNodeSafeVolumeRadiusSq(actor, RadiusSquaredFromBounds2D(volume->mins, volume->maxs));
}

void ActorCmd_GetFixedNodeSafeVolume(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        AddEntityOrNothing(EntHandle_GetEnt(&actor->fixedNodeSafeVolume));
}

void ActorCmd_ClearFixedNodeSafeVolume(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    EntHandle_SetEnt(&actor->fixedNodeSafeVolume, nullptr);
    // Zero goes with the empty handle, so no radius of the old volume stays behind.
    Actor_SetFixedNodeSafeVolumeRadiusSq(actor, 0.0f);
}

void ActorCmd_IsInGoal(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "illegal call to isingoal()\n", false);
        return;
    }
    Vec3 point;
    Scr_GetVector(kInst, 0, &point.x);
    // Tests codeGoal, the goal the claimed-node rules also use, not the scriptGoal the setters in
    // this group write.
    Scr_AddInt(kInst, Actor_PointInGoal(point, &actor->codeGoal) ? 1 : 0);
}

void ActorCmd_SetRunToPos(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Vec3 position;
    Scr_GetVector(kInst, 0, &position.x);
    const Vec3 &old = actor->runToPos;
    // Scripts are told only of a real change: the first request, or a position that differs in any
    // component, compared exactly. The reference old points into the actor, so the comparison must
    // come before runToPos is overwritten.
    if (!actor->runToFlag || old.x != position.x || old.y != position.y || old.z != position.z)
        Scr_Notify(actor->ent, scr_const.goal_changed, 0);
    actor->runToFlag = 1;
    actor->runToPos = position;
}

void ActorCmd_NearNode(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const PathNode *node = Scr_GetPathnode(0);
    if (!node)
        return;
    // Measures from the entity's current origin, so the answer is about where the actor stands and
    // not about its goal or claimed node.
    Scr_AddInt(kInst, Actor_AtNode(actor->ent->currentOrigin, node) ? 1 : 0);
}
