// The renderer's systems that need the device: images, shaders, materials,
// the scene's settings, water and debug drawing.
#include "renderer/r_local.h"

#include "renderer/material/r_code_techsets.h"

#include "core/core.h"

namespace
{
Material *r_lightDynamicMaterial;
} // namespace

void R_InitRenderSystems()
{
    R_InitImages();
    if (!Dvar_GetBool("useFastFile"))
        R_LoadShaderLibrary();
    R_RegisterCodeTechniqueSets();
    r_lightDynamicMaterial = Material_Register("light_dynamic", 0);
    R_ClearSceneSettings();
    R_WaterInit();
    R_InitDebugDraw();
    r_dx.rendererInitialized = true;
}
