// The render targets: the frame buffer, the resolved scene and its copies,
// the floating-point depth copy, the shadow maps and cookies and the
// quarter-size post-effect targets, with the depth-stencil surfaces they
// share. Made after the device and released before every reset. The rest of
// the renderer takes every target for granted once they exist, so a target
// or surface that cannot be made ends start-up.
#include <string.h>

#include "core/core.h"
#include "renderer/r_image.h"
#include "renderer/r_local.h"

// Each entry owns one reference on every surface it names, even where several entries name the
// same surface; R_ShutdownRenderTargets releases entry by entry and depends on this. An entry that
// was not made stays all zero.
GfxRenderTarget gfxRenderTargets[R_RENDERTARGET_COUNT];
uint8_t r_renderTargetNeedsClear[R_RENDERTARGET_COUNT];
const uint8_t r_renderTargetIsFull[R_RENDERTARGET_COUNT] = {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0};
const char *const r_renderTargetNames[R_RENDERTARGET_COUNT] = {
    "R_RENDERTARGET_SAVED_SCREEN",
    "R_RENDERTARGET_FRAME_BUFFER",
    "R_RENDERTARGET_SCENE",
    "R_RENDERTARGET_SCENE_NV_NULLCOLOR",
    "R_RENDERTARGET_RESOLVED_POST_SUN",
    "R_RENDERTARGET_RESOLVED_SCENE",
    "R_RENDERTARGET_FLOAT_Z",
    "R_RENDERTARGET_DYNAMICSHADOWS",
    "R_RENDERTARGET_PINGPONG_0",
    "R_RENDERTARGET_PINGPONG_1",
    "R_RENDERTARGET_SHADOWCOOKIE",
    "R_RENDERTARGET_SHADOWCOOKIE_BLUR",
    "R_RENDERTARGET_POST_EFFECT_SRC",
    "R_RENDERTARGET_POST_EFFECT_GODRAYS",
    "R_RENDERTARGET_POST_EFFECT_0",
    "R_RENDERTARGET_POST_EFFECT_1",
    "R_RENDERTARGET_SHADOWMAP_SUN",
    "R_RENDERTARGET_SHADOWMAP_SPOT",
};

namespace
{
enum
{
    R_SHADOW_COOKIE_SIZE = 128,
    R_SUN_SHADOW_TILE = 1024,
    R_SUN_SHADOW_TILES = 2,
    R_SPOT_SHADOW_TILE = 512,
    R_SPOT_SHADOW_TILES = 4,
    R_RENDER_TARGET_IMAGE_FLAGS = R_IMAGE_FLAG_RENDER_TARGET | R_IMAGE_FLAG_NOMIPMAPS | R_IMAGE_FLAG_NOPICMIP,
};

// The depth-stencil surface of the targets that do not multisample: the
// frame buffer's own when it does not either. Each target holds its own
// reference; this pointer holds none.
IDirect3DSurface9 *rg_sharedDepthStencil;

// Callers carry on without a check after this, so it must not return; R_FatalInitError ends the
// process.
[[noreturn]] void R_TargetFailed(GfxRenderTargetId id, const char *what, int width, int height, HRESULT hr)
{
    R_FatalInitError(va("Couldn't create the %s of %s (%i x %i): %s", what, r_renderTargetNames[id], width, height,
                        R_ErrorDescription(hr)));
}

int R_TargetDimension(int size)
{
    return size < 2 ? 1 : size;
}

// Rounds down but stays at 1 or more: 1280 gives 320, 10 gives 2, and 3 gives 1 where plain
// division would give 0.
int R_QuarterDimension(int size)
{
    return size < 8 ? 1 : size / 4;
}

// The shared depth-stencil surface with a reference for the caller.
IDirect3DSurface9 *R_TakeSharedDepthStencil(GfxRenderTargetId id)
{
    if (rg_sharedDepthStencil)
    {
        rg_sharedDepthStencil->AddRef();
        return rg_sharedDepthStencil;
    }
    // Without multisampling the frame buffer's depth surface suits the other targets too. The
    // reference added is the caller's; the frame buffer keeps its own. The frame buffer target
    // must exist by now, for its surface here and for its size below.
    if (r_dx.multiSampleType == D3DMULTISAMPLE_NONE)
    {
        rg_sharedDepthStencil = gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].surface.depthStencil;
        rg_sharedDepthStencil->AddRef();
        return rg_sharedDepthStencil;
    }
    // The first taker keeps the creation reference.
    int width = gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].width;
    int height = gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].height;
    // Direct3D 9 wants colour and depth surfaces that are bound together to have the same
    // multisample type, so a multisampled frame buffer can't share its depth surface with plain
    // textures.
    HRESULT hr = r_dx.device->CreateDepthStencilSurface(width, height, r_dx.depthStencilFormat, D3DMULTISAMPLE_NONE, 0,
                                                        FALSE, &rg_sharedDepthStencil, nullptr);
    if (FAILED(hr))
        R_TargetFailed(id, "shared depth-stencil surface", width, height, hr);
    return rg_sharedDepthStencil;
}

