// The sound clock that script sound notifies are timed by. Included through
// sound/sound.h.
#pragma once

// Stand-in until the sound system runs its own clock: the time in milliseconds that a test sets.
int SND_GetSoundTime();
void SND_SetSoundTime(int msec);
