// What the debug draw lists use of the scene code that is not built yet: its
// plume list, its clock and its limit warnings.
#include "renderer/backend/r_debug_local.h"

#include <stdarg.h>
#include <stdio.h>

#include "core/core.h"

namespace
{
DebugPlumeList s_plumeList;
int s_sceneTime;
} // namespace

// Stand-in: the scene's plume list (empty until the scene adds plumes) and its clock (set by whoever drives it).
DebugPlumeList *R_GetDebugPlumeList()
{
    return &s_plumeList;
}

int R_GetDebugSceneTime()
{
    return s_sceneTime;
}

void R_SetDebugSceneTime(int timeMs)
{
    s_sceneTime = timeMs;
}

// Stand-in: the limit-warning table holds only the debug lists' text and prints every time, until the scene's table and throttle exist.
void R_ThrottledWarning(int index, ...)
{
    if (index != R_WARN_DEBUG_ALLOC)
    {
        Com_PrintWarning(CON_CHANNEL_GFX, "renderer limit warning %i\n", index);
        return;
    }
    va_list args;
    va_start(args, index);
    char text[256];
    vsnprintf(text, sizeof(text), "Out of debug memory for (%s)\n", args);
    va_end(args);
    Com_PrintWarning(CON_CHANNEL_GFX, "%s", text);
}
