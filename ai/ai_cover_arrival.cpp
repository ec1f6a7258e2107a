// The cover-arrival state: the species' arrival script runs while the actor
// glides the rest of the way onto its cover position; when the script ends
// the actor stands in cover in the exposed state.
#include "ai/ai_cover.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_state_seams.h"
#include "game/game.h"

namespace
{
const float kArrivalStep = 0.25f;   // units of correction per frame

// Moves the entity by at most the step along the offset and takes what was
// applied off the offset.
void StepAlongOffset(Actor *actor)
{
    Vec3 offset = Actor_GetArrivalOffset(actor);
    const float len = sqrtf(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    if (!(len > 0.0f))
        return;
    const float scale = len > kArrivalStep ? kArrivalStep / len : 1.0f;
    const Vec3 step = {offset.x * scale, offset.y * scale, offset.z * scale};
    GameEntity *ent = actor->ent;
    ent->currentOrigin.x += step.x;
    ent->currentOrigin.y += step.y;
    ent->currentOrigin.z += step.z;
    offset.x -= step.x;
    offset.y -= step.y;
    offset.z -= step.z;
    Actor_SetArrivalOffset(actor, offset);
}
}   // namespace

bool Actor_CoverArrival_Start(Actor *actor, int)
{
    Actor_SetOrientMode(actor, AI_ORIENT_FIXED);
    actor->animMode = AI_ANIM_ZONLY_PHYSICS;
    return true;
}

// An arrival that something interrupted is not taken up again.
bool Actor_CoverArrival_Resume(Actor *, int) { return false; }

int Actor_CoverArrival_Think(Actor *actor)
{
    Actor_SetAnimScript(actor, Actor_GetAnimScript(actor, ANIMSCRIPT_COVER_ARRIVAL), actor->movemode,
                        actor->animMode);
    actor->pushable = 0;
    if (Actor_AnimScriptThreadAlive(actor))
    {
        actor->subStateName = "cover_arrival";
        Actor_UpdateSight(actor);
        if (!actor->ent)
            return ACTOR_THINK_DONE;
        StepAlongOffset(actor);
        Actor_UpdateMovement(actor);
        return ACTOR_THINK_DONE;
    }
    Actor_SetState(actor, AIS_EXPOSED);
    Actor_SetAnimScript(actor, Actor_GetStopScript(actor), AI_MOVE_STOP, AI_ANIM_CODE);
    actor->scriptChanged = 0;
    Actor_ClearPath(actor);
    return ACTOR_THINK_AGAIN;
}
