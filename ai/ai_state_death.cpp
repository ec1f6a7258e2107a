// The death state: the death script plays; 800 ms in, the team hears of the
// death and the sentient lets go of the living; 500 ms in, the body stops
// blocking movement; when the script ends the actor is finished.
#include "ai/ai_cover.h"

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_state_seams.h"
#include "ai/ai_states.h"
#include "game/game.h"
#include "server/server.h"

namespace
{
const int kDeathAnnounceMsec = 800;
const int kBodyContentsMsec = 500;
const int kBodyTiltMsec = 500;
const int kBodyContents = 0x4002000;   // a body: hit by shots, walked over

enum
{
    DEATH_SUBSTATE_DYING = 200,
    DEATH_SUBSTATE_ANNOUNCED = 201,
};

void Announce(Actor *actor)
{
    GameEntity *ent = actor->ent;
    const int team = actor->sentient ? actor->sentient->team : SENTIENT_TEAM_FREE;
    if (team >= 0 && team < 32)
        Actor_BroadcastPointEvent(ent, AI_EV_DEATH, 1 << team, &ent->currentOrigin.x);
    Actor_DropGrenade(actor);
    if (actor->sentient)
        Sentient_Dissociate(actor->sentient);
    Actor_ClearPath(actor);
}

// The body will lie tilted to the ground; the blend starts now.
void StartBodyTilt(Actor *actor)
{
    ActorProne &prone = actor->prone;
    if (prone.corpseTilt)
        return;
    prone.corpseTilt = 1;
    prone.active = 1;
    prone.transitionStart = G_LevelTime();
    prone.transitionDuration = kBodyTiltMsec;
    prone.groundPitch1 = 0.0f;
    prone.groundPitch2 = 0.0f;
}
}   // namespace

bool Actor_Death_Start(Actor *actor, int)
{
    actor->keepclaimednode = 0;
    actor->keepclaimednodeingoal = 0;
    actor->requestarrivalnotify = 0;
    actor->runToFlag = 0;
    Actor_GiveUpNode(actor);
    GameEntity *ent = actor->ent;
    const int trType = ent ? ent->s.lerp.pos.trType : 0;
    if (ent && actor->animMode != AI_ANIM_NOPHYSICS && !ent->tagInfo &&
        !BG_ActorIsProne(&actor->prone, G_LevelTime()) && (trType < 10 || trType > 12))
        StartBodyTilt(actor);
    actor->subState[actor->stateLevel] = DEATH_SUBSTATE_DYING;
    return true;
}

int Actor_Death_Think(Actor *actor)
{
    actor->subStateName = "death";
    int &sub = actor->subState[actor->stateLevel];
    const int elapsed = G_LevelTime() - actor->stateStartTime;
    if (sub == DEATH_SUBSTATE_DYING && elapsed >= kDeathAnnounceMsec)
    {
        Announce(actor);
        sub = DEATH_SUBSTATE_ANNOUNCED;
    }
    if (actor->animScriptEntry == Actor_GetAnimScript(actor, ANIMSCRIPT_DEATH) && !Actor_AnimScriptThreadAlive(actor))
    {
        if (sub == DEATH_SUBSTATE_DYING)
            Announce(actor);
        return ACTOR_THINK_FINISHED;
    }
    Actor_SetOrientMode(actor, AI_ORIENT_FIXED);
    Actor_SetDeathScript(actor);
    Actor_FinishThink(actor);
    if (actor->ent && elapsed >= kBodyContentsMsec)
    {
        actor->ent->contents = kBodyContents;
        SV_LinkEntity(actor->ent);
    }
    return ACTOR_THINK_DONE;
}
