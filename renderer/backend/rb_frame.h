// The back end's side of one frame: the scene bracket, the execution of the
// frame's command list, the GPU throttle, the present and the device test
// that recovers a lost device. Shared by the back end's frame topics and
// their tests; the hand-off reaches them through renderer/r_backend_local.h.
#pragma once

#include <d3d9.h>

#include "renderer/r_backend_local.h"

struct RBackEndFrameGlobals
{
    BackEndFrameData *backEndCurrentData;   // null outside a frame
    unsigned backEndFrameCount;             // grows when a frame begins a scene; selects the fence slot
    bool deviceReleased;                    // the device's resources are gone after a loss
    HRESULT lastDeviceResult;               // the last device test
    int executeMs;                          // this frame's commands
    int remainderMs;                        // the rest of the back end's frame
};
extern RBackEndFrameGlobals rb_frame;

// The frame's fence slots (one per frame in flight) and the ring they take
// their queries from.
unsigned RB_FenceSlotCount();
void RB_IssueFence(IDirect3DQuery9 **slot);
// Polls the previous frame's fence until the GPU has passed it, the slot is
// empty or the device is lost; gives the device lock up while it sleeps.
void RB_WaitForPreviousFrameFence();

void RB_ApplySamplerDvars();
void RB_UploadStaticModelCache();
void R_SetGammaRamp(const uint16_t ramp[256]);

// The command table: each entry takes the cursor's address and moves it past
// its command.
typedef void (*RenderCmdHandler)(const void **cursor);
extern const RenderCmdHandler rb_renderCmdTable[RC_COUNT];
void RB_ClearScreenCmd(const void **cursor);
void RB_ProjectionCmd(const void **cursor);
void RB_DrawFullTargetQuadCmd(const void **cursor);

// What the frame needs of the parts of the renderer and of other subsystems
// that are not built yet (each a stand-in until its part lands).
void R_Cinematic_Service();
bool R_GetFrameFog(float color[3]);
void RB_Draw3DView(const BackEndFrameData *data, int viewIndex);
void RB_DrawViewOverlays2D();
void RB_EndTessSurfaceIfPending();
void R_PrintPixelCostKey();
bool R_GetStaticModelCacheEntry(uint16_t entry, int *firstVertex, int *vertexCount);
void R_ApplyLightingPatches(const void *patches, int count);
void RB_ClearTessCounters();
void R_SetCinematicBlurBoxConstants(GfxCmdBufSourceState *source);
// The draw method the debug dvars chose for the frame (R_DRAW_METHOD_*, of
// the lit technique table).
int R_GetDrawMethod();
void RB_DrawView2D(const BackEndFrameData *data, int viewIndex);
void RB_UpdateLogging();
