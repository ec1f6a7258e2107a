// What the back end's frame calls of the renderer parts and the neighbours
// that are not built yet. None of them owns a device object or reports an
// error, so doing nothing hides none.
#include "renderer/backend/rb_frame.h"

// Stand-in: the frame's fog, until the scene front end keeps it (no fog).
bool R_GetFrameFog(float[3])
{
    return false;
}
// Stand-in: the pixel-cost key, until the pixel-cost display exists.
void R_PrintPixelCostKey() {}
// Stand-in: the static-model cache's records, until the scene code keeps them (none is staged).
bool R_GetStaticModelCacheEntry(uint16_t, int *, int *)
{
    return false;
}
// Stand-in: the model-lighting texture's patches, until the scene lights models (none are queued).
void R_ApplyLightingPatches(const void *, int) {}
