// Services that other subsystems use of the script machine: the instances'
// start-up and shutdown, the debug settings, the per-frame resumption and
// the error report. Until the compiler and interpreter exist no script
// thread runs; the debug settings are kept.
#include "script/script.h"

#include "core/core.h"

namespace
{
struct ScrDebugFlags
{
    bool developer;
    bool developerScript;
};
ScrDebugFlags scr_debugFlags[SCRIPTINSTANCE_COUNT];
bool scr_interpreterDeveloper;
} // namespace

// Until the interpreter exists no script frame is ever active, so every
// script error is raised outside script code and ends the process.
void Scr_Error(int, const char *message, bool)
{
    Sys_Error("%s", message);
}

// No script thread waits before the variables exist: nothing to print.
void Scr_DumpScriptThreads(int) {}

void Scr_InitVariableFreeList(unsigned, unsigned, int) {}

void Scr_InitInstance(int inst)
{
    Scr_InitInterpreterState(inst);
}

void Scr_InitInterpreterState(int) {}

void Scr_CreateGlobalObjects(int) {}

void Scr_FreeGlobalObjects(int, bool) {}

void Scr_FreeInstanceVariables(int) {}

void Scr_Shutdown(int) {}

bool Scr_IsActive()
{
    return false;
}

void Scr_SetDebugFlags(int inst, bool isDeveloper, bool developerScript)
{
    if (inst < 0 || inst >= SCRIPTINSTANCE_COUNT)
        return;
    scr_debugFlags[inst].developer = isDeveloper;
    scr_debugFlags[inst].developerScript = developerScript;
}

void Scr_SetInterpreterDeveloper(bool isDeveloper)
{
    scr_interpreterDeveloper = isDeveloper;
}

bool Scr_IsDeveloper(int inst)
{
    return inst >= 0 && inst < SCRIPTINSTANCE_COUNT && scr_debugFlags[inst].developer;
}

bool Scr_IsDeveloperScript(int inst)
{
    return inst >= 0 && inst < SCRIPTINSTANCE_COUNT && scr_debugFlags[inst].developerScript;
}

bool Scr_IsInterpreterDeveloper()
{
    return scr_interpreterDeveloper;
}

void Scr_RunFrame(int) {}

void Scr_RunWaitingThreads(int) {}
