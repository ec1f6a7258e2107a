// The bring-up of a script instance that the script benchmarks share: the
// process's threads once, then a fresh string table, variable pools and
// class table, and for the programs that compile, the built-in lookups.
#pragma once

#include <stdlib.h>

#include "core/core.h"
#include "script/scr_local.h"

namespace scrbench
{
inline void StartProcess()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
}

inline void ResetVariables(int inst)
{
    StartProcess();
    Scr_InitStrings(inst);
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, inst);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, inst);
    Scr_ClearClassTable(inst);
}

inline void StartCompiler(int inst, ScrBuiltinLookup functions)
{
    ResetVariables(inst);
    Scr_SetDebugFlags(inst, false, false);
    Scr_SetBuiltinLookups(inst, functions, nullptr);
}
} // namespace scrbench
