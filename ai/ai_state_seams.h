// What the behaviour states call of the actor code that other topics fill
// in: the states of exposed combat, turrets, grenades, bad places, cover
// arrival, negotiation and death, and the movement, sight, path,
// node and orientation calls the shared thinks make.
#pragma once

#include "ai/ai.h"
#include "ai/ai_actor_local.h"

struct PathNode;
struct Sentient;

// States.
bool Actor_Exposed_Start(Actor *actor, int state);
int Actor_Exposed_Think(Actor *actor);
bool Actor_Dog_Start(Actor *actor, int state);
void Actor_Dog_Finish(Actor *actor, int nextState);
int Actor_Dog_Think(Actor *actor);
bool Actor_Turret_Start(Actor *actor, int state);
void Actor_Turret_Finish(Actor *actor, int nextState);
void Actor_Turret_Suspend(Actor *actor, int pushedState);
int Actor_Turret_Think(Actor *actor);
void Actor_Turret_Touch(Actor *actor, GameEntity *other);
void Actor_Turret_Pain(Actor *actor, GameEntity *attacker, int damage, const Vec3 &point, int mod, const Vec3 &dir,
                       int hitLoc);
bool Actor_Grenade_Start(Actor *actor, int state);
void Actor_Grenade_Finish(Actor *actor, int nextState);
bool Actor_Grenade_Resume(Actor *actor, int poppedState);
int Actor_Grenade_Think(Actor *actor);
bool Actor_CoverArrival_Start(Actor *actor, int state);
bool Actor_CoverArrival_Resume(Actor *actor, int poppedState);
int Actor_CoverArrival_Think(Actor *actor);
bool Actor_Death_Start(Actor *actor, int state);
int Actor_Death_Think(Actor *actor);
bool Actor_Negotiation_Start(Actor *actor, int state);
int Actor_Negotiation_Think(Actor *actor);

// Movement.
void Actor_UpdateMovement(Actor *actor);

enum
{
    AI_EVENT_TYPE_PAIN = AI_EV_PAIN,
};

// What the seams were asked, for tests.
struct ActorStateSeamCalls
{
    int pathClears;
};
extern ActorStateSeamCalls g_actorStateSeamCalls;
void Actor_ClearStateSeamCalls();
