// Services that other subsystems use of the renderer: frame pacing, zone-load
// hooks and the job handlers. Without a device there is nothing to draw or
// release, so most of them return at once.
#include "renderer/renderer.h"

#include <windows.h>

#include "core/core.h"
#include "renderer/material/r_techset_local.h"

// The renderer start-up state is prepared in r_static_init.cpp, which nothing
// else refers to; this reference keeps it linked.
extern int r_staticInitAnchor;
int *r_staticInitLink = &r_staticInitAnchor;

namespace
{
const Dvar *r_reflectionProbeGenerate;
const Dvar *r_reflectionProbeGenerateExit;
} // namespace

XModel *R_FindOrLoadModel(const char *)
{
    return nullptr;
}

void *R_ModelAlloc(int size)
{
    return Hunk_AllocAlign(32, size);
}

void R_WaterSimJob(void *) {}

void R_FxRemainingJob(void *) {}

void R_CellStaticJob(void *) {}

void R_CellSceneEntJob(void *) {}

void R_CellDynModelJob(void *) {}

void R_CellDynBrushJob(void *) {}

void R_DpvsEntJob(void *) {}

void R_AddSceneEntJob(int) {}

void R_SpotShadowEntJob(void *) {}

void R_CookieJob(int, int) {}

void R_BoundEntJob(int) {}

void R_SkinEntJob(void *) {}

void R_SModelCacheJob(void *) {}

void R_SkinModelJob(void *) {}

// The comparison is on the difference, so the clock may wrap.
void R_SleepUntilFrameTime(int frameEndTime)
{
    while ((int)((unsigned)Sys_Milliseconds() - (unsigned)frameEndTime) < 0)
        Sleep(1);
}

void R_ReflectionProbeRegisterDvars()
{
    r_reflectionProbeGenerate = Dvar_RegisterBool("r_reflectionProbeGenerate", false, 0,
                                                  "Generate cube maps for reflection probes.");
    Dvar_RegisterBool("r_reflectionProbeRegenerateAll", false, 0,
                      "Regenerate cube maps for all reflection probes.");
    r_reflectionProbeGenerateExit = Dvar_RegisterBool("r_reflectionProbeGenerateExit", false, 0,
                                                      "Exit when done generating reflection cubes.");
    // Stand-in: the water simulation's debug switch, until the water simulation registers it.
    Dvar_RegisterBool("r_watersim_debug", false, 0, "Enables bullet debug markers");
}

bool R_IsReflectionProbeGenerateExit()
{
    return r_reflectionProbeGenerate && r_reflectionProbeGenerateExit &&
           r_reflectionProbeGenerate->current.enabled && r_reflectionProbeGenerateExit->current.enabled;
}

void R_ReleaseStaticModelLighting() {}
