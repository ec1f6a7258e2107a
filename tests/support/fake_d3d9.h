// A recording fake of Direct3D 9 for the renderer's tests: the interface, the
// device and the objects they create, each reference-counted, driven by a
// script (adapters, modes, caps, accepted formats and sample counts, queued
// results, injected failures) and writing one line per call to a log.
//
// The default script is what this machine's Wine reports: one adapter
// "NVIDIA GeForce GTX 470" (vendor 0x10DE), one X8R8G8B8 mode 1280 x 1024 at
// 0 Hz, multisample 0, 1 (non-maskable) and 4 accepted, the formats and caps
// below, event and occlusion queries.
//
// Log lines (faked3d::Calls()), one per call, the method's name and then its
// main arguments, e.g.:
//   "Direct3DCreate9 32", "CreateDevice 1", "Reset", "Present",
//   "CreateTexture 320x180 levels=1 fmt=21 usage=0x1 pool=0", "CreateCubeTexture 8 levels=1 fmt=21 usage=0x0 pool=1",
//   "CreateVolumeTexture 4x4x2 levels=0 fmt=50 usage=0x0 pool=1", "PreLoad", "LockBox 4x4x2 fmt=50",
//   "CreateRenderTarget 640x480 fmt=21 ms=0", "CreateDepthStencilSurface 640x480 fmt=75 ms=0",
//   "CreateVertexBuffer 1048576 usage=0x208 fvf=0x0 pool=0", "CreateIndexBuffer 2097152 usage=0x208 fmt=101 pool=0",
//   "CreateQuery 8", "CheckDeviceFormat 0 usage=0x2 rtype=1 fmt=1280070990",
//   "CheckDeviceMultiSampleType 0 fmt=22 windowed=1 samples=4",
//   "DrawIndexedPrimitive 4 0 0 6 0 2" (type, base vertex, min index, vertices, start index, triangles),
//   "AddDirtyRect 0 0 16 8", "UpdateTexture",
//   "SetRenderTarget 0", "SetRenderState 7 1", "SetViewport 0 0 640 480 0 1", "SetGammaRamp", ...
// A failed call has " -> 0x8876086c" (its result) appended.
// Surfaces, cube faces and volume levels keep the pixels written through
// their locks, and GetRenderTargetData copies them between surfaces of one
// size and format.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

// Where the renderer takes its Direct3D 9 interface from (renderer/r_local.h).
typedef IDirect3D9 *(WINAPI *RDirect3DCreate9Fn)(UINT sdkVersion);
void R_SetDirect3DCreate9(RDirect3DCreate9Fn create);

