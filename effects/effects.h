// Effects: what the core services, the job queues and the asset database use
// of it.
#pragma once

#include <stdint.h>

struct EffectDef;

void FX_SpotLightJob(void *data);       // job type 2
void FX_NonDependentJob(void *data);    // job type 3
void FX_VertsJob(void *data);           // job type 15
void FX_MarkVertsJob();                 // job type 16
bool FX_IsEnabled();

// Flamethrower emitters: one per firing entity, a client set and a server set.
enum
{
    FLAME_SET_CLIENT = 0,
    FLAME_SET_SERVER = 1,
    FLAME_SET_COUNT = 2,
    FLAME_MAX_EMITTERS = 32,
};

struct FlameStream;

struct FlameEmitter
{
    float lastOrigin[3];        // of the last emitted chunk
    float lastAngles[3];
    float ownerPosition[3];     // at the last emission
    FlameStream *stream;        // the current stream
    int lastEmitTime;
    int ownerEntNum;
    int soundState[13];
    uint8_t firing;
    uint8_t inUse;
    uint8_t isServer;
    uint8_t wasFiring;          // at the previous sound update
    uint8_t lighting[2];        // of the weapon model
};
static_assert(sizeof(FlameEmitter) == 108, "FlameEmitter layout");

extern FlameEmitter flame_emitters[FLAME_SET_COUNT][FLAME_MAX_EMITTERS];

// Flamethrower pools, reset at level-memory shutdown.
void Flame_Init();
void Flame_InitChunkPools();
void Flame_InitFirePool();
void Flame_InitSmokePool();
void Flame_InitStreamPools();
void Flame_InitDripPools();
void Flame_ResetAll();                  // all of the above

enum
{
    FX_TIMING_RECORD_COUNT = 2,         // common timing records the effects use
};

EffectDef *FX_FindOrLoadEffectDef(const char *name);
int FX_GetCurrentTime();
void FX_RewindEffects(int time);
void FX_RestartMarkedEffects();

#include "effects/fx_phys_impacts.h"
#include "effects/fx_dynent.h"
