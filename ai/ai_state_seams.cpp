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

// Stand-in until exposed combat and the dog's behaviour land: the state starts and the actor stands.
bool Actor_Exposed_Start(Actor *, int) { return true; }
int Actor_Exposed_Think(Actor *actor) { return StandInThink(actor); }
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

// Stand-in until bad places land: the state starts and the actor stands.
bool Actor_BadPlace_Flee_Start(Actor *, int) { return true; }
int Actor_BadPlace_Flee_Think(Actor *actor) { return StandInThink(actor); }

// Stand-in until cover arrival lands: the state starts and the actor stands.
bool Actor_CoverArrival_Start(Actor *, int) { return true; }
bool Actor_CoverArrival_Resume(Actor *, int) { return true; }
int Actor_CoverArrival_Think(Actor *actor) { return StandInThink(actor); }

// Stand-in until path negotiation lands: the state starts and the actor stands.
bool Actor_Negotiation_Start(Actor *, int) { return true; }
int Actor_Negotiation_Think(Actor *actor) { return StandInThink(actor); }

// Stand-in until the death state lands: the death script plays, then the actor is finished.
bool Actor_Death_Start(Actor *actor, int)
{
    ++g_actorStateSeamCalls.deathStarts;
    Actor_SetDeathScript(actor);
    return true;
}
int Actor_Death_Think(Actor *actor)
{
    actor->subStateName = "death";
    return Actor_AnimScriptThreadAlive(actor) ? ACTOR_THINK_DONE : ACTOR_THINK_FINISHED;
}

// Stand-in until senses and threat land: the updates are counted, nothing is seen.
void Actor_UpdateLastKnownPos(Actor *, Sentient *) { ++g_actorStateSeamCalls.lastKnownUpdates; }
void Actor_UpdateVisibility(Actor *) { ++g_actorStateSeamCalls.visibilityUpdates; }
void Actor_UpdateThreat(Actor *) { ++g_actorStateSeamCalls.threatUpdates; }
void Actor_UpdateLastEnemySightPos(Actor *) { ++g_actorStateSeamCalls.enemySightUpdates; }

// Stand-in until orientation lands: the mode and the desired yaw are stored.
void Actor_SetOrientMode(Actor *actor, int mode) { actor->orientMode = mode; }
void Actor_SetOrientYaw(Actor *actor, float, float yaw)
{
    actor->desiredangle = yaw - 360.0f * floorf(yaw / 360.0f);
}

// Stand-in until path following lands: clearing drops the points, drawing and re-projection are counted.
void Actor_ClearPath(Actor *actor)
{
    if (actor->path.pointCount <= 0)
        return;
    ++g_actorStateSeamCalls.pathClears;
    actor->path.pointCount = 0;
}
void Actor_DrawPath(Actor *) { ++g_actorStateSeamCalls.pathDraws; }
void Actor_PathTransformToOrigin(Actor *, const Vec3 &, const Vec3 &) { ++g_actorStateSeamCalls.pathTransforms; }

// Stand-in until goals land: either keep flag keeps the node, without the code goal's test.
bool Actor_KeepsClaimedNode(Actor *actor) { return actor->keepclaimednode || actor->keepclaimednodeingoal; }