namespace faked3d
{
// The adapter's caps as Wine reports them here.
D3DCAPS9 DefaultCaps();

struct Adapter
{
    std::string description = "NVIDIA GeForce GTX 470";
    std::string driver = "nvd3dum.dll";
    std::string deviceName = "\\\\.\\DISPLAY1";
    DWORD vendorId = 0x10de;
    DWORD deviceId = 0x6cd;
    HMONITOR monitor = (HMONITOR)1;
    D3DDISPLAYMODE desktop = {1280, 1024, 0, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes = {{1280, 1024, 0, D3DFMT_X8R8G8B8}};   // X8R8G8B8 only
    D3DCAPS9 caps = DefaultCaps();   // AdapterOrdinal is answered as the adapter's index
    // Results of CreateDevice on this adapter, taken before the script's own.
    std::vector<HRESULT> createDeviceResults;
};

// A CheckDeviceFormat answer: a call is accepted when the base (usage 0) and
// every usage bit it asks for each have a rule for its resource type and
// format; the result is the first non-D3D_OK rule result (D3DOK_NOAUTOGEN).
struct FormatRule
{
    DWORD usage;   // 0 or one D3DUSAGE_ bit
    D3DRESOURCETYPE rtype;
    D3DFORMAT format;
    HRESULT hr;   // D3D_OK, D3DOK_NOAUTOGEN or a failure
};

struct Script
{
    bool createFails = false;          // Direct3DCreate9 returns null
    std::vector<Adapter> adapters;     // one, as above
    std::vector<FormatRule> formats;   // DefaultFormatRules()
    // Formats that CheckDepthStencilMatch refuses with D3DERR_NOTAVAILABLE
    // (any render-target format); default: D3DFMT_D32.
    std::vector<D3DFORMAT> depthStencilMismatch = {D3DFMT_D32};
    std::vector<int> multisampleCounts = {0, 1, 4};   // D3DMULTISAMPLE_TYPE values accepted
    DWORD multisampleQualityLevels = 1;
    // Results of the CreateDevice calls, in order; once empty, D3D_OK.
    std::vector<HRESULT> createDeviceResults;
    // What TestCooperativeLevel returns (until changed), and the results of
    // the Reset and Present calls in order (once empty, D3D_OK). As in
    // Direct3D, while the level is not D3D_OK a Present without a queued
    // result returns D3DERR_DEVICELOST; while it is D3DERR_DEVICELOST a Reset
    // fails with it; a Reset that succeeds sets the level back to D3D_OK.
    HRESULT cooperativeLevel = D3D_OK;
    std::vector<HRESULT> resetResults;
    std::vector<HRESULT> presentResults;
    // Query types CreateQuery accepts: event, occlusion and the time stamps.
    std::vector<D3DQUERYTYPE> queryTypes = {D3DQUERYTYPE_EVENT, D3DQUERYTYPE_OCCLUSION, D3DQUERYTYPE_TIMESTAMP,
                                            D3DQUERYTYPE_TIMESTAMPDISJOINT, D3DQUERYTYPE_TIMESTAMPFREQ};
    HRESULT queryGetData = S_OK;   // S_FALSE: not done yet
    int queryPendingPolls = 0;     // GetData calls answered S_FALSE first
    DWORD occlusionPixels = 0;
    // When set, answers each occlusion query's GetData (after the pending
    // polls): its result, and the pixel count for a success.
    std::function<HRESULT(IDirect3DQuery9 *query, DWORD *pixels)> occlusionResult;
    UINT availableTextureMem = 0xffc7ffff;
    // Bytes added to each row of a surface's lock pitch (taken at its first
    // lock), so that copies that assume tight rows show.
    UINT lockPitchPadding = 0;
};

std::vector<FormatRule> DefaultFormatRules();

// The script in force (reset to the default by Install and Reset).
Script &GetScript();
// Sets the answer for one usage bit (or 0), resource type and format.
void SetFormatSupport(DWORD usage, D3DRESOURCETYPE rtype, D3DFORMAT format, HRESULT hr);
// Refuses the format for every usage and resource type.
void RefuseFormat(D3DFORMAT format);
// Resets the script, the injected failures and the log. Objects still alive
// stay alive (and counted), and keep answering from the new script.
void Reset();
// The next `times` calls of the method (its name as in the log) fail with hr
// (creators return a null object). "Direct3DCreate9" makes Create fail.
void FailNext(const char *method, HRESULT hr, int times = 1);

// The call log and the objects alive (reference count above 0).
// A copy: other threads may be calling the fake meanwhile.
std::vector<std::string> Calls();
void ClearCalls();
// Off: calls are no longer written to the log (long runs); injected failures
// still arrive. Reset turns it back on.
void SetCallLog(bool on);
// How many log lines begin with the text.
int CountCalls(const char *prefix);
int LiveObjects();
// Live objects in the default pool (textures, surfaces, vertex and index
// buffers not owned by the device itself): what a Reset refuses to keep.
int LiveDefaultPoolObjects();

// The pixels of one level (of one cube face) of a texture the fake made, as
// written through its locks, rows tight; empty for a level that does not
// exist. Reading them logs nothing.
std::vector<uint8_t> TexelBytes(IDirect3DBaseTexture9 *texture, UINT face, UINT level);
// For a 2-D texture the fake made: the regions AddDirtyRect was given (the
// whole level for a null rectangle), in order; the source of the last
// UpdateTexture into it (null when none); whether a level is locked now, and
// the flags of its last lock.
std::vector<RECT> DirtyRects(IDirect3DBaseTexture9 *texture);
IDirect3DBaseTexture9 *UpdatedFrom(IDirect3DBaseTexture9 *texture);
bool LevelLocked(IDirect3DBaseTexture9 *texture, UINT level, DWORD *flags = nullptr);

// What the last CreateDevice or Reset was given.
D3DPRESENT_PARAMETERS LastPresentParameters();
DWORD LastBehaviorFlags();
// The last gamma ramp set on a device.
D3DGAMMARAMP LastGammaRamp();

// The fake's Direct3DCreate9.
IDirect3D9 *WINAPI Create(UINT sdkVersion);
// A device of its own (640 x 480, windowed, A8R8G8B8 with D24S8) for tests
// that need only a device, made without the script's CreateDevice results;
// releasing it releases its interface too.
IDirect3DDevice9 *NewDevice();

// Makes the renderer create its interface through the fake, on a fresh script
// and log; Uninstall gives it back the system's.
inline void Install()
{
    Reset();
    R_SetDirect3DCreate9(Create);
}

inline void Uninstall()
{
    R_SetDirect3DCreate9(nullptr);
}
}   // namespace faked3d
