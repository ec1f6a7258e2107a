// The renderer's systems that need the device: images, shaders, materials,
// the scene's settings, water and debug drawing.
#include "renderer/r_local.h"
#include "renderer/material/r_shader_local.h"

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
    R_RegisterCodeMaterials();
    r_lightDynamicMaterial = Material_Register("light_dynamic", 0);
    // A run that ends without shutting down still leaves the start's shader
    // files to the next.
    Material_SaveShaderFiles();
    R_ClearSceneSettings();
    R_WaterInit();
    R_InitDebugDraw();
    r_dx.rendererInitialized = true;
}
