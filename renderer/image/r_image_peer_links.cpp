// TEMPORARY link stubs for the image file readers and built-in images until
// those branches are merged; every call fails loudly.
#include "core/core.h"
#include "renderer/r_image.h"

bool Image_LoadFromFile(GfxImage *image, ImageOpenFunc)
{
    Com_PrintError(CON_CHANNEL_GFX, "ERROR: image '%s' is missing\n", image->name);
    return false;
}

GfxImage *R_CreateBuiltInImage(const char *name, uint8_t, uint8_t)
{
    Com_PrintError(CON_CHANNEL_GFX, "ERROR: Unknown built-in image '%s'", name);
    return nullptr;
}

void R_InitBuiltInImages() {}
