// The gunner's think: what takes it off the gun (a lost turret, a goal that
// no longer holds it, a target out of the gun's cone, a grenade, a
// flashbang), its sub-state from the gun's firing state, its node and the
// turret weapon's animation script, then the behaviour on the gun.
#include "ai/ai_turret.h"

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_state_seams.h"
#include "game/game.h"
#include "game/g_sentient.h"

namespace
{
const int kEnemyRecentMs = 10000;
const float kGoalTurretSlack = 92.0f;

// The sub-state names by the gun's firing state, automatic guns second.
const char *const kSubStates[2][3] = {
    {"manual_turret_idle", "manual_turret_firing_head", "manual_turret_firing_feet"},
    {"auto_turret_idle", "auto_turret_firing_head", "auto_turret_firing_feet"},
};

bool StaysCloseToEnemy(Actor *actor)
{
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (!enemy)
        return false;
    if (Actor_EnemyNodeSeesActorNode(actor))
        return true;
    const ActorSentientInfo *info = Actor_GetSentientInfo(actor, enemy);
    return info && info->lastKnownTime != 0 && G_LevelTime() - info->lastKnownTime < kEnemyRecentMs;
}

bool GoalHoldsTurret(const Actor *actor, const GameEntity *turretEnt)
{
    const ActorGoal &goal = actor->codeGoal;
    const Vec3 &at = turretEnt->currentOrigin;
    const float dz = at.z - goal.pos.z, dx = at.x - goal.pos.x, dy = at.y - goal.pos.y;
    const float reach = goal.radius + kGoalTurretSlack;
    return dz * dz <= goal.height * goal.height && dx * dx + dy * dy <= reach * reach;
}
}   // namespace

int Actor_Turret_Leave(Actor *actor)
{
    Actor_StopUsingTurret(actor);
    Actor_SetState(actor, AIS_EXPOSED);
    return ACTOR_THINK_AGAIN;
}

int Actor_Turret_Think(Actor *actor)
{
    GameEntity *ent = actor->ent;
    if (actor->path.pointCount > 0)
    {
        Path_CreditTravelled(&actor->path, ent->currentOrigin);
        Path_Clear(&actor->path);
        actor->nextPathTime = 0;
    }
    actor->blockedBy = nullptr;
    actor->blockedByEntity = nullptr;
    if (!Actor_IsUsingTurret(actor))
        return Actor_Turret_Leave(actor);
    GameEntity *turretEnt = actor->turret;
    TurretInfo *turret = turretEnt->turret;

    if (!StaysCloseToEnemy(actor))
        actor->closeToEnemy = 0;
    if (!Actor_KeepsClaimedNode(actor))
    {
        Actor_GetFriendlyChainGoal(actor);
        Actor_UpdateCodeGoal(actor);
    }
    if (!(turret->flags & TURRET_IGNORE_GOALS) && !GoalHoldsTurret(actor, turretEnt))
        return Actor_Turret_Leave(actor);
    if (!ent->tagInfo || ent->tagInfo->parent != turretEnt || (turret->flags & TURRET_OUTSIDE_CONE))
        return Actor_Turret_Leave(actor);
    // A gun on a moving parent carries its gunner past grenades.
    if (EntHandle_GetEnt(&actor->grenade) && !turretEnt->tagInfo)
    {
        if (!Actor_IsSafeFromGrenade(actor, ent->currentOrigin))
        {
            Actor_StopUsingTurret(actor);
            Actor_SetState(actor, AIS_GRENADE);
            return ACTOR_THINK_AGAIN;
        }
        EntHandle_SetEnt(&actor->grenade, nullptr);
    }
    if (actor->flashbanged)
        return Actor_Turret_Leave(actor);
    Actor_UpdateSight(actor);

    const int state = turret->state >= 0 && turret->state <= 2 ? turret->state : 0;
    actor->subStateName = kSubStates[(turret->flags & TURRET_AUTO) ? 1 : 0][state];
    const int weapon = turretEnt->s.weapon;
    AnimScript *script = weapon < ANIMSCRIPT_TURRET_SLOTS ? &g_scr_data.humanAnimScripts.turret[weapon] : nullptr;
    if (!script || !script->func)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "no script specified for weapon in fo '%s' being used by AI",
                  BG_GetWeaponDef(weapon)->internalName);
    if (Sentient *sentient = actor->sentient)
    {
        PathNode *node = Sentient_NearestNode(sentient);
        if (node && Path_CanClaimNode(node, sentient))
            Path_ClaimNode(sentient, node);
    }
    Actor_SetAnimScript(actor, script, AI_MOVE_STOP, AI_ANIM_CODE);
    if (!Actor_IsUsingTurret(actor))
        return Actor_Turret_Leave(actor);
    actor->scriptChanged = 0;
    return Actor_Turret_Behavior(actor);
}
