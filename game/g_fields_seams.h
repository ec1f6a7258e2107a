// What the field code uses of game parts that are not written yet: the
// sentient lookups the field tests drive.
#pragma once

#include <stdint.h>

struct EntHandle;
struct GameClient;
struct GameEntity;
struct Sentient;
struct SentientHandle;

// Sentients: the entity of a sentient and the sentient of a handle.
GameEntity *Sentient_GetEntity(const Sentient *sentient);
Sentient *Sentient_FromHandle(const SentientHandle *handle);

// The stand-ins of the record tables note their last call, and take their
// sentient pool from the caller, so that tests can drive and watch them.
struct GFieldSeamCall
{
    const char *routine;   // null before any call
    int row;
    const void *record;
};
extern GFieldSeamCall g_fieldSeamLastCall;
void Sentient_SetPoolForFields(Sentient *base, int stride, int count);
