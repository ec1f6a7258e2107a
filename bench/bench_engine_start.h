// The engine start the benchmark and fuzz programs share: unattended, the
// critical sections and the main thread, console text discarded, the dvars.
#pragma once

#include <stdlib.h>

#include "core/core.h"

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
}   // namespace benchstart
