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

// The sentient lookups take their pool from the caller, so that tests can
// drive them.
void Sentient_SetPoolForFields(Sentient *base, int stride, int count);
