// Stand-in: the loaded world's material list and water images, until the world loader keeps them (tests fill them).
#include <stdio.h>

#include "core/core.h"

#include "renderer/material/r_material_build_local.h"
#include "renderer/r_image.h"
#include "renderer/r_local.h"

namespace
{
// Keeps a borrowed material list with its count and version, answers bounds-checked queries on it,
// and separately builds the arrays and image of a water definition.
Material *const *s_worldMaterials;
int s_worldMaterialCount;
int s_worldVersion;
int s_waterImageCount;
}   // namespace

// The array is not copied, so it must outlive its use here. A null list or a count below 1 is
// stored as 0, which makes every index out of range.
void R_SetWorldMaterialsForTest(Material *const *materials, int count, int version)
{
    s_worldMaterials = materials;
    s_worldMaterialCount = materials && count > 0 ? count : 0;
    s_worldVersion = version;
}

int R_GetWorldMaterialCount()
{
    return s_worldMaterialCount;
}

Material *R_GetWorldMaterial(int index)
{
    return index >= 0 && index < s_worldMaterialCount ? s_worldMaterials[index] : nullptr;
}

int R_GetWorldVersion()
{
    return s_worldVersion;
}

// Each grid cell gets one h0 and one omega entry, so M and N must be set beforehand; N becomes the
// width and M the height.
bool R_CreateWaterImage(MaterialWaterDef *water, int imageTrack)
{
    const int cells = water->M * water->N;
    water->h0 = (GfxComplex *)Hunk_AllocAlign(8, cells * (int)sizeof(GfxComplex));
    water->omega = (float *)Hunk_AllocAlign(4, cells * (int)sizeof(float));
    char name[32];
    snprintf(name, sizeof(name), "$water_%i", s_waterImageCount++);
    GfxImage *image = R_AllocImage(name, R_IMAGE_SOURCE_WATER, R_IMAGE_SEMANTIC_WATER, (uint8_t)imageTrack);
    image->width = (uint16_t)water->N;
    image->height = (uint16_t)water->M;
    image->depth = 1;
    // Without a device the image still gets its name and size, but no texture is created here.
    if (r_dx.device)
        R_Create2DTexture(image, R_IMAGE_FLAG_DYNAMIC | R_IMAGE_FLAG_NOPICMIP, water->N, water->M, 1, D3DFMT_L8);
    water->image = image;
    return true;
}
