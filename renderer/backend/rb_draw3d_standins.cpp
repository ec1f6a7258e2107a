// What the 3-D view's passes call of the scene code, the client game and the
// renderer parts that come later. None of them owns a device object or
// reports an error, so doing nothing hides none.
#include <initializer_list>

#include "renderer/backend/rb_draw3d_local.h"

// Stand-in: the frame's sun, until the scene code keeps it (the constants keep the view's values).
void R_SetSunLightConstants(GfxCmdBufSourceState *, float) {}
// Stand-in: the frame's fog, until the scene code keeps it (the constants keep the view's values).
void R_SetFogConstants(const GfxViewInfo *, GfxCmdBufSourceState *) {}
// Stand-in: the frame's water settings, until the scene code keeps them (none change).
void R_SetWaterConstants(GfxCmdBufSourceState *, float) {}

void R_SetGrassConstants(GfxCmdBufSourceState *source)
{
    R_SetCodeConstant(source, CONST_SRC_CODE_GRASS_PARMS, 1.0f, 0.0f, 0.0f, 1.0f);
    for (int c : {CONST_SRC_CODE_GRASS_FORCE_0, CONST_SRC_CODE_GRASS_FORCE_1, CONST_SRC_CODE_GRASS_FORCE_0_EX,
                  CONST_SRC_CODE_GRASS_FORCE_1_EX, CONST_SRC_CODE_GRASS_WIND_FORCE_0})
        R_SetCodeConstant(source, c, 0.0f, 0.0f, 0.0f, 0.0f);
    // The frame's grass forces come with the scene code; there are none yet.
}

// Stand-in: light constants of a list's light, until the scene code keeps lights (none is set).
void R_SetListLightConstants(GfxCmdBufSourceState *, const GfxDrawSurfListInfo *) {}
// Stand-in: a primary light's constants, until the scene code keeps lights (none is set).
void R_SetPrimaryLightConstants(GfxCmdBufSourceState *, int, const GfxViewInfo *) {}
// Stand-in: a sun shadow-map partition, until the scene code builds its lists (nothing to draw).
void R_DrawSunShadowPartition(GfxViewInfo *, int) {}
// Stand-in: the scene code's quad meshes, until their vertices are filled (R_SetQuadMeshRect fills none yet).
bool R_DrawQuadMesh(Material *, const GfxQuadMeshData *, GfxCmdBufSourceState *, GfxCmdBufState *)
{
    return false;
}

// Stand-in: the client game's cloud layer, until it sets one (no clouds: an empty area).
void CG_CloudWorldArea(float area[4])
{
    area[0] = area[1] = area[2] = area[3] = 0.0f;
}