// Gives a code image its render-target texture and the target its size and
// level-0 surface.
void R_CreateImageTarget(GfxRenderTargetId id, RCodeImage codeImage, int width, int height, D3DFORMAT format)
{
    GfxImage *image = R_EnterCodeImage(codeImage, R_IMAGE_SOURCE_RENDER_TARGET);
    HRESULT hr = R_CreateImageTexture(image, width, height, 1, R_RENDER_TARGET_IMAGE_FLAGS, format);
    if (FAILED(hr))
        R_TargetFailed(id, "texture", width, height, hr);
    GfxRenderTarget *target = &gfxRenderTargets[id];
    target->image = image;
    target->width = width;
    target->height = height;
    if (image->texture.map)
    {
        // GetSurfaceLevel adds a reference, which the target owns apart from the texture's own.
        // Without a texture the target still gets its size and image, and `color` stays as it was.
        hr = image->texture.map->GetSurfaceLevel(0, &target->surface.color);
        if (FAILED(hr))
            R_TargetFailed(id, "surface", width, height, hr);
    }
    Image_TrackRenderTargetMemory(image, width, height, 0, format);
}

void R_CreateColorTarget(GfxRenderTargetId id, RCodeImage codeImage, int width, int height, D3DFORMAT format)
{
    R_CreateImageTarget(id, codeImage, width, height, format);
    gfxRenderTargets[id].surface.depthStencil = R_TakeSharedDepthStencil(id);
}

// A shadow map: with hardware depth comparison the texture is the depth
// surface and a colour surface goes with it; with floating-point depth the
// texture is the colour surface and a depth surface goes with it.
void R_CreateShadowMapTarget(GfxRenderTargetId id, RCodeImage codeImage, int tileSize, int tileCount)
{
    // Tiles are stacked downwards: the sun map is 1024 x 2048 for two tiles, the spot map 512 x
    // 2048 for four.
    int width = tileSize;
    int height = tileSize * tileCount;
    R_CreateImageTarget(id, codeImage, width, height, r_dx.shadowMap.shadowMapFormat);
    GfxRenderTargetSurface *surface = &gfxRenderTargets[id].surface;
    D3DFORMAT companion = r_dx.shadowMap.companionFormat;
    HRESULT hr;
    if (r_dx.shadowMap.technique == R_SHADOW_TECH_HARDWARE)
    {
        // The texture's surface moves to the depth slot and its reference moves with it, so there
        // is no AddRef. The companion then fills the emptied colour slot, as Direct3D 9 does not
        // accept a null colour target at index 0.
        surface->depthStencil = surface->color;
        surface->color = nullptr;
        hr = r_dx.device->CreateRenderTarget(width, height, companion, D3DMULTISAMPLE_NONE, 0, FALSE, &surface->color,
                                             nullptr);
        if (FAILED(hr))
            R_TargetFailed(id, "colour surface", width, height, hr);
    }
    else
    {
        hr = r_dx.device->CreateDepthStencilSurface(width, height, companion, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                    &surface->depthStencil, nullptr);
        if (FAILED(hr))
            R_TargetFailed(id, "depth-stencil surface", width, height, hr);
    }
}

void R_CreateShadowCookieTargets()
{
    const int size = R_SHADOW_COOKIE_SIZE;
    R_CreateImageTarget(R_RENDERTARGET_SHADOWCOOKIE, R_CODE_IMAGE_SHADOW_COOKIE, size, size, D3DFMT_A8R8G8B8);
    // D24S8 is the fallback when the floating-point depth format can't be used with the cookie's
    // A8R8G8B8 colour.
    D3DFORMAT format = R_IsFloatDepthStencilUsable() ? D3DFMT_D24FS8 : D3DFMT_D24S8;
    IDirect3DSurface9 **depth = &gfxRenderTargets[R_RENDERTARGET_SHADOWCOOKIE].surface.depthStencil;
    HRESULT hr =
        r_dx.device->CreateDepthStencilSurface(size, size, format, D3DMULTISAMPLE_NONE, 0, FALSE, depth, nullptr);
    if (FAILED(hr))
        Com_Error(ERR_FATAL, "Couldn't create a %i x %i depth-stencil surface: %s\n", size, size,
                  R_ErrorDescription(hr));
    R_CreateImageTarget(R_RENDERTARGET_SHADOWCOOKIE_BLUR, R_CODE_IMAGE_SHADOW_COOKIE_BLUR, size, size, D3DFMT_A8R8G8B8);
    (*depth)->AddRef();
    // Both cookies use one depth surface, as they have the same size; the AddRef gives the blur
    // entry a reference of its own, which shutdown releases separately.
    gfxRenderTargets[R_RENDERTARGET_SHADOWCOOKIE_BLUR].surface.depthStencil = *depth;
}

