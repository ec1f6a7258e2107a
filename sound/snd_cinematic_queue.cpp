// Stand-in: the cinematic requests are a plain record that nothing plays yet.
#include "sound/snd_cinematic_queue.h"

#include <string.h>

#include "core/core.h"

CinematicQueue cinematicQueue;

void R_Cinematic_ClearQueued()
{
    Sys_EnterCriticalSection(CRITSECT_CINEMATIC);
    cinematicQueue.queuedName[0] = 0;
    cinematicQueue.queuedFlags = 0;
    Sys_LeaveCriticalSection(CRITSECT_CINEMATIC);
}
