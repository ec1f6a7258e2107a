// Stand-in: the static-model tessellators, until they land (each consumes one surface, draws nothing).
#include "renderer/r_scene_local.h"

int R_TessStaticModelRigidDrawSurfList(const GfxTessContext *) { return 1; }
int RB_TessStaticModelCached(const GfxTessContext *) { return 1; }
int RB_TessStaticModelCachedBatched(const GfxTessContext *) { return 1; }
int R_TessStaticModelSkinnedDrawSurfList(const GfxTessContext *) { return 1; }
