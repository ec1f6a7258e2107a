// Stand-in: the world's tessellators, until they land (each consumes one surface, draws nothing).
#include "renderer/r_scene_local.h"

int R_TessWorldTrianglesDrawSurfList(const GfxTessContext *) { return 1; }
int R_TessWorldPretessDrawSurfList(const GfxTessContext *) { return 1; }
int R_TessBrushModelDrawSurfList(const GfxTessContext *) { return 1; }
