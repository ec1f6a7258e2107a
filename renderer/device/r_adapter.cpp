// The adapter: which one drives the chosen monitor, what it can do, the
// shader code path it runs and the shadow-map formats it takes.
#include "renderer/r_local.h"

#include "core/core.h"

namespace
{
// With the 100 ms pause between tries, a device that keeps failing is given about 1.9 seconds (19
// pauses) before the error is raised.
const int R_DEVICE_CAPS_TRIES = 20;

// Indexed by code path number, which is also the bit number in the R_CheckVideoCard mask and the
// value of r_rendererPreference, so the order must match both.
const char *const r_codePathNames[] = {"Shader model 2.0", "Shader model 3.0"};
enum
{
    R_CODE_PATH_INDEX_COUNT = 2,
    // Lies just past the last path index, so R_ChooseCodePath treats it as no preference and takes
    // the best path.
    R_RENDERER_PREFERENCE_DEFAULT = 2,
};

// Travels through EnumDisplayMonitors as its LPARAM. It lives on the caller's stack, which is
// enough because the enumeration finishes before the call returns.
struct MonitorSearch
{
    int wanted;     // 1-based
    int seen;
    HMONITOR found;
};

// With wanted at 2, the first call raises seen to 1 and goes on; the second raises it to 2, keeps
// the handle and returns FALSE, which ends the enumeration.
BOOL CALLBACK R_CountMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MonitorSearch *search = (MonitorSearch *)data;
    if (++search->seen == search->wanted)
    {
        search->found = monitor;
        return FALSE;
    }
    return TRUE;
}
} // namespace

// A monitor number counts only in fullscreen. In a window, or when the number is higher than the
// monitors present, the window position decides instead.
HMONITOR R_ChooseMonitor()
{
    if (R_IsFullscreen() && r_monitor && r_monitor->current.integer >= 1)
    {
        MonitorSearch search = {r_monitor->current.integer, 0, nullptr};
        EnumDisplayMonitors(nullptr, nullptr, R_CountMonitor, (LPARAM)&search);
        if (search.found)
            return search.found;
    }
    POINT point = {Dvar_GetInt("vid_xpos"), Dvar_GetInt("vid_ypos")};
    // The primary monitor is the answer for a point that lies on no monitor, so stale position
    // dvars still give a usable handle.
    return MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY);
}

// Adapter 0 stands when no adapter reports the chosen monitor; if several do, the last one wins.
void R_ChooseAdapter()
{
    HMONITOR monitor = R_ChooseMonitor();
    unsigned adapter = 0;
    UINT count = r_dx.d3d9->GetAdapterCount();
    for (UINT i = 0; i < count; ++i)
    {
        if (r_dx.d3d9->GetAdapterMonitor(i) == monitor)
            adapter = i;
    }
    r_dx.adapterIndex = adapter;
    // Known before the window settings, which check "r_customMode" against it.
    R_GetMonitorDimensions(adapter);
}

void R_GetMonitorDimensions(unsigned adapter)
{
    MONITORINFO info;
    // GetMonitorInfoA fails unless the size is filled in first.
    info.cbSize = sizeof(info);
    HMONITOR monitor = r_dx.d3d9->GetAdapterMonitor(adapter);
    if (monitor && GetMonitorInfoA(monitor, &info))
    {
        // The rectangle is in virtual desktop coordinates, so a second monitor may span 1920 to
        // 3840; only the difference, 1920, is its width.
        r_dx.monitorWidth = info.rcMonitor.right - info.rcMonitor.left;
        r_dx.monitorHeight = info.rcMonitor.bottom - info.rcMonitor.top;
        r_dx.monitorSizeKnown = true;
        return;
    }
    // The fallback measures the primary screen. GetSystemMetrics returns 0 on failure, so the size
    // counts as known only when both values are positive.
    r_dx.monitorWidth = GetSystemMetrics(SM_CXSCREEN);
    r_dx.monitorHeight = GetSystemMetrics(SM_CYSCREEN);
    r_dx.monitorSizeKnown = r_dx.monitorWidth > 0 && r_dx.monitorHeight > 0;
}

void R_GetDeviceCaps(unsigned adapter, D3DCAPS9 *caps)
{
    HRESULT hr = D3D_OK;
    for (int tries = 0; tries < R_DEVICE_CAPS_TRIES; ++tries)
    {
        // The pause comes before each retry, so a first try that succeeds costs no time.
        if (tries)
            R_StartupSleep(100);
        hr = r_dx.d3d9->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, caps);
        if (SUCCEEDED(hr))
            return;
    }
    R_FatalInitError(va("GetDeviceCaps failed: %s", R_ErrorDescription(hr)));
}