void R_CreateFrameBufferTarget()
{
    GfxRenderTarget *target = &gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER];
    target->width = R_TargetDimension(vidConfig.displayWidth);
    target->height = R_TargetDimension(vidConfig.displayHeight);
    IDirect3DSwapChain9 **swapChain = &r_dx.windows[0].swapChain;
    HRESULT hr = r_dx.device->GetSwapChain(0, swapChain);
    if (FAILED(hr))
        R_TargetFailed(R_RENDERTARGET_FRAME_BUFFER, "swap chain", target->width, target->height, hr);
    hr = (*swapChain)->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &target->surface.color);
    if (FAILED(hr))
        R_TargetFailed(R_RENDERTARGET_FRAME_BUFFER, "back buffer", target->width, target->height, hr);
    // In connect-paths mode the frame buffer gets no depth surface, and R_CopyRenderTarget passes
    // over the null.
    if (!r_dx.connectPathsMode)
    {
        hr = r_dx.device->CreateDepthStencilSurface(target->width, target->height, r_dx.depthStencilFormat,
                                                    r_dx.multiSampleType, r_dx.multiSampleQuality, FALSE,
                                                    &target->surface.depthStencil, nullptr);
        if (FAILED(hr))
            R_TargetFailed(R_RENDERTARGET_FRAME_BUFFER, "depth-stencil surface", target->width, target->height, hr);
    }
    // The scene target names the frame buffer's own surfaces, so it has the display's size and the
    // frame buffer's multisampling, not the size in `vidConfig.sceneWidth` and
    // `vidConfig.sceneHeight`.
    R_CopyRenderTarget(R_RENDERTARGET_SCENE, R_RENDERTARGET_FRAME_BUFFER);
}
}   // namespace

// The destination is overwritten without releasing what it held, so its surfaces must be empty, as
// they are at start and after shutdown. The AddRefs give the copy its own share in each surface.
void R_CopyRenderTarget(GfxRenderTargetId to, GfxRenderTargetId from)
{
    gfxRenderTargets[to] = gfxRenderTargets[from];
    if (IDirect3DSurface9 *color = gfxRenderTargets[to].surface.color)
        color->AddRef();
    if (IDirect3DSurface9 *depth = gfxRenderTargets[to].surface.depthStencil)
        depth->AddRef();
}

