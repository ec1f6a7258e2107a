// The behaviour-state machine's own records: the seven handler slots of a
// state, the per-species tables, the transition kinds, the shared handlers,
// and the handlers of the pain, animscripted and animcustom states.
#pragma once

#include "ai/ai_actor_local.h"

enum ActorTransitionKind
{
    AI_TRANSITION_NONE = 0,
    AI_TRANSITION_SET = 1,    // replace the top
    AI_TRANSITION_PUSH = 2,
    AI_TRANSITION_POP = 3,
    AI_TRANSITION_KINDS = 4,
};

enum
{
    AI_STATE_SPECIES_HUMAN = 0,
    AI_STATE_SPECIES_DOG = 1,
    AI_STATE_SPECIES_COUNT = 2,
    ACTOR_PAIN_EVENT_DELAY = 500,   // ms after the pain start before the pain is told to the team
};

// One row of a species table; a row of nulls is a state the species does not have.
struct ActorStateHandlers
{
    bool (*start)(Actor *actor, int state);
    void (*finish)(Actor *actor, int nextState);
    void (*suspend)(Actor *actor, int pushedState);
    bool (*resume)(Actor *actor, int poppedState);
    int (*think)(Actor *actor);   // ActorThinkResult
    void (*touch)(Actor *actor, GameEntity *other);
    void (*pain)(Actor *actor, GameEntity *attacker, int damage, const Vec3 &point, int mod, const Vec3 &dir,
                 int hitLoc);
};

extern const ActorStateHandlers g_humanStateTable[AIS_COUNT];
extern const ActorStateHandlers g_dogStateTable[AIS_COUNT];

// The table the machine uses for a species; tests swap in a recording table
// and put the previous one back (null restores the built-in one).
const ActorStateHandlers *Actor_GetStateTable(int species);
const ActorStateHandlers *Actor_SwapStateTable(int species, const ActorStateHandlers *table);
// The actor's row of a state; out of range or missing in the species, the
// empty row, whose slots do nothing and whose start fails.
const ActorStateHandlers &Actor_GetStateRow(const Actor *actor, int state);

// Appends one transition and merges the queue; false when it was dropped
// (the actor is dead, or the queue is full and it would not merge). The
// requests below keep the queued stack; tests queue raw transitions here.
bool Actor_QueueTransition(Actor *actor, int kind, int state);

// Pops back to a state that resumes (the bottom becomes exposed when none does).
void Actor_PopToResumable(Actor *actor);

// Handlers that many rows share.
void Actor_DefaultSuspend(Actor *actor, int pushedState);
bool Actor_DefaultResume(Actor *actor, int poppedState);
void Actor_DefaultTouch(Actor *actor, GameEntity *other);
void Actor_DefaultPain(Actor *actor, GameEntity *attacker, int damage, const Vec3 &point, int mod, const Vec3 &dir,
                       int hitLoc);
void Actor_StateFinishEmpty(Actor *actor, int nextState);
bool Actor_StateStartOk(Actor *actor, int state);

// Pain (7).
bool Actor_Pain_Start(Actor *actor, int state);
void Actor_Pain_Finish(Actor *actor, int nextState);
int Actor_Pain_Think(Actor *actor);

// Animscripted (8) and animcustom (9).
void Actor_AnimScripted_Finish(Actor *actor, int nextState);
int Actor_AnimScripted_Think(Actor *actor);
bool Actor_AnimCustom_Start(Actor *actor, int state);
int Actor_AnimCustom_Think(Actor *actor);

// The common think tail's node steps.
void Actor_UpdateClaimedNode(Actor *actor);
// The actor lets go of its claimed node at once, with no hold: it becomes
// the sentient's previous node. Nothing without a claimed node.
void Actor_GiveUpNode(Actor *actor);
void Actor_CheckNodeTakenByPusher(Actor *actor);
