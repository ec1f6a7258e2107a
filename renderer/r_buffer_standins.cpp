// What the shared dynamic buffers ask of the render-command lists and the
// water before those exist.
#include "renderer/r_local.h"

// Stand-in until the render-command lists exist: no per-frame skinned-vertex scratch to reserve.
void R_ReserveFrameScratch() {}

// Stand-in until the render-command lists exist: no per-frame skinned-vertex scratch to release.
void R_ReleaseFrameScratch() {}

// Stand-in until the water exists: no water vertex or index buffers.
void R_CreateWaterBuffers() {}

// Stand-in until the water exists: no water vertex or index buffers.
void R_ReleaseWaterBuffers() {}
