// Stand-in until the behaviour-state machine lands: states keep still, pushes are refused.
#include "ai/ai_actor_local.h"

// Writes only the slot at the current stateLevel. Nothing in this file changes that level, so
// Actor_GetCurrentState reads back the last state set here until other code moves the level.
void Actor_SetState(Actor *actor, int state) { actor->stateStack[actor->stateLevel] = state; }
int Actor_PushState(Actor *, int) { return 0; }
void Actor_PopState(Actor *) {}
void Actor_EnterDeathState(Actor *actor) { Actor_SetState(actor, AIS_DEATH); }
// Drops the pending count without acting on any transition, so the current state stays as it was.
void Actor_ApplyTransitions(Actor *actor) { actor->transitionCount = 0; }
void Actor_UpdateSight(Actor *) {}
void Actor_FinishThink(Actor *) {}
int Actor_GetCurrentState(const Actor *actor) { return actor->stateStack[actor->stateLevel]; }
bool Actor_CallStateStart(Actor *, int) { return true; }
int Actor_CallStateThink(Actor *) { return ACTOR_THINK_DONE; }
void Actor_CallStateTouch(Actor *, GameEntity *) {}
void Actor_CallStatePain(Actor *, GameEntity *, int, const Vec3 &, int, const Vec3 &, int) {}
