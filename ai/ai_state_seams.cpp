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
// stand-in until exposed combat lands
int Actor_Exposed_Think(Actor *actor)
{
    Actor_UpdateSight(actor);
    Actor_UpdatePathToGoal(actor);
    if (actor->path.pointCount > 0)
    {
        const float dx = actor->path.pathgoalpos.x - actor->ent->currentOrigin.x;
        const float dy = actor->path.pathgoalpos.y - actor->ent->currentOrigin.y;
        // Far from the goal it runs, near it walks; the team move decides
        // whether it goes at all.
        const bool run = dx * dx + dy * dy >= actor->walkdist * actor->walkdist;
        Actor_MoveWithTeam(actor, true, true, run);
        if (!actor->ent)
            return ACTOR_THINK_DONE;
        Actor_SetOrientMode(actor, AI_ORIENT_MOTION);
    }
    else
    {
        // Only a stop after a walk changes the script: what another state
        // left playing stays.
        AnimScript *stop = Actor_GetStopScript(actor);
        if (actor->animScriptEntry == stop || actor->animScriptEntry == Actor_GetAnimScript(actor, ANIMSCRIPT_MOVE))
            Actor_SetStandingScript(actor, stop);
        const PathNode *node = Actor_GetClaimedNode(actor);
        if (node && (node->spawnflags & PNF_ANGLE_VALID) && Actor_IsInGoal(actor))
        {
            // The turn to the node's angle is waited for once, when it starts.
            if (actor->codeOrient.mode != AI_ORIENT_GOAL)
                actor->orientDoneRequested = 1;
            Actor_SetOrientMode(actor, AI_ORIENT_GOAL);
        }
    }
    Actor_FinishThink(actor);
    return ACTOR_THINK_DONE;
}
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

