// Script compiler and virtual machine: the operations that the core start-up,
// frame loop and error clean-up use of it, and the record types that other
// subsystems pass through.
#pragma once

#include <stdint.h>

// The two script instances: server scripts (.gsc) and client scripts (.csc).
enum ScrInstance
{
    SCRIPTINSTANCE_SERVER = 0,
    SCRIPTINSTANCE_CLIENT = 1,
    SCRIPTINSTANCE_COUNT = 2,
};

// A reference to an interned, reference-counted script string; 0 is none.
typedef uint16_t ScrStringId;

// User flags of interned strings.
enum ScrStringUser
{
    SCR_STRING_USER_CONST = 0x1,    // game and client-game constant strings
    SCR_STRING_USER_LOADING = 0x2,  // held while scripts load
    SCR_STRING_USER_ZONE = 0x4,     // used by loaded asset data
    SCR_STRING_USER_UNLOADING = 0x8 // transient mark while zones unload
};

// Variable pools of one instance: object ids 1..24575, child ids 24576..90110.
enum
{
    SCR_VARIABLE_OBJECT_FIRST = 1,
    SCR_VARIABLE_OBJECT_END = 24576,
    SCR_VARIABLE_CHILD_FIRST = 24576,
    SCR_VARIABLE_CHILD_END = 90111,
};

// String table.
void Scr_InitStrings(int inst);
ScrStringId Scr_InternStringOfLength(int inst, const char *text, unsigned userFlags, int length);
ScrStringId Scr_InternString(const char *text, int inst, unsigned userFlags);
const char *Scr_StringFromId(ScrStringId id, int inst);
void Scr_ReleaseString(ScrStringId id, int inst);
void Scr_ReleaseStringsOfUser(int inst, unsigned userFlags);
void Scr_AddStringUserForZone(ScrStringId id);
void Scr_ShiftZoneStringUser();
void Scr_ClearStringTableOpenMarks();   // at quit: both tables count as closed

// Variables and instance lifecycle.
void Scr_InitVariableFreeList(unsigned first, unsigned end, int inst);
void Scr_InitInstance(int inst);
void Scr_InitInterpreterState(int inst);
void Scr_CreateGlobalObjects(int inst);
void Scr_FreeGlobalObjects(int inst, bool freeGameVariable);
void Scr_FreeInstanceVariables(int inst);
void Scr_Shutdown(int inst);            // ends the instance's level: scripts, objects, strings
bool Scr_IsActive();

// Debug settings copied in by the common code.
void Scr_SetDebugFlags(int inst, bool developer, bool developerScript);
void Scr_SetInterpreterDeveloper(bool developer);
bool Scr_IsDeveloper(int inst);
bool Scr_IsDeveloperScript(int inst);
bool Scr_IsInterpreterDeveloper();

// Per-frame resumption of waiting threads.
void Scr_RunFrame(int inst);
void Scr_RunWaitingThreads(int inst);
