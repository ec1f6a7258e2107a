// The keys and values of a parsed spawn block, in block order, for the
// subsystems that read map entities of their own (path nodes). Included
// through game/game.h.
#pragma once

#include <stdint.h>

struct SpawnVars;
typedef uint16_t ScrStringId;

int G_SpawnVarCount(const SpawnVars *spawnVars);
const char *G_SpawnVarKey(const SpawnVars *spawnVars, int index);     // null outside 0 .. count - 1
const char *G_SpawnVarValue(const SpawnVars *spawnVars, int index);   // null outside 0 .. count - 1
// A script string of a spawn value ("\n" a line break).
ScrStringId G_NewString(const char *text);
// A key that the script field table declares as a string, float or int (or
// a vector, when vectors is set) stored under that field in the script
// object of record number of the script class; false (nothing made) for any
// other key.
bool G_StoreSpawnScriptField(int classNum, int number, const char *key, const char *value, bool vectors);
