// What the shared dynamic buffers ask of the water before it exists.
#include "renderer/r_local.h"

// Stand-in until the water exists: no water vertex or index buffers.
void R_CreateWaterBuffers() {}

// Stand-in until the water exists: no water vertex or index buffers.
void R_ReleaseWaterBuffers() {}
