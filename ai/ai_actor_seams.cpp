// Small answers the actor lifecycle asks of paths, eyes, enemies and pushes.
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

// A new actor (or one that dropped its path) may ask for a path at once.
void Actor_InitPathBookkeeping(Actor *actor)
{
    actor->nextPathTime = 0;
    actor->noPathUntil = 0;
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

// Nothing sets an actor to track its enemy's eye: none does.
bool Actor_TracksEnemyEye(const Actor *)
{
    return false;
}

// With no actor tracking its enemy's eye, the point is not kept.
void Actor_SetEnemyEyeTarget(Actor *, const Vec3 &) {}

// Nothing is tracked, so there is nothing to stop.
void Actor_StopTrackingEnemyEye(Actor *) {}

// A mover turning under the actor turns everything it faces.
void Actor_AddPushedYaw(Actor *actor, float yaw)
{
    Actor_RotateOrientation(actor, yaw);
}

// A pushed actor's physics record takes the origin the mover gave it.
void Actor_RefreshAfterPush(Actor *actor)
{
    if (actor->ent)
        actor->physics.origin = actor->ent->currentOrigin;
}
