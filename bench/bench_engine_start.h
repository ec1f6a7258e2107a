// The engine start the benchmark and fuzz programs share: unattended, the
// critical sections and the main thread, console text discarded, the dvars.
#pragma once

#include <stdlib.h>

#include "core/core.h"
#include "core/universal/com_memory.h"

namespace benchstart
{
inline void DiscardConsole(const char *) {}

inline void StartCore()
{
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Sys_SetConsoleCapture(DiscardConsole);
    Dvar_Init();
    Com_InitDvars();
}

// The start once per program, with a hunk of the size.
inline void StartCoreOnce(int hunkBytes)
{
    static bool started;
    if (started)
        return;
    started = true;
    StartCore();
    Com_InitHunkMemoryOfSize(hunkBytes);
}
}   // namespace benchstart
