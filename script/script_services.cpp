// Services that other subsystems use of the script machine: the debug
// settings that the common code copies in.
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

