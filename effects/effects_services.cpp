// Services that other subsystems use of the effects: the job handlers, the
// flamethrower pool resets and the effect registry. No effect runs yet.
#include "effects/effects.h"

FlameEmitter flame_emitters[FLAME_SET_COUNT][FLAME_MAX_EMITTERS];

// The effects start-up state is prepared in fx_static_init.cpp, which nothing
// else refers to; this reference keeps it linked.
extern int fx_staticInitAnchor;
int *fx_staticInitLink = &fx_staticInitAnchor;

void FX_SpotLightJob(void *) {}

void FX_NonDependentJob(void *) {}

void FX_VertsJob(void *) {}

void FX_MarkVertsJob() {}

bool FX_IsEnabled()
{
    return false;
}

void Flame_Init() {}

void Flame_InitChunkPools() {}

void Flame_InitFirePool() {}

void Flame_InitSmokePool() {}

void Flame_InitStreamPools() {}

void Flame_InitDripPools() {}

void Flame_ResetAll()
{
    Flame_InitChunkPools();
    Flame_InitFirePool();
    Flame_InitSmokePool();
    Flame_InitStreamPools();
    Flame_InitDripPools();
    Flame_Init();
}

EffectDef *FX_FindOrLoadEffectDef(const char *)
{
    return nullptr;
}

int FX_GetCurrentTime()
{
    return 0;
}

void FX_RewindEffects(int) {}

void FX_RestartMarkedEffects() {}
