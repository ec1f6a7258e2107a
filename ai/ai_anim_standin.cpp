// Stand-in until animation-script control lands: entries are stored, no script runs.
#include "ai/ai_actor_local.h"

// Setters write straight into the actor's fields while every query answers null or false, so a
// stored entry never reads back through Actor_GetAnimScript.
AnimScript *Actor_GetAnimScript(const Actor *, int) { return nullptr; }
void Actor_SetAnimScript(Actor *actor, AnimScript *entry, int moveMode, int animMode)
{
    actor->animScriptEntry = entry;
    actor->movemode = (uint8_t)moveMode;
    actor->animMode = animMode;
}
void Actor_KillAnimScript(Actor *actor) { actor->animScriptEntry = nullptr; }
bool Actor_AnimScriptThreadAlive(const Actor *) { return false; }
// The null entry leaves movement stopped and the animation mode on gravity.
void Actor_SetDeathScript(Actor *actor) { Actor_SetAnimScript(actor, nullptr, AI_MOVE_STOP, AI_ANIM_GRAVITY); }
XAnimTree *Actor_GetAnimTreeForActor(const Actor *) { return nullptr; }
