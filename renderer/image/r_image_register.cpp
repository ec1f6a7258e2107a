// Registration and lookup of images by name, the picmip choice, the default
// texture of an image without pixels and the image start-up.
#include "renderer/r_image.h"

#include <stdlib.h>

#include <algorithm>

#include "core/core.h"
#include "database/database.h"
#include "renderer/device/r_dvars.h"
#include "renderer/image/r_image_local.h"
#include "renderer/r_local.h"

// Turns an image name into a GfxImage: an image already known is returned, a name that starts with
// '$' goes to the built-in images, and another name is allocated and loaded from its file. The
// r_imagePicmip values, chosen at start-up from memory sizes or settings, are handed out by
// semantic to reduce the textures. R_InitImages therefore chooses them before it makes images, and
// it makes the built-in images before it loads the pending file images.
int r_imagePicmip[3];
volatile long r_imageFileBytes;

namespace
{
int (*rg_videoMemoryQuery)();

// Returns 0 when the variable is missing or has another type, and the automatic choice in
// R_ChoosePicmip then applies its strongest memory floor.
int R_SystemMemoryMB()
{
    const Dvar *dvar = Dvar_FindVar("sys_sysMB");
    if (!dvar)
        return 0;
    if (dvar->type == DVAR_TYPE_INT)
        return dvar->current.integer;
    return dvar->type == DVAR_TYPE_STRING ? atoi(dvar->current.string) : 0;
}
} // namespace

void R_SetVideoMemoryQuery(int (*query)())
{
    rg_videoMemoryQuery = query;
}

int R_GetVideoMemory()
{
    if (rg_videoMemoryQuery)
        return rg_videoMemoryQuery();
    // The device reports bytes; the shift by 20 gives whole megabytes, and without a device the
    // result is 0.
    return r_dx.device ? (int)(r_dx.device->GetAvailableTextureMem() >> 20) : 0;
}

void R_ChoosePicmip()
{
    int videoMB = R_GetVideoMemory();
    int systemMB = R_SystemMemoryMB();
    const Dvar *generate = Dvar_FindVar("r_reflectionProbeGenerate");
    if (generate && generate->current.enabled)
    {
        Com_Printf(CON_CHANNEL_GFX, "Picmip is set to lowest quality for generating reflections.\n");
        r_imagePicmip[0] = r_imagePicmip[1] = r_imagePicmip[2] = 2;
        return;
    }
    if (r_picmip_manual->current.enabled)
    {
        Com_Printf(CON_CHANNEL_GFX, "Picmip is set manually.\n");
        r_imagePicmip[0] = r_picmip->current.integer;
        r_imagePicmip[1] = r_picmip_bump->current.integer;
        r_imagePicmip[2] = r_picmip_spec->current.integer;
    }
    else
    {
        Com_Printf(CON_CHANNEL_GFX, "Texture detail is set automatically.\n");
        // Each comparison yields 0 or 1. With 256 MB of video memory the values are 0, 1, 1; a
        // system with 512 MB then has a floor of 1, which raises them to 1, 1, 1 and prints the
        // notice.
        r_imagePicmip[0] = videoMB < 200;
        r_imagePicmip[1] = videoMB < 300;
        r_imagePicmip[2] = videoMB < 450;
        int floor = systemMB <= 384 ? 2 : systemMB <= 640 ? 1 : 0;
        bool raised = false;
        for (int &value : r_imagePicmip)
        {
            if (value < floor)
            {
                value = floor;
                raised = true;
            }
        }
        if (raised)
            Com_Printf(CON_CHANNEL_GFX,
                       "Reducing texture detail based on total system memory of %i MB to improve load times.\n",
                       systemMB);
        Dvar_SetInt(r_picmip, r_imagePicmip[0], DVAR_SOURCE_INTERNAL);
        Dvar_SetInt(r_picmip_bump, r_imagePicmip[1], DVAR_SOURCE_INTERNAL);
        Dvar_SetInt(r_picmip_spec, r_imagePicmip[2], DVAR_SOURCE_INTERNAL);
    }
    // This comes after the settings are written, so r_picmip_spec keeps its own value while
    // specular maps use 3. It also overrides the manual choice, but not the one for reflections,
    // which returned earlier.
    if (!r_specular->current.enabled || r_rendererInUse->current.integer == 0)
        r_imagePicmip[2] = 3;
    Com_Printf(CON_CHANNEL_GFX, "Using picmip %i on most textures, %i on normal maps, and %i on specular maps\n",
               r_imagePicmip[0], r_imagePicmip[1], r_imagePicmip[2]);
}

