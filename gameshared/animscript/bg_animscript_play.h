// The player animation playback's own steps, for the files of the playback
// and their tests.
#pragma once

#include "gameshared/animscript/bg_animscript.h"

// Plays an animation on a body part of the player state (duration 0: the
// animation's duration + 50); the duration when the legs part started, else -1.
int BG_AnimScriptSetAnim(PlayerState *ps, int bodyPart, int anim, int duration, bool setTimer, bool isContinue,
                         bool force);
// Plays both parts of a command and its sound; the duration of a legs or both
// part that started, else -1.
int BG_ExecuteCommand(PlayerState *ps, const PlayerAnimItemCommand *command, bool setTimer, bool isContinue,
                      bool force);
// The first item of the list whose conditions all hold for the client.
const PlayerAnimItem *BG_FirstMatchingAnimItem(const PlayerAnimItemList &list, int client);
// The entry of an animation number (the toggle bit ignored); a number beyond
// the table is a drop error.
const PlayerAnimEntry *BG_GetAnimationForIndex(int animNum);
