// The server script instance's objects of one level: created when the level
// scripts start, so that the level's main and the code callbacks have a level
// to run on, and freed with the compiled scripts when the level ends.
#include "game/g_init_seams.h"

#include "core/core.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kScriptClassCount = 4;
}   // namespace

void GScr_CreateLevelObjects()
{
    Scr_CreateGlobalObjects(kInst);
}

// A level change that keeps the clients' persistent data (the scripts'
// level change with its keep flag) leaves each client its script object and
// the game array's plain data; any other end that ran scripts hands every
// connected client a fresh object for the next level.
void G_FreeLevelScriptStateAtShutdown(bool freeScripts)
{
    const bool keepPersistent = level.keepPersistent != 0;
    if (Scr_IsActive() && !com_errorEntered && !keepPersistent)
        SV_RenewClientScriptObjects();
    Scr_FreeGlobalObjects(kInst, !(freeScripts && keepPersistent));
    if (!freeScripts)
        return;
    for (int classNum = 0; classNum < kScriptClassCount; ++classNum)
        Scr_FreeClassArrays(classNum, kInst);
    Scr_FreeScripts(kInst);
}
