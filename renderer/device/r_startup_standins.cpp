// What start-up asks of the renderer's parts that are not built yet; each
// keeps the name its part will fill.
#include "renderer/r_local.h"

// Stand-in: the cinematic system and its thread.
void R_Cinematic_Init() {}

// Stand-in: the scene's list capacities and buffers.
void R_InitSceneBuffers() {}

// Stand-in: the scene settings that scripts set and saved games keep.
void R_ClearSceneSettings() {}

// Stand-in: the water simulation.
void R_WaterInit() {}
