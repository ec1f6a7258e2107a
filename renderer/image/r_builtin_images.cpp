// Built-in images: small textures made by code, named with a leading "$",
// and the default image slots the renderer keeps six of them in.
#include <string.h>

#include "core/core.h"
#include "renderer/device/r_dvars.h"
#include "renderer/image/r_builtin_local.h"
#include "renderer/r_image.h"
#include "renderer/r_local.h"

// Makes small textures from code and keeps pointers to some of them. A name is matched against a
// fixed table whose row gives a generator and a texel; the generator sets up the freshly allocated
// image and uploads its only level. The default slots do not call that path directly: they are
// filled by name through the image lookup.
GfxBuiltInImages r_builtInImages;

namespace
{
enum
{
    R_BUILTIN_FLAGS = R_IMAGE_FLAG_NOPICMIP | R_IMAGE_FLAG_NOMIPMAPS,
};

// One A8R8G8B8 texel: alpha in the high byte, blue in the low byte.
constexpr uint32_t Texel(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// The size is set before the early return, so with r_loadForRenderer off the image still reports
// its dimensions but gets no texture.
void R_UploadBuiltIn(GfxImage *image, int width, int height, D3DFORMAT format, const void *pixels)
{
    image->width = (uint16_t)width;
    image->height = (uint16_t)height;
    image->depth = 1;
    if (!r_loadForRenderer->current.enabled)
        return;
    // A device that refuses the texture leaves the image without one.
    if (FAILED(R_Create2DTexture(image, R_BUILTIN_FLAGS, width, height, 1, format)) || !image->texture.basemap)
        return;
    Image_TrackTextureMemory(image, R_BUILTIN_FLAGS, format, width, height, 1);
    Image_UploadLevel(format, 0, static_cast<const uint8_t *>(pixels), image, 0);
}

void R_MakeTexelImage(GfxImage *image, uint32_t texel)
{
    // One texel is the whole level, so its address serves as the pixel data; in little-endian
    // memory it already lies as B, G, R, A.
    R_UploadBuiltIn(image, 1, 1, D3DFMT_A8R8G8B8, &texel);
}

void R_MakePixelCostImage(GfxImage *image, uint32_t)
{
    uint8_t ramp[R_PIXEL_COST_RAMP_BYTES];
    R_BuildPixelCostRamp(ramp);
    R_UploadBuiltIn(image, R_PIXEL_COST_RAMP_BYTES / 4, 1, D3DFMT_X8R8G8B8, ramp);
}

void R_MakeOutdoorImage(GfxImage *image, uint32_t)
{
    // 262144 bytes, one per L8 texel. The upload sits inside the condition so that a failed
    // creation still reaches the free below.
    uint8_t *mask = static_cast<uint8_t *>(Hunk_AllocateTempMemory(R_OUTDOOR_MASK_BYTES));
    R_BuildOutdoorMask(mask);
    if (SUCCEEDED(R_CreateImageTexture(image, R_OUTDOOR_MASK_SIDE, R_OUTDOOR_MASK_SIDE, 1, R_BUILTIN_FLAGS,
                                       D3DFMT_L8)) &&
        image->texture.basemap)
        Image_UploadLevel(D3DFMT_L8, 0, mask, image, 0);
    Hunk_FreeTempMemory(mask);
}

struct BuiltInImage
{
    const char *name;
    void (*generate)(GfxImage *image, uint32_t texel);
    uint32_t texel;
};

// Only R_MakeTexelImage reads the texel, so the last two rows pass 0. $identitynormalmap packs to
// 0x808080FF, very nearly the +z normal once unpacked to -1..1.
const BuiltInImage s_builtInImages[] = {
    {"$white", R_MakeTexelImage, Texel(255, 255, 255, 255)},
    {"$black", R_MakeTexelImage, Texel(0, 0, 0, 255)},
    {"$blank", R_MakeTexelImage, Texel(0, 0, 0, 0)},
    {"$gray", R_MakeTexelImage, Texel(128, 128, 128, 128)},
    {"$identitynormalmap", R_MakeTexelImage, Texel(128, 128, 255, 128)},
    {"$outdoor", R_MakeOutdoorImage, 0},
    {"$pixelcostcolorcode", R_MakePixelCostImage, 0},
};
} // namespace

// Does not look for an earlier image of that name, so each call with a known name asks for a new
// one; an unknown name allocates nothing and gives null.
GfxImage *R_CreateBuiltInImage(const char *name, uint8_t semantic, uint8_t category)
{
    for (const BuiltInImage &row : s_builtInImages)
    {
        if (strcmp(row.name, name) != 0)
            continue;
        GfxImage *image = R_AllocImage(name, R_IMAGE_SOURCE_BUILTIN, semantic, category);
        row.generate(image, row.texel);
        return image;
    }
    Com_PrintError(8, "ERROR: Unknown built-in image '%s'", name);
    return nullptr;
}

void R_InitBuiltInImages()
{
    struct Slot
    {
        const char *name;
        GfxImage **image;
    };
    // $outdoor is in the table above but has no slot here.
    const Slot slots[] = {
        {"$white", &r_builtInImages.white},
        {"$black", &r_builtInImages.black},
        {"$blank", &r_builtInImages.blank},
        {"$gray", &r_builtInImages.gray},
        {"$identitynormalmap", &r_builtInImages.identityNormalMap},
        {"$pixelcostcolorcode", &r_builtInImages.pixelCostColorCode},
    };
    const bool fastFile = Dvar_GetBool("useFastFile");
    for (const Slot &slot : slots)
        *slot.image = fastFile ? Image_FindExisting(slot.name) : Image_Register(slot.name, 1, 0);
}
