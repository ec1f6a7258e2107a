// TEMPORARY link stubs for the built-in images until that branch is merged;
// every call fails loudly.
#include "core/core.h"
#include "renderer/r_image.h"

GfxImage *R_CreateBuiltInImage(const char *name, uint8_t, uint8_t)
{
    Com_PrintError(CON_CHANNEL_GFX, "ERROR: Unknown built-in image '%s'", name);
    return nullptr;
}

void R_InitBuiltInImages() {}
