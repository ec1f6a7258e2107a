// The behaviour the actor lifecycle calls that other topics own, each kept to
// the least the lifecycle needs until its own code replaces it.
#include "ai/ai_actor_seams.h"

#include <math.h>
#include <string.h>

#include "ai/ai_motion.h"
#include "ai/ai_dog_local.h"
#include "ai/ai_senses.h"
#include "game/game.h"
#include "game/g_sentient.h"

ActorSeamLog g_actorSeamLog;

void Actor_SeamLogClear()
{
    memset(&g_actorSeamLog, 0, sizeof(g_actorSeamLog));
}

void Actor_SeamLogStep(char step)
{
    if (g_actorSeamLog.count < (int)sizeof(g_actorSeamLog.steps) - 1)
        g_actorSeamLog.steps[g_actorSeamLog.count++] = step;
}

bool Actor_HasPath(const Actor *actor)
{
    return actor->path.pointCount > 0;
}

// Stand-in until path following lands: no repath is due before the first think.
void Actor_InitPathBookkeeping(Actor *actor)
{
    actor->nextPathTime = 0;
    actor->noPathUntil = 0;
}

// Stand-in until the sentients' node cache lands: a move invalidates the nearest node.
bool Sentient_CheckNodeCache(Sentient *sentient, bool originChanged)
{
    Actor_SeamLogStep('N');
    if (originChanged)
        Sentient_InvalidateNearestNode(sentient);
    return originChanged;
}

// Stand-in until missiles land: no grenade has been thrown back.
GameEntity *G_GetOriginalOwner(const GameEntity *)
{
    return nullptr;
}


// The actor record keeps no low-eye flag: the eye comes from "tag_eye" (or
// stands 64 up), so the approximate eye always scales the eye's height.
bool Actor_HasLowEye(const Actor *)
{
    return false;
}

// The height above the origin of the eye that others see.
float Actor_GetEyeHeight(const Actor *actor)
{
    if (!actor->ent)
        return 0.0f;
    return Actor_GetEyePosition(actor).z - actor->ent->currentOrigin.z;
}

// A new enemy (or none): what the actor knew of the old one's place goes.
// Covering fire aims at the new enemy's eye from the start; otherwise the
// sight position waits for the first sighting of the new enemy.
void Actor_ResetEnemyState(Actor *actor)
{
    Actor_Dog_ReleaseAttackSpots(actor);
    if (actor->closeToEnemy)
    {
        actor->closeToEnemy = 0;
        if (actor->ent)
            Actor_UpdateCodeGoal(actor);
    }
    actor->coverCandidateCount = 0;
    actor->coverListCount = 0;
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (actor->providecoveringfire && enemy)
    {
        Sentient_GetEyePosition(enemy, &actor->lastenemysightpos);
        actor->lastEnemySightPosValid = 1;
        return;
    }
    actor->lastEnemySightPosValid = 0;
    Actor_UpdateLastEnemySightPos(actor);
}

// Stand-in until aiming lands: no actor tracks its enemy's eye.
bool Actor_TracksEnemyEye(const Actor *)
{
    return false;
}

// Stand-in until aiming lands: the point is not kept.
void Actor_SetEnemyEyeTarget(Actor *, const Vec3 &) {}

// Stand-in until aiming lands: nothing is tracked.
void Actor_StopTrackingEnemyEye(Actor *) {}

// A mover turning under the actor turns everything it faces.
void Actor_AddPushedYaw(Actor *actor, float yaw)
{
    Actor_RotateOrientation(actor, yaw);
}

// Stand-in until AI physics lands: the physics record takes the pushed origin.
void Actor_RefreshAfterPush(Actor *actor)
{
    if (actor->ent)
        actor->physics.origin = actor->ent->currentOrigin;
}
