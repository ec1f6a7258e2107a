// What the actor code's topics call of each other: the behaviour-state
// machine, animation-script control and the lifecycle.
#pragma once

#include "ai/ai.h"
#include "game/g_sentient.h"

struct XAnimTree;

enum ActorStateNum
{
    AIS_NONE = 0,
    AIS_EXPOSED = 1,
    AIS_TURRET = 2,
    AIS_GRENADE = 3,
    AIS_BADPLACE_FLEE = 4,
    AIS_COVER_ARRIVAL = 5,
    AIS_DEATH = 6,
    AIS_PAIN = 7,
    AIS_ANIMSCRIPTED = 8,
    AIS_ANIMCUSTOM = 9,
    AIS_NEGOTIATION = 10,
    AIS_COUNT = 11,
};

enum ActorThinkResult
{
    ACTOR_THINK_DONE = 0,
    ACTOR_THINK_AGAIN = 1,     // a transition is pending: apply it and think again
    ACTOR_THINK_FINISHED = 2,  // the actor becomes a corpse or is freed
};

enum ActorMoveMode
{
    AI_MOVE_STOP = 0,
    AI_MOVE_STOP_SOON = 1,
    AI_MOVE_WALK = 2,
    AI_MOVE_RUN = 3,
};

enum ActorAnimMode
{
    AI_ANIM_NONE = 0,
    AI_ANIM_CODE = 1,
    AI_ANIM_POS_DELTAS = 2,
    AI_ANIM_ANGLE_DELTAS = 3,
    AI_ANIM_GRAVITY = 4,
    AI_ANIM_NOCLIP = 5,
    AI_ANIM_NOGRAVITY = 6,
    AI_ANIM_ZONLY_PHYSICS = 7,
    AI_ANIM_NOPHYSICS = 8,
    AI_ANIM_POINT_RELATIVE = 9,
};

// ---------------------------------------------------------------------------
// Behaviour-state machine.
void Actor_SetState(Actor *actor, int state);
int Actor_PushState(Actor *actor, int state);   // 1 queued, 0 refused
void Actor_PopState(Actor *actor);
void Actor_EnterDeathState(Actor *actor);
void Actor_ApplyTransitions(Actor *actor);
void Actor_UpdateSight(Actor *actor);
void Actor_FinishThink(Actor *actor);
int Actor_GetCurrentState(const Actor *actor);   // the entry of stateStack at stateLevel
// The slots of a state in the actor's species table.
bool Actor_CallStateStart(Actor *actor, int state);   // the start slot of that state
int Actor_CallStateThink(Actor *actor);              // the current state's think (ActorThinkResult)
void Actor_CallStateTouch(Actor *actor, GameEntity *other);
void Actor_CallStatePain(Actor *actor, GameEntity *attacker, int damage, const Vec3 &point, int mod,
                         const Vec3 &dir, int hitLoc);

// ---------------------------------------------------------------------------
// Animation-script control.
// The species' entry of a named slot (AnimScriptSlot), or the "init" of
// "animscripts/scripted" for ANIMSCRIPT_SCRIPTED_INIT.
enum
{
    ANIMSCRIPT_SCRIPTED_INIT = -1,
};
AnimScript *Actor_GetAnimScript(const Actor *actor, int slot);
void Actor_SetAnimScript(Actor *actor, AnimScript *entry, int moveMode, int animMode);
void Actor_KillAnimScript(Actor *actor);
bool Actor_AnimScriptThreadAlive(const Actor *actor);   // the running script's thread has not ended
void Actor_SetDeathScript(Actor *actor);
XAnimTree *Actor_GetAnimTreeForActor(const Actor *actor);   // the slot's tree
// The script a situation asks for; each clears the script-change flag.
void Actor_SetScriptOrWalk(Actor *actor, AnimScript *entry);
void Actor_SetStandingScript(Actor *actor, AnimScript *entry);
AnimScript *Actor_GetStopScript(Actor *actor);
void Actor_SetWalkScript(Actor *actor);
void Actor_SetRunScript(Actor *actor);
void Actor_SetRunOrArrive(Actor *actor, AnimScript *entry);
void Actor_SetCombatScript(Actor *actor);
// Weight changes on the actor's tree, each queued for clients as an
// animation command (and printed for the entity "g_dumpAnimsCommands" names).
void Actor_SetAnimLimited(Actor *actor, XAnimTree *tree, unsigned anim, float goalWeight, float blendTime);
void Actor_SetAnim(Actor *actor, XAnimTree *tree, unsigned anim, float goalWeight, float blendTime, float rate);
void Actor_ClearAnim(Actor *actor, XAnimTree *tree, unsigned anim);
void Actor_ClearAnimStrict(Actor *actor, XAnimTree *tree, unsigned anim);

// ---------------------------------------------------------------------------
// Lifecycle.
Actor *Actor_FromEntity(const GameEntity *ent);   // null when the entity has no actor
int Actor_GetEnemyTeam(int team);
// Whether the actor's team is in the mask: its sentient's team bit, the team
// free without a sentient (the test of Actor_FirstActor and Actor_NextActor;
// inline, as the event broadcasts walk the slots with it).
inline bool Actor_TeamInMask(const Actor &actor, int teamMask)
{
    const int team = actor.sentient ? actor.sentient->team : SENTIENT_TEAM_FREE;
    return team >= 0 && team < 32 && (teamMask & (1 << team));
}
int Actor_SlotNumber(const Actor *actor);
