// What the hand-off calls of the back end's frame before the back end
// executes frames: a handed-off frame is only marked done.
#include "renderer/r_backend_local.h"

#include "core/core.h"

// Stand-in until the back end executes frames: the frame is done as soon as it is taken.
void RB_ExecuteFrame()
{
    Sys_SignalBackEndDone();
}

// Stand-in until the back end executes frames: no scene to begin.
void RB_BeginFrame(BackEndFrameData *) {}

// Stand-in until the back end draws views: no views exist.
void RB_Draw3DViews() {}

// Stand-in until the back end executes frames: no scene to end.
void RB_EndFrame() {}

// Stand-in until the back end executes commands: nothing is executed.
void RB_ExecuteRenderCommands(const void *) {}

// Stand-in until the back end presents: nothing is presented.
void RB_SwapBuffers() {}

// Stand-in until the back end presents: nothing is presented.
void RB_PresentFrame() {}

// Stand-in until the back end tests the device: it counts as usable.
void RB_CheckDevice()
{
    Sys_SetEvent(EVENT_DEVICE_USABLE);
}

// Stand-in until the back end clears by "r_clear": no clear.
bool R_GetClearColor(float color[4])
{
    color[0] = color[1] = color[2] = color[3] = 0.0f;
    return false;
}
