// Reloading a material's images from their files: all of them on request
// ("reloadmaterialtextures"), or those whose picmip the settings changed
// ("r_applyPicmip"). Only images read from files can be read again; built-in,
// code and render-target images keep their textures.
#include "renderer/material/r_material_registry_local.h"

#include "core/core.h"
#include "renderer/r_image.h"

namespace
{
bool IsReloadable(const MaterialTextureDef &texture)
{
    return texture.semantic != R_IMAGE_SEMANTIC_WATER && texture.u.image &&
           texture.u.image->source == R_IMAGE_SOURCE_FILE;
}

// The smallest image pointer above the previous one, so that an image that
// several textures share is reloaded once.
GfxImage *NextImage(const Material *material, const GfxImage *previous)
{
    GfxImage *next = nullptr;
    for (int i = 0; i < material->textureCount; ++i)
    {
        const MaterialTextureDef &texture = material->textureTable[i];
        if (!IsReloadable(texture))
            continue;
        GfxImage *image = texture.u.image;
        if ((!previous || image > previous) && (!next || image < next))
            next = image;
    }
    return next;
}
} // namespace

void Material_ReloadTextures(Material *material)
{
    if (!material || !material->textureTable)
        return;
    for (GfxImage *image = NextImage(material, nullptr); image; image = NextImage(material, image))
        Image_Reload(image);
}

void Material_ReloadChangedPicmip(Material *material)
{
    if (!material || !material->textureTable)
        return;
    for (int i = 0; i < material->textureCount; ++i)
    {
        const MaterialTextureDef &texture = material->textureTable[i];
        if (!IsReloadable(texture) || texture.u.image->noPicmip)
            continue;
        GfxImage *image = texture.u.image;
        uint8_t picmip[2];
        R_PicmipForSemantic(image->semantic, picmip);
        if (picmip[0] != image->picmip[0])
            Image_Reload(image);
    }
}

void R_ReloadMaterialTextures_f()
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_GFX, "Usage: reloadmaterialtextures <materialname>\n");
        return;
    }
    const char *name = Cmd_Argv(1);
    Material *material = Material_FindLoose(name);
    if (!material)
    {
        Com_Printf(CON_CHANNEL_GFX, "ReloadMaterialTextures: Material '%s' is not currently loaded.\n", name);
        return;
    }
    // No sampler may hold a texture that is about to be released. The lock
    // is not held over the reload, whose failure unwinds.
    const int changed = R_AcquireDeviceLock();
    R_BindWhiteToAllSamplers();
    if (changed)
        R_ReleaseDeviceLock();
    Material_ReloadTextures(material);
}
