// Stand-in: the model, mesh and cloud tessellators, until they land (each consumes one surface, draws nothing).
#include "renderer/r_scene_local.h"

int RB_TessXModelRigid(const GfxTessContext *) { return 1; }
int R_TessXModelRigidSkinnedDrawSurfList(const GfxTessContext *) { return 1; }
int R_TessXModelSkinnedDrawSurfList(const GfxTessContext *) { return 1; }
int R_TessXModelWaterList(const GfxTessContext *) { return 1; }
int R_TessCodeMeshList(const GfxTessContext *) { return 1; }
int R_TessMarkMeshList(const GfxTessContext *) { return 1; }
int RB_TessParticleCloud(const GfxTessContext *) { return 1; }
int R_TessLitCodeMeshList(const GfxTessContext *) { return 1; }
