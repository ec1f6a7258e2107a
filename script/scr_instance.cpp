// Script instance lifecycle: what each instance sets up once, the global
// objects that live for one level, and the interpreter records that start
// each instance clean.
#include "script/scr_local.h"

#include "core/core.h"
#include "game/game.h"

ScrVarPub scr_varPub[SCRIPTINSTANCE_COUNT];

namespace
{
// Frees one of the instance's global objects: its children first, so that
// cycles through them break, then the instance's own reference.
void Scr_FreeGlobalObject(int inst, uint16_t *id)
{
    if (!*id)
        return;
    unsigned object = *id;
    Scr_AddRefToObject(inst, object);
    Scr_ClearObjectChildren(inst, object);
    Scr_ReleaseObject(object, inst);
    Scr_ReleaseObject(object, inst);
    *id = 0;
}
} // namespace

void Scr_InitInstance(int inst)
{
    Scr_ClearClassTable(inst);
    Scr_InitInterpreterState(inst);
    scr_varPub[inst].varsAllocated = true;
}

void Scr_InitInterpreterState(int inst)
{
    ScrVarPub &pub = scr_varPub[inst];
    if (inst == SCRIPTINSTANCE_SERVER)
        GScr_FrameSpawnCount = 0;
    pub.inNotify = false;
    pub.errorMessage = nullptr;
    pub.errorIndex = 0;
    pub.errorPos = 0;
    pub.terminalError = false;
    pub.frameCount = 0;
    // Starting over inside a live instance (a level ended from script code)
    // gives back the loose variables of the previous start, which would
    // otherwise be lost for the life of the process.
    if (pub.tempVariable)
        Scr_FreeUnhashedChild(pub.tempVariable, inst);
    if (pub.gameId)
        Scr_FreeUnhashedChild(pub.gameId, inst);
    pub.tempVariable = (uint16_t)Scr_AllocChildVariable(inst);
    pub.timeArrayId = 0;
    pub.pauseArrayId = 0;
    pub.levelId = 0;
    pub.animId = 0;
    pub.gameId = 0;
    pub.freeEntList = 0;
    pub.levelStart = false;
    if (inst == SCRIPTINSTANCE_SERVER)
        Dvar_RegisterBool("sv_clientside", false, 0, "Used to toggle systems in script on and off on the server.");
}

void Scr_CreateGlobalObjects(int inst)
{
    ScrVarPub &pub = scr_varPub[inst];
    pub.timeArrayId = (uint16_t)Scr_AllocStruct(inst);
    pub.pauseArrayId = (uint16_t)Scr_AllocArray(inst);
    pub.levelId = (uint16_t)Scr_AllocStruct(inst);
    pub.animId = (uint16_t)Scr_AllocStruct(inst);
    pub.time = 0;
    pub.nesting = -1;
}

void Scr_FreeGlobalObjects(int inst, bool freeGameVariable)
{
    ScrVarPub &pub = scr_varPub[inst];
    Scr_FreeEntityList(inst);
    if (!pub.timeArrayId)
        return;
    Scr_ReleaseGameVariable(freeGameVariable, inst);
    int frames = pub.frameCount;
    pub.frameCount = 0;
    // Until threads wait in them, the time lists and the pause table hold
    // no registrations to cancel: clearing their children frees them.
    Scr_FreeGlobalObject(inst, &pub.levelId);
    Scr_FreeGlobalObject(inst, &pub.animId);
    Scr_FreeGlobalObject(inst, &pub.timeArrayId);
    Scr_FreeGlobalObject(inst, &pub.pauseArrayId);
    Scr_FreeAllStructs(inst);
    if (frames)
    {
        pub.varsAllocated = false;
        Scr_InitInstance(inst);
    }
}

void Scr_FreeInstanceVariables(int inst)
{
    ScrVarPub &pub = scr_varPub[inst];
    if (!pub.varsAllocated)
        return;
    pub.varsAllocated = false;
    if (pub.tempVariable)
        Scr_FreeUnhashedChild(pub.tempVariable, inst);
    pub.tempVariable = 0;
    if (pub.gameId)
        Scr_FreeUnhashedChild(pub.gameId, inst);
    pub.gameId = 0;
}

bool Scr_IsActive()
{
    const ScrVarPub &pub = scr_varPub[SCRIPTINSTANCE_SERVER];
    return pub.timeArrayId && !pub.errorMessage;
}

// The compiled scripts and their strings go with Scr_FreeScripts once the
// loader exists; the level's objects go with Scr_FreeGlobalObjects.
void Scr_Shutdown(int) {}
