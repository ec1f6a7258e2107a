// Exposed combat: the actor's default state (standing, moving or fighting in
// the open under script control), its four sub-states, and the reacquire
// moves that bring an actor that lost sight of its enemy back into a firing
// position. Included through ai/ai.h.
#pragma once

struct Actor;
struct PathNode;

enum ActorExposedSubState
{
    AI_EXPOSED_COMBAT = 100,
    AI_EXPOSED_NONCOMBAT = 101,
    AI_EXPOSED_REACQUIRE_MOVE = 102,
    AI_EXPOSED_FLASHBANGED = 103,
};

bool Actor_Exposed_Start(Actor *actor, int state);
int Actor_Exposed_Think(Actor *actor);   // ActorThinkResult
// A flashbanged actor plays the species' "flashed" script, standing, facing fixed.
void Actor_Exposed_Flashbanged(Actor *actor);
// The sub-state the rules give this frame (written to the current level).
void Actor_Exposed_UpdateSubState(Actor *actor);
// Stop where the actor stands when it is far enough into its goal.
void Actor_Exposed_StopRule(Actor *actor);
bool Actor_MayFightFromHere(Actor *actor);
// The path was built under 2 s ago and has at most 60 units left.
bool Actor_IsPathFreshAndShort(const Actor *actor);

// Reacquiring: each acts only for an actor with an enemy in the exposed state.
void Actor_FindReacquireNode(Actor *actor);
PathNode *Actor_NextReacquireNode(Actor *actor);
bool Actor_UseReacquireNode(Actor *actor, PathNode *node);
bool Actor_ReacquireStep(Actor *actor, float step);
void Actor_FindReacquireDirectPath(Actor *actor, bool ignorePlanes);
void Actor_FindReacquireProximatePath(Actor *actor, bool ignorePlanes);
// One step of the walk back along a reacquire path to the first point the
// enemy can be attacked from; true: call again.
bool Actor_TrimReacquirePathToAttack(Actor *actor);
bool Actor_ReacquireMove(Actor *actor);
// Whether the path came from a reacquire path request.
bool Actor_HasReacquirePath(const Actor *actor);
