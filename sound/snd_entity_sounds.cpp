// The sound clock that the game times script sound notifies by.
#include "sound/sound.h"

namespace
{
// Stand-in until the sound system runs its own clock: the time a test sets.
int snd_soundTime;
}   // namespace

int SND_GetSoundTime()
{
    return snd_soundTime;
}

void SND_SetSoundTime(int msec)
{
    snd_soundTime = msec;
}
