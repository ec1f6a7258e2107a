// The code images and the few image calls the render targets make before the
// image system exists: a texture through the device, one level, in the
// default pool.
#include "renderer/r_image.h"

#include "core/core.h"
#include "renderer/r_local.h"

GfxImage r_codeImages[R_CODE_IMAGE_COUNT];
const char *const r_codeImageNames[R_CODE_IMAGE_COUNT] = {
    "$shadow_cookie",
    "$shadow_cookie_blur",
    "$shadowmap_sun",
    "$shadowmap_spot",
    "$floatz",
    "$post_effect_src",
    "$post_effect_godrays",
    "$post_effect_0",
    "$post_effect_1",
    "$pingpong_0",
    "$pingpong_1",
    "$resolved_scene",
    "$savedscreen",
    "$raw",
    "$model_lighting",
};

// Stand-in until the image table exists: there is no table to enter.
void R_EnterImageInTable(GfxImage *) {}

// Stand-in until the image system exists: 2-D textures only, no mipmaps.
HRESULT R_CreateImageTexture(GfxImage *image, int width, int height, int depth, unsigned flags, D3DFORMAT format)
{
    image->width = (uint16_t)width;
    image->height = (uint16_t)height;
    image->depth = (uint16_t)depth;
    if (!r_loadForRenderer->current.enabled)
        return D3D_OK;
    DWORD usage = 0;
    if (flags & R_IMAGE_FLAG_RENDER_TARGET)
        usage = format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D16 ? D3DUSAGE_DEPTHSTENCIL
                                                                                         : D3DUSAGE_RENDERTARGET;
    UINT levels = (flags & R_IMAGE_FLAG_NOMIPMAPS) ? 1 : 0;
    image->mapType = R_IMAGE_MAPTYPE_2D;
    image->texture.map = nullptr;
    return r_dx.device->CreateTexture(width, height, levels, usage, format, usage ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED,
                                      &image->texture.map, nullptr);
}

// Stand-in until the texture-memory accounting exists.
void Image_TrackRenderTargetMemory(GfxImage *, int, int, int, D3DFORMAT) {}

// Stand-in until the image system exists: no memory totals to change.
void R_ReleaseImage(GfxImage *image)
{
    if (image->texture.basemap)
    {
        image->texture.basemap->Release();
        image->texture.basemap = nullptr;
        image->cardMemory[0] = 0;
        image->cardMemory[1] = 0;
    }
    image->mapType = 0;
}
