// What the field code uses of game parts that are not written yet: the
// sentient lookups the field tests drive, and hud elements.
#pragma once

#include <stdint.h>

struct EntHandle;
struct GameClient;
struct GameEntity;
struct GameHudElem;
struct Sentient;
struct SentientHandle;

// Sentients: the entity of a sentient and the sentient of a handle.
GameEntity *Sentient_GetEntity(const Sentient *sentient);
Sentient *Sentient_FromHandle(const SentientHandle *handle);

// Hud elements: fields of script class 1 by pool index, a record's pool
// index (-1 when it is none of the pool's), and the release of its strings.
void HudElem_GetField(int hudIndex, int fieldIndex);
void HudElem_SetField(int hudIndex, int fieldIndex);
int HudElem_IndexOf(const GameHudElem *hud);
void HudElem_ReleaseStringFields(GameHudElem *hud);

// The stand-ins of the record tables note their last call, and take their
// sentient and hud-element pools from the caller, so that tests can drive
// and watch them.
struct GFieldSeamCall
{
    const char *routine;   // null before any call
    int row;
    const void *record;
};
extern GFieldSeamCall g_fieldSeamLastCall;
void Sentient_SetPoolForFields(Sentient *base, int stride, int count);
void HudElem_SetPoolForFields(GameHudElem *base, int stride, int count);
