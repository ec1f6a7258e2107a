// Stand-in: the source state's views and code matrices, until they are built.
#include "renderer/r_local.h"

// The setters here leave the source state untouched, so nothing passed to them shows up in a later
// getter. R_GetViewport and R_GetCodeMatrix read whatever the caller's GfxCmdBufSourceState
// already holds, and the outdoor lookup matrix is a constant identity.
GfxCmdBufInput gfxDefaultCmdBufInput;

void R_InitSourceState(GfxCmdBufSourceState *, const GfxCmdBufInput *, bool) {}
void R_SetViewParms(GfxCmdBufSourceState *, const GfxSceneDef *, const GfxViewParms *) {}
void R_Set3D(GfxCmdBufSourceState *) {}
void R_Set2D(GfxCmdBufSourceState *) {}
void R_Set2DProjection(GfxCmdBufSourceState *, const GfxViewport *) {}
void R_ResetWorldMatrix(GfxCmdBufSourceState *) {}
void R_SetModelPlacement(GfxCmdBufSourceState *, const GfxScaledPlacement *) {}
void R_SetModelWorldToObjectMatrix(GfxCmdBufSourceState *, const GfxMatrix *) {}
void R_SetNearPlaneConstants(GfxCmdBufSourceState *) {}
GfxViewport R_GetViewport(const GfxCmdBufSourceState *source)
{
    return source->viewViewport;
}
void R_SetClipSpaceConstants(GfxCmdBufSourceState *, const GfxViewport *) {}
void R_UpdateViewport(GfxCmdBufSourceState *, GfxCmdBufState *) {}
const GfxMatrix *R_GetCodeMatrix(GfxCmdBufSourceState *source, int index)
{
    // The index must be CONST_SRC_FIRST_CODE_MATRIX or above. The pointer leads into the source
    // itself, so it lasts no longer than the source does.
    return &source->matrices[index - CONST_SRC_FIRST_CODE_MATRIX];
}
void R_SetCodeConstant(GfxCmdBufSourceState *, int, float, float, float, float) {}
void R_SetCodeConstantFromVec4(GfxCmdBufSourceState *, int, const float *) {}
void R_SetCodeImageTexture(GfxCmdBufSourceState *, int, const GfxImage *) {}
const GfxMatrix *R_GetWorldOutdoorLookupMatrix()
{
    // Static, so that the returned pointer stays valid after the call.
    static const GfxMatrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return &identity;
}
