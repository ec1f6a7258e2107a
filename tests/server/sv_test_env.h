// What the server's fixtures start once per test process: the dvars the
// server's start-up reads and the server's own dvars and commands, registered
// once (a second registration would be refused with a message).
#pragma once

#include <stdlib.h>

#include "core/core.h"
#include "server/sv_local.h"

namespace svtest
{
inline void StartServerDvarsOnce()
{
    _putenv("VARNHOLD_UNATTENDED=1");
    if (!Dvar_IsInitialized())
        Dvar_Init();
    if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
        Com_InitDvars();
    static bool registered;
    if (!registered)
        SV_Init();
    registered = true;
}
}   // namespace svtest
