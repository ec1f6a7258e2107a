// Effects: what the core services, the job queues and the asset database use
// of it.
#pragma once

struct EffectDef;

void FX_SpotLightJob(void *data);       // job type 2
void FX_NonDependentJob(void *data);    // job type 3
void FX_VertsJob(void *data);           // job type 15
void FX_MarkVertsJob();                 // job type 16
bool FX_IsEnabled();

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
