// The server script instance's objects of one level: created when the level
// scripts start, so that the level's main and the code callbacks have a level
// to run on, and freed with the compiled scripts when the level ends.
#include "game/g_init_seams.h"

#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kScriptClassCount = 4;
}   // namespace

void GScr_CreateLevelObjects()
{
    Scr_CreateGlobalObjects(kInst);
}

// Nothing keeps a level's script variables for the next one yet, so every
// end is a complete reset of the instance's objects.
void G_FreeLevelScriptStateAtShutdown(bool freeScripts)
{
    Scr_FreeGlobalObjects(kInst, true);
    if (!freeScripts)
        return;
    for (int classNum = 0; classNum < kScriptClassCount; ++classNum)
        Scr_FreeClassArrays(classNum, kInst);
    Scr_FreeScripts(kInst);
}
