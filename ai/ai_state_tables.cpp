// The species' tables of behaviour states, seven handlers a state, and the
// handlers that many rows share.
#include "ai/ai_states.h"

#include "ai/ai_state_seams.h"

void Actor_DefaultSuspend(Actor *actor, int pushedState)
{
    // Being covered by another state ends this one as a replacement would.
    if (const auto finish = Actor_GetStateRow(actor, Actor_GetCurrentState(actor)).finish)
        finish(actor, pushedState);
}

bool Actor_DefaultResume(Actor *actor, int poppedState)
{
    const auto start = Actor_GetStateRow(actor, Actor_GetCurrentState(actor)).start;
    return start && start(actor, poppedState);
}

void Actor_DefaultTouch(Actor *actor, GameEntity *other)
{
    // A player that the actor walked into gets the way: the actor gives up its path.
    if (other && other->s.number == actor->physics.hitEntity && other->client)
        Actor_ClearPath(actor);
}

void Actor_DefaultPain(Actor *, GameEntity *, int, const Vec3 &, int, const Vec3 &, int) {}

void Actor_StateFinishEmpty(Actor *, int) {}

bool Actor_StateStartOk(Actor *, int) { return true; }

#define DEFAULT_SUSPEND Actor_DefaultSuspend
#define DEFAULT_RESUME Actor_DefaultResume
#define DEFAULT_TOUCH Actor_DefaultTouch
#define DEFAULT_PAIN Actor_DefaultPain
#define EMPTY_FINISH Actor_StateFinishEmpty

// Slots: start, finish, suspend, resume, think, touch, pain. The rows that
// humans and dogs share:
constexpr ActorStateHandlers kBadPlaceFleeRow = {Actor_BadPlace_Flee_Start, EMPTY_FINISH,  DEFAULT_SUSPEND,
                                                 DEFAULT_RESUME,            Actor_BadPlace_Flee_Think,
                                                 DEFAULT_TOUCH,             DEFAULT_PAIN};
constexpr ActorStateHandlers kDeathRow = {Actor_Death_Start, EMPTY_FINISH,  DEFAULT_SUSPEND, DEFAULT_RESUME,
                                          Actor_Death_Think, DEFAULT_TOUCH, DEFAULT_PAIN};
constexpr ActorStateHandlers kPainRow = {Actor_Pain_Start, Actor_Pain_Finish, DEFAULT_SUSPEND, DEFAULT_RESUME,
                                         Actor_Pain_Think, DEFAULT_TOUCH,     DEFAULT_PAIN};
constexpr ActorStateHandlers kAnimScriptedRow = {Actor_StateStartOk, Actor_AnimScripted_Finish, DEFAULT_SUSPEND,
                                                 DEFAULT_RESUME,     Actor_AnimScripted_Think,  DEFAULT_TOUCH,
                                                 DEFAULT_PAIN};
constexpr ActorStateHandlers kAnimCustomRow = {Actor_AnimCustom_Start, EMPTY_FINISH,  DEFAULT_SUSPEND, DEFAULT_RESUME,
                                               Actor_AnimCustom_Think, DEFAULT_TOUCH, DEFAULT_PAIN};
constexpr ActorStateHandlers kNegotiationRow = {Actor_Negotiation_Start, EMPTY_FINISH,  DEFAULT_SUSPEND,
                                                DEFAULT_RESUME,          Actor_Negotiation_Think, DEFAULT_TOUCH,
                                                DEFAULT_PAIN};

const ActorStateHandlers g_humanStateTable[AIS_COUNT] = {
    /* 0 none */ {},
    /* 1 exposed */
    {Actor_Exposed_Start, EMPTY_FINISH, DEFAULT_SUSPEND, Actor_StateStartOk, Actor_Exposed_Think, Actor_Turret_Touch,
     DEFAULT_PAIN},
    /* 2 turret */
    {Actor_Turret_Start, Actor_Turret_Finish, Actor_Turret_Suspend, DEFAULT_RESUME, Actor_Turret_Think,
     Actor_Turret_Touch, Actor_Turret_Pain},
    /* 3 grenade */
    {Actor_Grenade_Start, Actor_Grenade_Finish, Actor_Grenade_Finish, Actor_Grenade_Resume, Actor_Grenade_Think,
     DEFAULT_TOUCH, DEFAULT_PAIN},
    /* 4 badplace flee */ kBadPlaceFleeRow,
    /* 5 cover arrival */
    {Actor_CoverArrival_Start, EMPTY_FINISH, DEFAULT_SUSPEND, Actor_CoverArrival_Resume, Actor_CoverArrival_Think,
     DEFAULT_TOUCH, DEFAULT_PAIN},
    /* 6 death */ kDeathRow,
    /* 7 pain */ kPainRow,
    /* 8 animscripted */ kAnimScriptedRow,
    /* 9 animcustom */ kAnimCustomRow,
    /* 10 negotiation */ kNegotiationRow,
};

// Dogs have no turret, grenade or cover-arrival state; the rest but their
// exposed state are the human rows.
const ActorStateHandlers g_dogStateTable[AIS_COUNT] = {
    /* 0 none */ {},
    /* 1 exposed */
    {Actor_Dog_Start, Actor_Dog_Finish, Actor_Dog_Finish, DEFAULT_RESUME, Actor_Dog_Think, Actor_Turret_Touch,
     DEFAULT_PAIN},
    /* 2 turret */ {},
    /* 3 grenade */ {},
    /* 4 badplace flee */ kBadPlaceFleeRow,
    /* 5 cover arrival */ {},
    /* 6 death */ kDeathRow,
    /* 7 pain */ kPainRow,
    /* 8 animscripted */ kAnimScriptedRow,
    /* 9 animcustom */ kAnimCustomRow,
    /* 10 negotiation */ kNegotiationRow,
};
