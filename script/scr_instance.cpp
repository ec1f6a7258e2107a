// Script instance lifecycle: what each instance sets up once, the global
// objects that live for one level, and the interpreter records that start
// each instance clean.
#include "script/scr_local.h"
#include "script/scr_vm_local.h"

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

// Removed entities queued by the game wait here until the frame ends.
void Scr_FreeEntityList(int inst)
{
    ScrVarPub &pub = scr_varPub[inst];
    while (pub.freeEntList)
    {
        unsigned object = pub.freeEntList;
        ScrVariable *o = Scr_ObjectEntry(inst, object);
        pub.freeEntList = o->u.o.kindData;
        o->u.o.kindData = 0;
        Scr_CancelNotifyList(inst, object);
        Scr_ClearObjectChildren(inst, object);
        Scr_ReleaseObject(object, inst);
    }
}

void Scr_InitInstance(int inst)
{
    Scr_ClearClassTable(inst);
    Scr_InitInterpreterState(inst);
    scr_varPub[inst].varsAllocated = true;
}

namespace
{
// The interpreter's own records: an empty value stack and no frames, and no
// error, notify or level start in progress.
void Scr_ResetInterpreterRecords(int inst)
{
    ScrVarPub &pub = scr_varPub[inst];
    if (inst == SCRIPTINSTANCE_SERVER)
        GScr_FrameSpawnCount = 0;
    pub.inNotify = false;
    pub.errorMessage = nullptr;
    pub.errorIndex = 0;
    pub.errorPos = 0;
    pub.terminalError = false;
    Scr_ResetVm(inst);
    pub.levelStart = false;
}
}   // namespace

void Scr_InitInterpreterState(int inst)
{
    ScrVarPub &pub = scr_varPub[inst];
    Scr_ResetInterpreterRecords(inst);
    // Starting over inside a live instance gives back the loose variables of
    // the previous start, which would otherwise be lost for the life of the
    // process.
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
    Scr_ResetVm(inst);
}

void Scr_FreeGlobalObjects(int inst, bool freeGameVariable)
{
    ScrVarPub &pub = scr_varPub[inst];
    Scr_FreeEntityList(inst);
    if (!pub.timeArrayId)
        return;
    Scr_FreeThreads(inst);
    Scr_ReleaseGameVariable(freeGameVariable, inst);
    // Frames still recorded mean that the level ended from inside script
    // code: an error unwound past the interpreter and left them behind.
    const int frames = scr_vm[inst].frameCount;
    // The time lists and the pause table are empty now.
    Scr_FreeGlobalObject(inst, &pub.levelId);
    Scr_FreeGlobalObject(inst, &pub.animId);
    Scr_FreeGlobalObject(inst, &pub.timeArrayId);
    Scr_FreeGlobalObject(inst, &pub.pauseArrayId);
    Scr_FreeAllStructs(inst);
    // The interpreter starts over. The class table, the scratch variable
    // and a game variable the caller keeps stay: the level's shutdown frees
    // the class arrays after this, and the next level reads the game array.
    if (frames)
        Scr_ResetInterpreterRecords(inst);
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
