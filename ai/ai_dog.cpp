// The dog's exposed state: it chases its enemy, takes an attack spot around
// it and strikes from there through its combat script; without an enemy it
// follows its code goal and stands when it has nowhere to go.
#include "ai/ai_dog_local.h"

#include <math.h>

#include "ai/ai_actor_path_local.h"
#include "ai/ai_path.h"
#include "ai/ai_state_seams.h"
#include "game/game.h"

namespace
{
enum
{
    DOG_SUBSTATE_EXPOSED = 100,
    DOG_TILT_BLEND_MSEC = 500,
    DOG_GOAL_NODE_TYPES = (int)0xFFFFFFFE,   // any node but type 0
    DOG_GOAL_NODE_CANDIDATES = 64,
};
const float kPathGoalSlack = 15.0f;
const float kZombieGoalRaise = 64.0f;

bool EnemyOutsideGoal(const Actor *actor, const Sentient *enemy)
{
    return !enemy || !enemy->ent || !Actor_PointInGoal(enemy->ent->currentOrigin, &actor->codeGoal);
}

// The enemy holds this very dog in a synced melee.
bool InSyncedMeleeWith(const Actor *actor, Sentient *enemy)
{
    return enemy && actor->ent && EntHandle_GetEnt(&enemy->syncedmeleetarget) == actor->ent;
}

bool HasPath(const Actor *actor)
{
    return actor->path.pointCount > 0;
}

// Which path the dog follows this think; true when it pathed to its enemy.
bool UpdatePath(Actor *actor, Sentient *enemy)
{
    bool usedEnemyPath = false;
    if (enemy && !actor->closeToEnemy)
    {
        if (HasPath(actor))
            return false;
        Actor_Dog_PathToEnemy(actor);
        usedEnemyPath = true;
    }
    else
    {
        Actor_PathToGoal(actor);
    }
    if (!HasPath(actor))
    {
        if (actor->noPathReport)
        {
            Actor_UpdateCodeGoal(actor);
            Actor_PathToGoal(actor);
        }
        if (enemy && !HasPath(actor))
        {
            Actor_Dog_PathToEnemy(actor);
            usedEnemyPath = true;
        }
    }
    return usedEnemyPath;
}
}   // namespace

bool Actor_Dog_Start(Actor *actor, int)
{
    ActorProne &prone = actor->prone;
    prone.dogTilt = 1;
    prone.active = 1;
    prone.transitionStart = G_LevelTime();
    prone.transitionDuration = DOG_TILT_BLEND_MSEC;
    actor->subState[actor->stateLevel] = DOG_SUBSTATE_EXPOSED;
    return true;
}

void Actor_Dog_Finish(Actor *actor, int)
{
    actor->prone.dogTilt = 0;
    actor->prone.active = 0;
    actor->prone.groundPitch1 = 0.0f;
}

bool Actor_Dog_CombatScriptBusy(const Actor *actor)
{
    return actor->animScriptEntry && actor->animScriptEntry == Actor_GetAnimScript(actor, ANIMSCRIPT_COMBAT) &&
           Actor_AnimScriptThreadAlive(actor) && !actor->safetochangescript;
}

void Actor_Dog_SetCombatScript(Actor *actor)
{
    if (!Actor_GetEnemyEntity(actor))
        return;
    AnimScript *combat = Actor_GetAnimScript(actor, ANIMSCRIPT_COMBAT);
    // A combat script that has ended starts again.
    if (actor->animScriptEntry == combat && !Actor_AnimScriptThreadAlive(actor))
        Actor_KillAnimScript(actor);
    Actor_SetAnimScript(actor, combat, AI_MOVE_STOP, AI_ANIM_CODE);
}

void Actor_Dog_PathToEnemy(Actor *actor)
{
    Vec3 goalPos = actor->codeGoal.pos;
    const bool zombie = Dvar_GetBool("zombiemode");
    if (zombie && actor->codeGoalKind == ACTOR_GOAL_KIND_ENEMY)
        goalPos.z += kZombieGoalRaise;

    PathNode *goalNode = nullptr;
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (zombie && enemy)
    {
        goalNode = Sentient_NearestNode(enemy);
    }
    else
    {
        PathNodeCandidate candidates[DOG_GOAL_NODE_CANDIDATES];
        int count = 0;
        goalNode = Path_NearestNode(goalPos, candidates, DOG_GOAL_NODE_CANDIDATES, DOG_GOAL_NODE_TYPES,
                                    actor->codeGoal.radius, nullptr, 0, &count, false);
    }
    if (!goalNode)
    {
        Actor_PathToGoal(actor);
        return;
    }
    PathNode *start = actor->sentient ? Sentient_NearestNode(actor->sentient) : nullptr;
    if (!start)
        return;
    // The path ends at the goal position, so that the think's check of the
    // path's end against the code goal keeps it.
    Path_FindPathToClosestNode(start, actor->ent->currentOrigin, goalNode, &actor->path, actor->sentient->team,
                               goalPos);
}

int Actor_Dog_Think(Actor *actor)
{
    actor->subStateName = "exposed";
    Actor_UpdateSight(actor);
    if (!actor->inUse || !actor->ent)
        return ACTOR_THINK_DONE;
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (enemy && !enemy->ent)
        enemy = nullptr;

    const bool busy = Actor_Dog_CombatScriptBusy(actor);
    bool attackNow = false;
    bool goalSet = false;
    if (!busy)
    {
        Actor_SmoothBodyTilt(actor);
        if (enemy)
            attackNow = Actor_Dog_CheckAttack(actor, enemy, &goalSet);
    }
    if (EnemyOutsideGoal(actor, enemy))
    {
        actor->closeToEnemy = 0;
        actor->noPathReport = 0;
    }
    if (!goalSet)
        Actor_UpdateCodeGoal(actor);
    if (HasPath(actor) && Dist2D(actor->path.pathgoalpos, actor->codeGoal.pos) > kPathGoalSlack)
        Actor_ClearPath(actor);

    // Only a dog that pathed to its enemy this think holds its requests
    // after its move runs into a sentient.
    actor->nododgemove = UpdatePath(actor, enemy) ? 0 : 1;

    if (actor->flashbanged && !InSyncedMeleeWith(actor, enemy))
        Actor_Exposed_Flashbanged(actor);
    else if (busy || attackNow)
        Actor_Dog_SetCombatScript(actor);
    else if (HasPath(actor))
    {
        Actor_SetOrientMode(actor, AI_ORIENT_MOTION);
        Actor_MoveWithTeam(actor, false, false, true);
    }
    else
    {
        actor->noPathReport = 0;
        Actor_SetStandingScript(actor, Actor_GetAnimScript(actor, ANIMSCRIPT_STOP));
    }
    // The scripts that ran on a script switch may have freed the dog.
    if (actor->inUse && actor->ent)
        Actor_FinishThink(actor);
    return ACTOR_THINK_DONE;
}
