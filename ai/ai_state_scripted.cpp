// The script-driven states: animscripted plays the entity's scripted
// animation under the species' "scripted" script, animcustom runs the
// script entry the level gave the actor; both pop when their script ends.
#include "ai/ai_states.h"

#include "ai/ai.h"
#include "ai/ai_state_seams.h"
#include "game/game.h"

namespace
{
// A script animation owns the actor: it lets go of its node (unless told to
// keep it) and of its path.
void ReleaseNodeAndPath(Actor *actor)
{
    if (!actor->keepnodeduringscriptedanim)
    {
        actor->keepclaimednode = 0;
        actor->keepclaimednodeingoal = 0;
        actor->runToFlag = 0;
        actor->requestarrivalnotify = 0;
        Actor_GiveUpNode(actor);
    }
    Actor_ClearPath(actor);
}

// Think again only when a transition is really pending, so that a pop that
// could not be queued cannot spin the think loop.
int PopAndThinkAgain(Actor *actor)
{
    Actor_PopState(actor);
    return actor->transitionCount ? ACTOR_THINK_AGAIN : ACTOR_THINK_DONE;
}

bool QueuedTopIs(const Actor *actor, int state)
{
    return actor->queuedLevel >= 0 && actor->queuedLevel < ACTOR_STATE_STACK &&
           actor->queuedStack[actor->queuedLevel] == state;
}
}   // namespace

int Actor_AnimScripted_Think(Actor *actor)
{
    actor->subStateName = "animscripted";
    ReleaseNodeAndPath(actor);
    Actor_SetAnimScript(actor, Actor_GetAnimScript(actor, ANIMSCRIPT_SCRIPTED), AI_MOVE_STOP, AI_ANIM_GRAVITY);
    actor->scriptChanged = 1;
    actor->pushable = 0;
    if (!Actor_AnimScriptThreadAlive(actor))
    {
        if (QueuedTopIs(actor, AIS_ANIMSCRIPTED))
            return PopAndThinkAgain(actor);
        return actor->transitionCount ? ACTOR_THINK_AGAIN : ACTOR_THINK_DONE;
    }
    GameEntity *ent = actor->ent;
    G_RunAnimScriptedMove(ent);
    if (!ent->scriptedAnim)
        return PopAndThinkAgain(actor);
    Actor_UpdateSight(actor);
    Actor_SetOrientYaw(&actor->codeOrient, ent->currentAngles.x, ent->currentAngles.y);
    Actor_SetOrientYaw(&actor->scriptOrient, ent->currentAngles.x, ent->currentAngles.y);
    actor->physics.velocity = Vec3{0.0f, 0.0f, 0.0f};
    actor->physics.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
    return ACTOR_THINK_DONE;
}

void Actor_AnimScripted_Finish(Actor *actor, int)
{
    if (actor->ent && actor->ent->scriptedAnim)
        G_FreeAnimScripted(actor->ent);
}

bool Actor_AnimCustom_Start(Actor *actor, int)
{
    Scr_Notify(actor->ent, scr_const.begin_custom_anim, 0);
    return true;
}

int Actor_AnimCustom_Think(Actor *actor)
{
    actor->subStateName = "animcustom";
    ReleaseNodeAndPath(actor);
    const int animMode = actor->forcedAnimMode ? actor->forcedAnimMode : AI_ANIM_GRAVITY;
    Actor_SetAnimScript(actor, &actor->customAnimScript, AI_MOVE_STOP, animMode);
    actor->scriptChanged = 1;
    if (Actor_AnimScriptThreadAlive(actor))
    {
        Actor_UpdateSight(actor);
        Actor_UpdateMovement(actor);
        return ACTOR_THINK_DONE;
    }
    return PopAndThinkAgain(actor);
}
