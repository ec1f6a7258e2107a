// The renderer's image record and the code images that the render targets
// draw into. Until the image system lands, the image table entry, the texture
// creation and the memory accounting are the few calls below.
#pragma once

#include <d3d9.h>
#include <stddef.h>
#include <stdint.h>

// A named texture; asset zones store it in this layout, followed in memory
// by its name when registered.
struct GfxImage
{
    int mapType;   // 0 none, 3 2-D, 4 volume, 5 cube
    union
    {
        IDirect3DBaseTexture9 *basemap;
        IDirect3DTexture9 *map;
        IDirect3DVolumeTexture9 *volmap;
        IDirect3DCubeTexture9 *cubemap;
        void *loadDef;   // while a zone image loads
    } texture;
    uint8_t picmip[2];   // this machine, the lowest machine the game supports ("min_pc")
    uint8_t noPicmip;
    uint8_t semantic;
    uint8_t category;
    uint8_t pad[3];
    int cardMemory[2];
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    uint8_t source;   // 6: render target
    uint8_t delayLoadPixels;
    const char *name;
};
static_assert(sizeof(GfxImage) == 36, "GfxImage layout");
static_assert(offsetof(GfxImage, cardMemory) == 16 && offsetof(GfxImage, width) == 24 &&
                  offsetof(GfxImage, source) == 30 && offsetof(GfxImage, name) == 32,
              "GfxImage field offsets");

enum
{
    R_IMAGE_MAPTYPE_2D = 3,
    R_IMAGE_SOURCE_RENDER_TARGET = 6,
    R_IMAGE_FLAG_NOPICMIP = 0x1,
    R_IMAGE_FLAG_NOMIPMAPS = 0x2,
    R_IMAGE_FLAG_RENDER_TARGET = 0x20000,
};

// The code images, in static storage and never freed.
enum RCodeImage
{
    R_CODE_IMAGE_SHADOW_COOKIE,
    R_CODE_IMAGE_SHADOW_COOKIE_BLUR,
    R_CODE_IMAGE_SHADOWMAP_SUN,
    R_CODE_IMAGE_SHADOWMAP_SPOT,
    R_CODE_IMAGE_FLOATZ,
    R_CODE_IMAGE_POST_EFFECT_SRC,
    R_CODE_IMAGE_POST_EFFECT_GODRAYS,
    R_CODE_IMAGE_POST_EFFECT_0,
    R_CODE_IMAGE_POST_EFFECT_1,
    R_CODE_IMAGE_PINGPONG_0,
    R_CODE_IMAGE_PINGPONG_1,
    R_CODE_IMAGE_RESOLVED_SCENE,
    R_CODE_IMAGE_SAVEDSCREEN,
    R_CODE_IMAGE_RAW,
    R_CODE_IMAGE_MODEL_LIGHTING,
    R_CODE_IMAGE_COUNT,
};
extern GfxImage r_codeImages[R_CODE_IMAGE_COUNT];
extern const char *const r_codeImageNames[R_CODE_IMAGE_COUNT];

// Enters an image in the name table at the free slot of its name.
void R_EnterImageInTable(GfxImage *image);
// Makes the image's texture (flags as the image creation flags); the result
// is the device's, so that a caller that cannot go on without the texture
// can say why it failed.
HRESULT R_CreateImageTexture(GfxImage *image, int width, int height, int depth, unsigned flags, D3DFORMAT format);
void Image_TrackRenderTargetMemory(GfxImage *image, int width, int height, int levelShift, D3DFORMAT format);
// Releases the image's texture and its memory; the record stays.
void R_ReleaseImage(GfxImage *image);