void R_PicmipForSemantic(uint8_t semantic, uint8_t picmip[2])
{
    int rule;
    if (semantic == R_IMAGE_SEMANTIC_NORMAL)
        rule = 1;
    else if (semantic == R_IMAGE_SEMANTIC_SPECULAR)
        rule = 2;
    else if (semantic == R_IMAGE_SEMANTIC_COLOR || (semantic >= 11 && semantic <= 27))
        rule = 0;
    else
    {
        picmip[0] = picmip[1] = 0;
        return;
    }
    // The clamp holds a manual setting within 0 to 3 before it serves as a shift. Entry 1 is the
    // fixed reduction behind the min_pc size.
    picmip[0] = (uint8_t)std::clamp(r_imagePicmip[rule], 0, 3);
    picmip[1] = 2;
}

GfxImage *Image_FindExisting(const char *name)
{
    if (useFastFile && useFastFile->current.enabled)
        return (GfxImage *)DB_FindAssetHeader(ASSET_TYPE_IMAGE, name).data;
    return R_FindImageByName(name);
}

GfxImage *Image_Register(const char *name, uint8_t semantic, uint8_t category)
{
    GfxImage *image = Image_FindExisting(name);
    // The first registration decides: semantic and category are ignored for a name that already
    // exists.
    if (image)
        return image;
    if (name[0] == '$')
        image = R_CreateBuiltInImage(name, semantic, category);
    else
    {
        image = R_AllocImage(name, R_IMAGE_SOURCE_FILE, semantic, category);
        if (!Image_LoadFromFile(image))
            image = nullptr;
    }
    if (!image)
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: failed to load image '%s'\n", name);
    return image;
}

void R_SetDefaultImageTexture(GfxImage *image)
{
    GfxImage *fallback = image->semantic == R_IMAGE_SEMANTIC_NORMAL     ? r_builtInImages.identityNormalMap
                         : image->semantic == R_IMAGE_SEMANTIC_SPECULAR ? r_builtInImages.black
                                                                         : r_builtInImages.white;
    if (!fallback || !fallback->texture.basemap)
        return;
    image->mapType = R_IMAGE_MAPTYPE_2D;
    image->texture.map = fallback->texture.map;
    // The texture is shared, so the image takes its own reference; without it, R_ReleaseImage on
    // this image would give up a reference that belongs to the fallback.
    image->texture.map->AddRef();
}

void Image_Reload(GfxImage *image)
{
    R_ReleaseImage(image);
    if (!Image_LoadFromFile(image))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "failed to load image '%s'", image->name);
}

void R_InitImages()
{
    R_ChoosePicmip();
    // With fast files the built-in images are zone images themselves.
    R_MakePendingZoneImages();
    R_InitBuiltInImages();
    R_LoadPendingZoneImageFiles();
    R_InitCodeImageTable();
    if (r_dx.device && r_builtInImages.white && r_builtInImages.white->texture.basemap)
    {
        int changed = R_AcquireDeviceLock();
        for (int sampler = 0; sampler < R_MAX_SAMPLERS; ++sampler)
        {
            // The cached state is set along with the device, so that the two agree on what is
            // bound.
            gfxCmdBufState.texture[sampler] = r_builtInImages.white->texture.basemap;
            R_SetTexture(r_dx.device, sampler, r_builtInImages.white->texture.basemap);
        }
        if (changed)
            R_ReleaseDeviceLock();
    }
    R_EnterCodeImage(R_CODE_IMAGE_RAW, R_IMAGE_SOURCE_CODE);
}
