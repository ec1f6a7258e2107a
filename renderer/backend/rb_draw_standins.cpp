// Stand-in: technique drawing and shader arguments, until they are built (nothing is drawn).
#include "renderer/r_local.h"

// Gives the drawing entry points bodies that touch no device, so the rest of the renderer can call
// them in its usual order. Ending a surface is the one call that changes anything: it drops the
// batch counted in tess. Uploads and the cost query answer zero whatever they are given.
GfxTess tess;

void R_UnbindAllImages() {}
void RB_BeginSurface(Material *, int) {}
// With no draw to consume the batch, the counts must still return to zero; otherwise the old
// vertices and indices would stay counted as pending in tess.
void RB_EndTessSurface()
{
    tess.vertexCount = 0;
    tess.indexCount = 0;
}
void R_DrawTechnique(const GfxDrawPrimArgs *, GfxCmdBufSourceState *, GfxCmdBufState *) {}
void R_SetupPass(GfxCmdBufSourceState *, GfxCmdBufState *, unsigned) {}
void R_SetupPassVertexDeclAndShader(GfxCmdBufState *) {}
void R_SetStreamSource(GfxCmdBufPrimState *, IDirect3DVertexBuffer9 *, unsigned, unsigned) {}
void R_SetVertexDecl(GfxCmdBufPrimState *, IDirect3DVertexDeclaration9 *) {}
void R_SetVertexShader(GfxCmdBufState *, MaterialVertexShader *) {}
void R_SetPixelShader(GfxCmdBufState *, MaterialPixelShader *) {}
void R_BindWhiteToAllSamplers() {}
void R_SetPassStableVertexArguments(GfxCmdBufSourceState *, GfxCmdBufState *, unsigned,
                                    const MaterialShaderArgument *)
{
}
void R_SetPassPixelArguments(GfxCmdBufSourceState *, GfxCmdBufState *, unsigned, const MaterialShaderArgument *) {}
void R_SetPassPerObjectArguments(GfxCmdBufSourceState *, GfxCmdBufState *, const MaterialShaderArgument *, unsigned)
{
}
void R_SetPassPerPrimArguments(GfxCmdBufSourceState *, GfxCmdBufState *) {}
void R_SetVertexCodeConstant(GfxCmdBufContext, const MaterialShaderArgument *) {}
void R_SetVertexLiteralConstant(GfxCmdBufState *, const float *, unsigned) {}
void R_SetPixelConstant(GfxCmdBufState *, unsigned, const float *) {}
// Offset 0 for any count; the vertices are not read.
int R_UploadVertices(int, const GfxVertex *)
{
    return 0;
}
int R_UploadIndices(int, const uint16_t *)
{
    return 0;
}
void R_PixelCostBegin(GfxCmdBufSourceState *, GfxCmdBufState *) {}
void R_PixelCostEnd(GfxCmdBufState *) {}
// Zero is also the cost of a record without samples.
int R_PixelCostOfSamples(const uint16_t *, int)
{
    return 0;
}
void R_UpdateCinematicBlurBoxes(const char *, int) {}
