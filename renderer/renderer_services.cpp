// Services that other subsystems use of the renderer: remote screen updates,
// frame pacing, the material registry, zone-load hooks and
// the job handlers. Without a device there is nothing to draw or release, so
// most of them return at once; materials all resolve to the default one.
#include "renderer/renderer.h"

#include <windows.h>

#include "core/core.h"

struct Material
{
    const char *name;
};

// The renderer start-up state is prepared in r_static_init.cpp, which nothing
// else refers to; this reference keeps it linked.
extern int r_staticInitAnchor;
int *r_staticInitLink = &r_staticInitAnchor;

namespace
{
Material rg_defaultMaterial = {"$default"};
int rg_remoteScreenUpdateNesting;
const Dvar *r_reflectionProbeGenerate;
const Dvar *r_reflectionProbeGenerateExit;
} // namespace

void R_BeginRemoteScreenUpdate()
{
    ++rg_remoteScreenUpdateNesting;
}

void R_EndRemoteScreenUpdate()
{
    if (rg_remoteScreenUpdateNesting > 0)
        --rg_remoteScreenUpdateNesting;
}

int R_EndAllRemoteScreenUpdates()
{
    int open = rg_remoteScreenUpdateNesting;
    rg_remoteScreenUpdateNesting = 0;
    return open;
}

void R_WaitForBackEnd() {}

void R_ServiceMainThreadStep() {}

void R_UnbindAllImages() {}

// No render commands exist yet: each hand-off is finished as soon as it arrives.
void RB_BackendThread(unsigned)
{
    // The thread may hold the device from an interrupted frame.
    R_ReleaseDeviceLock();
    for (;;)
    {
        Sys_SetEvent(EVENT_BACKEND_DONE);
        Sys_SetEvent(EVENT_BACKEND_FRAME_FINISHED);
        Sys_WaitForEvent(EVENT_BACKEND_WORK, INFINITE);
    }
}

Material *Material_Register(const char *, int)
{
    return &rg_defaultMaterial;
}

const char *Material_GetName(const Material *material)
{
    return material ? material->name : "";
}

XModel *R_FindOrLoadModel(const char *)
{
    return nullptr;
}

void R_EnumMaterials(void (*)(Material *, void *), void *) {}

void R_EnumTechniqueSets(void (*)(MaterialTechniqueSet *, void *), void *) {}

void R_EnumImages(void (*)(GfxImage *, void *), void *) {}

void R_SetMaterialListChanged() {}

void R_SetAssetsChanged() {}


void R_UnloadTechniqueSet(MaterialTechniqueSet *) {}

void R_UnloadImage(GfxImage *) {}

void R_LoadPendingImage(GfxImage *) {}

bool R_IsFrameFenceDone(int)
{
    return true;
}

void R_WaterImageJob(void *) {}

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

GfxWorld *R_GetCurrentWorld()
{
    return nullptr;
}

void R_ReleaseStaticModelLighting() {}
