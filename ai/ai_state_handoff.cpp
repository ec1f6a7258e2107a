// The level script's scripted animations hand an actor to its animscripted
// state: the state's think then plays the entity's scripted animation under
// the species' "scripted" script.
#include "ai/ai_states.h"

#include "ai/ai.h"
#include "game/game.h"

void Actor_BeginAnimScripted(Actor *actor)
{
    if (Actor_PushState(actor, AIS_ANIMSCRIPTED))
        Actor_KillAnimScript(actor);
}

void Actor_EndAnimScripted(Actor *actor)
{
    if (Actor_GetCurrentState(actor) == AIS_ANIMSCRIPTED)
        Actor_PopState(actor);
}

void Actor_SetPointRelativeAnimMode(Actor *actor)
{
    actor->animMode = AI_ANIM_POINT_RELATIVE;
}
