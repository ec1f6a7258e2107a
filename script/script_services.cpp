// Services that other subsystems use of the script machine: the string
// tables, the instances' start-up and shutdown, the debug settings and the
// per-frame resumption. Until the compiler and interpreter exist no string is
// interned and no script thread runs; the debug settings are kept.
#include "script/script.h"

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

void Scr_InitStrings(int) {}

ScrStringId Scr_InternStringOfLength(int, const char *, unsigned, int)
{
    return 0;
}

ScrStringId Scr_InternString(const char *, int, unsigned)
{
    return 0;
}

const char *Scr_StringFromId(ScrStringId, int)
{
    return nullptr;
}

void Scr_ReleaseString(ScrStringId, int) {}

void Scr_ReleaseStringsOfUser(int, unsigned) {}

void Scr_AddStringUserForZone(ScrStringId) {}

void Scr_ShiftZoneStringUser() {}

void Scr_ClearStringTableOpenMarks() {}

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

void Scr_SetDebugFlags(int inst, bool developer, bool developerScript)
{
    if (inst < 0 || inst >= SCRIPTINSTANCE_COUNT)
        return;
    scr_debugFlags[inst].developer = developer;
    scr_debugFlags[inst].developerScript = developerScript;
}

void Scr_SetInterpreterDeveloper(bool developer)
{
    scr_interpreterDeveloper = developer;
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
