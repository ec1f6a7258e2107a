// What device creation, teardown and lost-device recovery call of renderer
// parts that are not built yet. Each does nothing until its part lands; none
// of them owns a device object, so doing nothing hides no error.
#include "renderer/r_local.h"

// Stand-in: the model-lighting texture, until the scene code creates it.
void R_CreateModelLightingImage() {}
// Stand-in: the model-lighting texture, until the scene code creates it.
void R_ReleaseModelLightingImage() {}
// Stand-in: the model-lighting patches, until the scene code keeps them.
void R_ResetModelLighting() {}
// Stand-in: the model-lighting cache, until the scene code keeps it.
void R_ResetModelLightingCache() {}
// Stand-in: the static-model vertex cache, until the scene code keeps it.
void R_InitStaticModelCache() {}
// Stand-in: the static-model vertex cache, until the scene code keeps it.
void R_ShutdownStaticModelCache() {}
// Stand-in: the scene's second vertex stream, until the scene code keeps it.
void R_ResetVertexStream2() {}
// Stand-in: the frame's locked skinned-vertex buffer, until the scene code locks it.
void R_UnlockFrameVertexBuffer() {}
// Stand-in: models' device buffers, until the scene code creates them.
void R_ReleaseAllModels() {}
// Stand-in: models' device buffers, until the scene code creates them.
void R_OptimizeAllModels() {}
// Stand-in: the water images' counter, until water images exist.
void R_ClearWaterImageCount() {}
// Stand-in: the water's device data, until the water simulation creates it.
void R_ReleaseWaterDeviceData() {}
// Stand-in: the cinematics, until they play.
void R_Cinematic_BeginLostDevice() {}
// Stand-in: the cinematics, until they play.
void R_Cinematic_EndLostDevice() {}
// Stand-in: the cinematics, until they play.
void R_Cinematic_Shutdown() {}
