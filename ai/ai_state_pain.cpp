// The pain state: the species' "pain" script plays once, the team hears of
// the pain half a second in, and the state pops itself when the script ends.
#include "ai/ai_states.h"

#include "ai/ai.h"
#include "ai/ai_state_seams.h"
#include "game/game.h"

namespace
{
// The actor's own team hears that it was hurt; the attacker is told once.
void TellTeamOfPain(Actor *actor)
{
    Sentient *sentient = actor->sentient;
    if (!sentient || !sentient->attacker)
        return;
    const int team = sentient->team >= 0 && sentient->team < 32 ? sentient->team : 0;
    Actor_BroadcastPointEvent(actor->ent, AI_EVENT_TYPE_PAIN, 1 << team, &actor->ent->currentOrigin.x);
    sentient->attacker = nullptr;
}

void SetPainScript(Actor *actor)
{
    Actor_SetAnimScript(actor, Actor_GetAnimScript(actor, ANIMSCRIPT_PAIN), AI_MOVE_STOP, AI_ANIM_GRAVITY);
    actor->scriptChanged = 0;
}
}   // namespace

bool Actor_Pain_Start(Actor *actor, int)
{
    actor->painStateField = G_LevelTime();
    Actor_ClearPath(actor);
    SetPainScript(actor);
    Scr_Notify(actor->ent, scr_const.pain, 0);
    return true;
}

int Actor_Pain_Think(Actor *actor)
{
    actor->subStateName = "pain";
    const int now = G_LevelTime();
    const int started = actor->painStateField;
    // Not in the frame the pain began, even when its script ended at once.
    if (now > started && !Actor_AnimScriptThreadAlive(actor))
    {
        Actor_PopState(actor);
        return actor->transitionCount ? ACTOR_THINK_AGAIN : ACTOR_THINK_DONE;
    }
    if (actor->sentient && actor->sentient->attacker && now - started >= ACTOR_PAIN_EVENT_DELAY)
        TellTeamOfPain(actor);
    Actor_UpdateSight(actor);
    Actor_SetOrientMode(actor, 1);
    SetPainScript(actor);
    Actor_FinishThink(actor);
    return ACTOR_THINK_DONE;
}

void Actor_Pain_Finish(Actor *actor, int) { TellTeamOfPain(actor); }
