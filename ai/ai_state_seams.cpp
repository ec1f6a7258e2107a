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

// Stand-in until actors using turrets land: the state starts and the actor stands.
bool Actor_Turret_Start(Actor *, int) { return true; }
void Actor_Turret_Finish(Actor *, int) {}
void Actor_Turret_Suspend(Actor *, int) {}
int Actor_Turret_Think(Actor *actor) { return StandInThink(actor); }
void Actor_Turret_Touch(Actor *, GameEntity *) {}
void Actor_Turret_Pain(Actor *, GameEntity *, int, const Vec3 &, int, const Vec3 &, int) {}

