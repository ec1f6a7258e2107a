// The material system's share of device loss and of renderer shutdown.
#include "renderer/material/r_material_local.h"
#include "renderer/material/r_shader_local.h"
#include "renderer/material/r_techset_local.h"

void Material_ReleaseAll()
{
    Material_ReleaseAllTechniqueSets();
}

void Material_ReloadAll()
{
    Material_ReloadAllTechniqueSets();
}

// The registries empty in dependency order: a set's passes are released
// while their vertex declarations and shaders still exist.
void Material_Shutdown()
{
    // The next run takes the shader files it read from the snapshot.
    Material_SaveShaderFiles();
    Material_ClearStateMaps();
    Material_ClearTechniqueSets();
    Material_ClearTechniques();
    Material_ClearTechniqueRegistries();
    Material_ClearShaderRegistries();
    Material_ClearRegistry();
}