// The order counts: the frame buffer comes first because the scene copy, the shared depth surface
// and the null colour target build on it, and the resolved scene comes before its two copies.
void R_InitRenderTargets()
{
    R_CreateFrameBufferTarget();

    Com_Printf(CON_CHANNEL_GFX, "Requested frame buffer to be %s\n", R_FormatDescription(D3DFMT_A8R8G8B8));
    D3DSURFACE_DESC desc{};
    GfxRenderTarget *frameBuffer = &gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER];
    // The format is read back from the real back buffer, not taken from the one requested, and the
    // resolved scene, the saved screen and the quarter-size targets are created with it.
    HRESULT hr = frameBuffer->surface.color->GetDesc(&desc);
    if (FAILED(hr))
        R_TargetFailed(R_RENDERTARGET_FRAME_BUFFER, "back buffer", frameBuffer->width, frameBuffer->height, hr);
    D3DFORMAT frameBufferFormat = desc.Format;
    Com_Printf(CON_CHANNEL_GFX, "DirectX returned a frame buffer that is %s\n", R_FormatDescription(frameBufferFormat));
    // In this mode the frame buffer and the scene are the only targets made; the other entries
    // stay zero.
    if (r_dx.connectPathsMode)
        return;

    int sceneWidth = R_TargetDimension(vidConfig.sceneWidth);
    int sceneHeight = R_TargetDimension(vidConfig.sceneHeight);
    R_CreateColorTarget(R_RENDERTARGET_RESOLVED_SCENE, R_CODE_IMAGE_RESOLVED_SCENE, sceneWidth, sceneHeight,
                        frameBufferFormat);
    if (r_floatz->current.enabled)
        R_CreateColorTarget(R_RENDERTARGET_FLOAT_Z, R_CODE_IMAGE_FLOATZ, sceneWidth, sceneHeight, D3DFMT_R32F);
    // Both are further names for the resolved scene's surfaces, so drawing to one of the three
    // changes the others as well.
    R_CopyRenderTarget(R_RENDERTARGET_DYNAMICSHADOWS, R_RENDERTARGET_RESOLVED_SCENE);
    R_CopyRenderTarget(R_RENDERTARGET_RESOLVED_POST_SUN, R_RENDERTARGET_RESOLVED_SCENE);
    R_CreateImageTarget(R_RENDERTARGET_SAVED_SCREEN, R_CODE_IMAGE_SAVEDSCREEN, frameBuffer->width, frameBuffer->height,
                        frameBufferFormat);
    R_CreateNullColorTarget();
    R_CreateShadowMapTarget(R_RENDERTARGET_SHADOWMAP_SUN, R_CODE_IMAGE_SHADOWMAP_SUN, R_SUN_SHADOW_TILE,
                            R_SUN_SHADOW_TILES);
    R_CreateShadowMapTarget(R_RENDERTARGET_SHADOWMAP_SPOT, R_CODE_IMAGE_SHADOWMAP_SPOT, R_SPOT_SHADOW_TILE,
                            R_SPOT_SHADOW_TILES);
    R_CreateShadowCookieTargets();

    static const struct
    {
        GfxRenderTargetId id;
        RCodeImage image;
    } quarterTargets[] = {
        {R_RENDERTARGET_POST_EFFECT_0, R_CODE_IMAGE_POST_EFFECT_0},
        {R_RENDERTARGET_POST_EFFECT_1, R_CODE_IMAGE_POST_EFFECT_1},
        {R_RENDERTARGET_POST_EFFECT_SRC, R_CODE_IMAGE_POST_EFFECT_SRC},
        {R_RENDERTARGET_POST_EFFECT_GODRAYS, R_CODE_IMAGE_POST_EFFECT_GODRAYS},
        {R_RENDERTARGET_PINGPONG_0, R_CODE_IMAGE_PINGPONG_0},
        {R_RENDERTARGET_PINGPONG_1, R_CODE_IMAGE_PINGPONG_1},
    };
    // A 1280 x 720 scene gives 320 x 180. These targets use the larger shared depth surface, which
    // Direct3D 9 allows as long as it is no smaller than the colour target.
    for (const auto &quarter : quarterTargets)
        R_CreateColorTarget(quarter.id, quarter.image, R_QuarterDimension(sceneWidth), R_QuarterDimension(sceneHeight),
                            frameBufferFormat);
}

void R_ShutdownRenderTargets()
{
    // The device holds references on bound targets, so they are unbound first; otherwise the
    // releases below would leave surfaces alive and the next reset would fail.
    R_UnbindRenderTargets(&gfxCmdBufState);
    for (GfxRenderTarget &target : gfxRenderTargets)
    {
        if (target.surface.color)
            target.surface.color->Release();
        if (target.surface.depthStencil)
            target.surface.depthStencil->Release();
        if (target.image)
            R_ReleaseImage(target.image);
    }
    // Zeroing lets R_InitRenderTargets run again on empty entries and makes a second shutdown find
    // nothing to release.
    memset(gfxRenderTargets, 0, sizeof(gfxRenderTargets));
    // Cleared without a Release, since it holds no reference. If it kept its value, the next
    // R_TakeSharedDepthStencil would call AddRef on a surface that is gone.
    rg_sharedDepthStencil = nullptr;
}

// Both answers are needed: the adapter may offer D24FS8 as a depth format and still refuse it
// beside an A8R8G8B8 colour surface, the format of the shadow cookies.
bool R_IsFloatDepthStencilUsable()
{
    return SUCCEEDED(r_dx.d3d9->CheckDeviceFormat(r_dx.adapterIndex, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                                  D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24FS8)) &&
           SUCCEEDED(r_dx.d3d9->CheckDepthStencilMatch(r_dx.adapterIndex, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                                       D3DFMT_A8R8G8B8, D3DFMT_D24FS8));
}

const char *R_FormatDescription(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8B8G8R8:
        return "24-bit color with 8-bit alpha";
    case D3DFMT_R5G6B5:
        return "16-bit color";
    case D3DFMT_A1R5G5B5:
        return "15-bit color with 1-bit alpha";
    case D3DFMT_D24S8:
        return "24-bit depth with 8-bit stencil";
    case D3DFMT_D15S1:
        return "15-bit depth with 1-bit stencil";
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return "16-bit depth without stencil";
    case D3DFMT_D24X8:
        return "24-bit depth without stencil";
    default:
        // A format outside the list is shown by number: D3DFMT_X8R8G8B8, which is 22, comes out as
        // 0x00000016.
        return va("unknown format 0x%08x", (unsigned)format);
    }
}
