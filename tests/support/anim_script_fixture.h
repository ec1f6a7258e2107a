// A small player animation script for the movement and weapon tests: every
// move type and every event has one item without conditions and one command
// that lasts 500 ms. Move type m plays animation m on the legs; event e plays
// animation 45 + e on the torso (a test may move it to both). Each command
// carries a sound of its own, and the fixture counts the sounds played, so a
// test sees which move types and events were asked to play.
#pragma once

#include <string.h>

#include <memory>

#include "gameshared/animscript/bg_animscript.h"

namespace animfixture
{
enum
{
    EVENT_ANIM_BASE = ANIM_MT_COUNT,   // event e plays animation EVENT_ANIM_BASE + e
    ANIM_COUNT = ANIM_MT_COUNT + ANIM_ET_COUNT,
    COMMAND_MS = 450,   // a play lasts the command's duration + 50
    PLAY_MS = COMMAND_MS + 50,
};

struct Script
{
    PlayerAnimScriptData data;
    char soundTags[ANIM_COUNT];   // the address of tag i stands for the sound of animation i
    int moveTypePlays[ANIM_MT_COUNT];
    int eventPlays[ANIM_ET_COUNT];
};

inline Script *&Current()
{
    static Script *script;
    return script;
}

inline void CountSound(int, SoundAliasList *alias)
{
    Script *s = Current();
    const int i = (int)((const char *)alias - s->soundTags);
    if (i < 0 || i >= ANIM_COUNT)
        return;
    if (i < EVENT_ANIM_BASE)
        ++s->moveTypePlays[i];
    else
        ++s->eventPlays[i - EVENT_ANIM_BASE];
}

inline void SetCommand(Script *s, PlayerAnimItem *item, int bodyPart, int anim)
{
    item->numCommands = 1;
    PlayerAnimItemCommand &c = item->commands[0];
    c = PlayerAnimItemCommand{};
    c.bodyPart[0] = (int16_t)bodyPart;
    c.animIndex[0] = (int16_t)anim;
    c.animDuration[0] = COMMAND_MS;
    c.soundAlias = (SoundAliasList *)&s->soundTags[anim];
}

// Builds the script afresh (counts cleared) and makes it the one the game reads.
inline Script &Install()
{
    static std::unique_ptr<Script> holder;
    if (!holder)
        holder.reset(new Script());
    Script *s = holder.get();
    memset(s, 0, sizeof(*s));
    PlayerAnimScriptData &d = s->data;
    d.numAnimations = ANIM_COUNT;
    for (int i = 0; i < ANIM_COUNT; ++i)
    {
        PlayerAnimEntry &e = d.animations[i];
        e.duration = PLAY_MS;
        e.blendTime = -1;
        e.flags = i == 0 ? ANIMFL_EXISTS | ANIMFL_NONE : ANIMFL_EXISTS;
        if (i > 0 && i < EVENT_ANIM_BASE)
            e.moveTypes = (uint64_t)1 << i;
    }
    strcpy(d.animations[0].name, "root");
    for (int mt = 1; mt < ANIM_MT_COUNT; ++mt)
    {
        PlayerAnimItem *item = &d.scriptItems[d.numScriptItems++];
        SetCommand(s, item, ANIM_BP_LEGS, mt);
        d.scriptAnims[0][mt].count = 1;
        d.scriptAnims[0][mt].items[0] = item;
    }
    for (int e = 0; e < ANIM_ET_COUNT; ++e)
    {
        PlayerAnimItem *item = &d.scriptItems[d.numScriptItems++];
        SetCommand(s, item, ANIM_BP_TORSO, EVENT_ANIM_BASE + e);
        d.scriptEvents[e].count = 1;
        d.scriptEvents[e].items[0] = item;
    }
    d.callbacks.playSoundAlias = CountSound;
    Current() = s;
    globalScriptData = &d;
    return *s;
}

// The move type has no animation: asking for it plays nothing.
inline void Refuse(int moveType)
{
    Current()->data.scriptAnims[0][moveType].count = 0;
}

// The event's command plays on another body part.
inline void SetEventBodyPart(int event, int bodyPart)
{
    Current()->data.scriptEvents[event].items[0]->commands[0].bodyPart[0] = (int16_t)bodyPart;
}

inline int MoveTypePlays(int moveType)
{
    return Current()->moveTypePlays[moveType];
}

inline int EventPlays(int event)
{
    return Current()->eventPlays[event];
}

// The move type shown by the legs, without the restart bit.
inline int LegsMoveType(int legsAnim)
{
    return legsAnim & ~ANIM_TOGGLEBIT;
}
}   // namespace animfixture
