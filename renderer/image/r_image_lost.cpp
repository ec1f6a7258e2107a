// Images around a lost device: the textures in default video memory go before
// the reset and every image without a texture is made again after it.
#include "renderer/r_image.h"

#include "core/core.h"
#include "renderer/r_local.h"
#include "renderer/renderer.h"

namespace
{
void R_ReleaseLostImage(GfxImage *image, void *)
{
    if (image->source >= R_IMAGE_SOURCE_WATER)
        R_ReleaseImage(image);
}

void R_ReloadLostImage(GfxImage *image, void *)
{
    if (image->texture.basemap)
        return;
    if (image->source == R_IMAGE_SOURCE_FILE)
    {
        if (image->delayLoadPixels)
            return;
        if (!Image_LoadFromFile(image))
            R_SetDefaultImageTexture(image);
        if (!image->texture.basemap)
            Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Couldn't load image '%s' to recover from a lost device",
                      image->name);
    }
    else if (image->source == R_IMAGE_SOURCE_WATER)
        R_Create2DTexture(image, R_IMAGE_FLAG_DYNAMIC | R_IMAGE_FLAG_NOPICMIP, image->width, image->height, 1,
                          D3DFMT_L8);
    else if (image->source < R_IMAGE_SOURCE_WATER)
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "No way to recover image '%s' from a lost device", image->name);
}
} // namespace

// The code images are the render targets', which make them again themselves.
void R_ReleaseLostImages()
{
    R_EnumImages(R_ReleaseLostImage, nullptr);
}

void R_ReloadLostImages()
{
    R_EnumImages(R_ReloadLostImage, nullptr);
}
