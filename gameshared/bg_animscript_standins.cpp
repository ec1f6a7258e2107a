// Stand-in until the player animation script is read: every move type and event plays, answering with a duration.
#include "gameshared/bg_animscript.h"
#include "gameshared/bg_animscript_standins.h"

BgAnimScriptStandin bgAnimScriptStandin = {500, {}, {}, 0, {}};
AnimScriptKeyword animPlayerAnimTypeKeywords[ANIM_PLAYER_ANIM_TYPE_KEYWORDS];

int BG_AnimScriptAnimation(PlayerState *ps, int moveType, bool)
{
    if (moveType < 0 || moveType >= ANIM_MT_COUNT)
        return -1;
    BgAnimScriptStandin &s = bgAnimScriptStandin;
    ++s.moveTypeCalls[moveType];
    if (s.refusedMoveTypes[moveType] || ps->pm_type >= 8)
        return -1;
    ps->legsAnim = moveType;
    return s.duration;
}

int BG_AnimScriptEvent(PlayerState *ps, int event, bool, bool)
{
    if (event < 0 || event >= ANIM_ET_COUNT)
        return -1;
    BgAnimScriptStandin &s = bgAnimScriptStandin;
    ++s.eventCalls[event];
    if (ps->pm_type >= 8 && event != ANIM_ET_DEATH)
        return -1;
    return s.duration;
}

void BG_UpdateConditionsFromPlayerState(PmoveContext *)
{
    ++bgAnimScriptStandin.conditionUpdates;
}

int BG_AnimationDuration(int)
{
    return bgAnimScriptStandin.duration;
}
