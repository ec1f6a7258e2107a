// Seams of the behaviour states: the calls into actor topics that are built
// elsewhere, each with the least behaviour the actors need today.
#include "ai/ai_state_seams.h"

#include <math.h>

#include "ai/ai.h"
#include "game/game.h"

ActorStateSeamCalls g_actorStateSeamCalls;

void Actor_ClearStateSeamCalls() { g_actorStateSeamCalls = ActorStateSeamCalls{}; }

namespace
{
// The common body of the states not built yet: see, move, stay.
int StandInThink(Actor *actor)
{
    Actor_UpdateSight(actor);
    Actor_FinishThink(actor);
    return ACTOR_THINK_DONE;
}
}   // namespace

// Stand-in until the dog's behaviour lands: the state starts and the actor stands.
bool Actor_Dog_Start(Actor *, int) { return true; }
void Actor_Dog_Finish(Actor *, int) {}
int Actor_Dog_Think(Actor *actor) { return StandInThink(actor); }

// Stand-in until actors using turrets land: the state starts and the actor stands.
bool Actor_Turret_Start(Actor *, int) { return true; }
void Actor_Turret_Finish(Actor *, int) {}
void Actor_Turret_Suspend(Actor *, int) {}
int Actor_Turret_Think(Actor *actor) { return StandInThink(actor); }
void Actor_Turret_Touch(Actor *, GameEntity *) {}
void Actor_Turret_Pain(Actor *, GameEntity *, int, const Vec3 &, int, const Vec3 &, int) {}

// Stand-in until the grenade reactions land: the state starts and the actor stands.
bool Actor_Grenade_Start(Actor *, int) { return true; }
void Actor_Grenade_Finish(Actor *, int) {}
bool Actor_Grenade_Resume(Actor *, int) { return true; }
int Actor_Grenade_Think(Actor *actor) { return StandInThink(actor); }

// Stand-in until path negotiation lands: the state starts and the actor stands.
bool Actor_Negotiation_Start(Actor *, int) { return true; }
int Actor_Negotiation_Think(Actor *actor) { return StandInThink(actor); }