void R_ChooseCodePath(const D3DCAPS9 *caps)
{
    Com_Printf(CON_CHANNEL_GFX, "Pixel shader version is %i.%i\n", (int)D3DSHADER_VERSION_MAJOR(caps->PixelShaderVersion),
               (int)D3DSHADER_VERSION_MINOR(caps->PixelShaderVersion));
    Com_Printf(CON_CHANNEL_GFX, "Vertex shader version is %i.%i\n",
               (int)D3DSHADER_VERSION_MAJOR(caps->VertexShaderVersion),
               (int)D3DSHADER_VERSION_MINOR(caps->VertexShaderVersion));
    unsigned mask = R_CheckVideoCard(caps);
    int best = -1;
    // Paths run from lowest to highest, so the last available one is the best: mask 3 gives path
    // 1, mask 1 gives path 0.
    for (int path = 0; path < R_CODE_PATH_INDEX_COUNT; ++path)
    {
        if (mask & (1u << path))
        {
            Com_Printf(CON_CHANNEL_GFX, "%s code path is available.\n", r_codePathNames[path]);
            best = path;
        }
    }
    if (best < 0)
        Com_Error(ERR_FATAL, "No valid rendering code path detected.\n");

    int preference = r_rendererPreference->current.integer;
    int chosen = best;
    // The range test must come before the shift and the name lookup below, which both use the
    // preference as an index.
    if (preference < 0 || preference >= R_CODE_PATH_INDEX_COUNT)
    {
        Com_Printf(CON_CHANNEL_GFX, "Using %s code path because it is the best available path on this hardware.\n",
                   r_codePathNames[best]);
    }
    else if (mask & (1u << preference))
    {
        // An available preference wins even when it is lower than the best: preference 0 with mask
        // 3 runs path 0.
        chosen = preference;
        Com_Printf(CON_CHANNEL_GFX, "Using %s code path because r_rendererPreference is set to %s.\n",
                   r_codePathNames[preference], r_codePathNames[preference]);
    }
    else
    {
        Com_Printf(CON_CHANNEL_GFX, "Using %s code path because the requested %s code path is unavailable.\n",
                   r_codePathNames[best], r_codePathNames[preference]);
    }
    Dvar_SetInt(r_rendererInUse, chosen, DVAR_SOURCE_INTERNAL);
}

void R_StoreDeviceCaps(unsigned adapter)
{
    D3DCAPS9 caps;
    R_GetDeviceCaps(adapter, &caps);
    R_ChooseCodePath(&caps);

    // The smaller side is the limit, so a square texture of this size fits: 8192 by 4096 gives
    // 4096.
    vidConfig.maxTextureSize = (int)(caps.MaxTextureWidth < caps.MaxTextureHeight ? caps.MaxTextureWidth
                                                                                  : caps.MaxTextureHeight);
    vidConfig.maxTextureMaps = (int)caps.MaxSimultaneousTextures;
    vidConfig.deviceSupportsGamma = (caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA) != 0;

    RDeviceCaps *out = &r_dx.caps;
    out->supportsAnisotropicMin = (caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) != 0;
    out->supportsAnisotropicMag = (caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC) != 0;
    out->maxAnisotropy = (int)caps.MaxAnisotropy;
    // Capped at 6 planes, however many more the device reports.
    out->userClipPlanes = caps.MaxUserClipPlanes < 6 ? (int)caps.MaxUserClipPlanes : 6;
    out->supportsSlopeScaleDepthBias = (caps.RasterCaps & D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS) != 0;
    out->supportsMipCubemap = (caps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP) != 0;
    // The format is not even queried when r_aaSamples is 1; support is then reported as false.
    out->supportsTransparencySupersampling =
        r_aaSamples->current.integer != 1 &&
        SUCCEEDED(r_dx.d3d9->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE,
                                               R_FORMAT_SSAA));
    R_ChooseShadowMapFormat(adapter);
}

// Tries the pairs in order and keeps the first that passes every check, so earlier entries are
// preferred. It reads r_nvidia.isNvidia, which must be settled before the call.
void R_ChooseShadowMapFormat(unsigned adapter)
{
    struct FormatPair
    {
        D3DFORMAT depth;
        D3DFORMAT color;
    };
    FormatPair pairs[] = {
        {D3DFMT_D24S8, D3DFMT_R5G6B5},
        {D3DFMT_D24S8, D3DFMT_R5G6B5},
        {D3DFMT_D24S8, D3DFMT_X8R8G8B8},
        {D3DFMT_D24S8, D3DFMT_A8R8G8B8},
    };
    // Only the first entry changes; on other cards it equals the second, and the repeated check
    // merely gives the same result.
    if (r_nvidia.isNvidia)
        pairs[0].color = R_FORMAT_NULL;
    IDirect3D9 *d3d9 = r_dx.d3d9;
    RShadowMapChoice *choice = &r_dx.shadowMap;
    for (const FormatPair &pair : pairs)
    {
        if (pair.color == R_FORMAT_NULL &&
            FAILED(d3d9->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                           D3DRTYPE_SURFACE, pair.color)))
            continue;
        // The depth and colour surfaces are bound together, so the device must accept them as a
        // pair.
        if (FAILED(d3d9->CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, pair.color, pair.depth)))
            continue;
        // Asked for as a texture, not a surface, because the shadow map is sampled after it is
        // drawn.
        if (FAILED(d3d9->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                           D3DRTYPE_TEXTURE, pair.depth)))
            continue;
        choice->shadowMapFormat = pair.depth;
        choice->companionFormat = pair.color;
        choice->technique = R_SHADOW_TECH_HARDWARE;
        choice->hardwareShadowMaps = true;
        choice->samplerState = 0x62;
        return;
    }
    // The roles swap here: the colour target R32F becomes the shadow map and the depth buffer its
    // companion. This last resort is taken without asking the device.
    choice->shadowMapFormat = D3DFMT_R32F;
    choice->companionFormat = D3DFMT_D24X8;
    choice->technique = R_SHADOW_TECH_FLOAT_Z;
    choice->hardwareShadowMaps = false;
    choice->samplerState = 0x61;
}
