// Server game (entities, clients, rules, script library, weapons, turrets,
// destructibles and saved games): what the core services, the asset database
// and the script machine use of it.
#pragma once

#include <stdint.h>

struct MemoryFile;
struct DObj;
struct XAnimTree;

// Entity reference that script methods receive.
struct scr_entref_t
{
    uint16_t entnum;
    uint16_t classnum;
    uint16_t client;
};

typedef void (*BuiltinFunction)();
typedef void (*BuiltinMethod)(scr_entref_t entref);

enum
{
    MAX_GENTITIES = 1024,
    ENTITYNUM_WORLD = 1022,
    ENTITYNUM_NONE = 1023,
    SCRIPT_CURVE_COUNT = 32,
};

// Level record: the core releases the script string kept in it at quit.
struct LevelRecord;
void G_ReleaseLevelString();

bool G_ConsoleCommand();
void Com_ServerDObjFree(int entnum);

// Entity-token position of the spawn code: current and previous.
void G_SetEntityTokenPosition(const char *start);

void G_InitGame();
void G_RunFrame(int levelTime);
void G_InitScriptLevel();
void G_ShutdownGame(bool freeGameVariable);

// Server builtin tables.
BuiltinFunction Scr_GetThreatBiasFunction(const char **name);
BuiltinFunction Scr_GetFunction(const char **name, int *developer);
BuiltinMethod Scr_GetMethod(const char **name, int *developer);
int Scr_SetObjectField(unsigned classnum, int entnum, int fieldIndex);
void Scr_GetObjectField(unsigned classnum, int entnum, int fieldIndex);
extern int GScr_FrameSpawnCount;
void GScr_SetDvar();
void GScr_LoadScriptsAndAnimsForEntities(void *functionList);
void GScr_LoadScriptAndLabel(const char *filename, const char *label, bool errorIfMissing);

// Script curves.
void Curve_Init(int index);
void Curve_InitAll();

// Destructibles, saved games.
void Destructible_Frame(int msec);
struct PendingSavedGame;
void SaveGame_ForgetPending();      // a pending load in state 4 returns to 0 first
void G_WriteGame(MemoryFile *memFile);
void G_LoadGameState(MemoryFile *memFile);
bool G_LoadGame(int checksum);
void SaveGame_ReadOrSkip(void *buffer, int fileHandle, int byteCount);
