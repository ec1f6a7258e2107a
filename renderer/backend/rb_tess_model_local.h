// What the tessellators of model surfaces, code and mark meshes and particle
// clouds share among themselves and with their tests: the surface draws, the
// batch loops and the per-object steps they repeat.
#pragma once

#include "renderer/r_scene_local.h"

// ---------------------------------------------------------------------------
// Surface draws

// One skinned surface from the skin cache at its record's byte offset.
void R_DrawXModelSkinnedCached(GfxCmdBufSourceState *source, GfxCmdBufState *state,
                               const GfxSkinnedModelSurf *modelSurf);
// Copies the surface's indices and the vertices into the dynamic buffers and
// draws them; a copy that does not fit behind the used part goes to offset 0.
void R_DrawXModelSkinnedUncached(GfxCmdBufSourceState *source, GfxCmdBufState *state, XSurface *surface,
                                 const GfxVertex *vertices);
// Binds the surface's own buffers, commits the constants and draws.
void R_DrawXModelRigidSurface(XSurface *surface, GfxCmdBufSourceState *source, GfxCmdBufState *state);
// The rigid batch loops over the keys from the batch's first on; each
// returns how many surfaces it drew (at least 1).
int R_DrawXModelRigidSurfacesLit(const GfxDrawSurf *keys, int remaining, GfxCmdBufSourceState *source,
                                 GfxCmdBufState *state);
int R_DrawXModelRigidSurfaces(const GfxDrawSurf *keys, int remaining, GfxCmdBufSourceState *source,
                              GfxCmdBufState *state);
int R_DrawXModelRigidSurfacesNoEntity(const GfxDrawSurf *keys, int remaining, GfxCmdBufSourceState *source,
                                      GfxCmdBufState *state);

// ---------------------------------------------------------------------------
// Particle clouds

// particleCloudMatrix and particleCloudColor of a cloud.
void R_SetParticleCloudConstants(const GfxParticleCloud *cloud, GfxCmdBufSourceState *source);
// The cloud's 2 x 2 matrix from its stretch in view space (x, y).
void R_GetParticleCloudAxes(const float screenVelocity[2], float out[4], const GfxParticleCloud *cloud);

// ---------------------------------------------------------------------------
// Shared steps

// The frame's record of a model surface, or null when it would reach past
// the surface buffer.
template <typename Record>
inline const Record *RB_ModelSurfRecord(const GfxFrameDrawData *draw, GfxDrawSurf key)
{
    if (4 * (size_t)R_DrawSurfIndex(key) + sizeof(Record) > (size_t)R_FRAME_SURFS_BYTES)
        return nullptr;
    return R_DrawSurfRecord<Record>(draw, key);
}
// The next key goes on with the batch's first: the masked words agree.
inline bool RB_TessKeysContinue(GfxDrawSurf first, GfxDrawSurf next, uint32_t lowMask, uint32_t highMask)
{
    return ((R_DrawSurfHigh(first) ^ R_DrawSurfHigh(next)) & highMask) == 0 &&
           ((R_DrawSurfLow(first) ^ R_DrawSurfLow(next)) & lowMask) == 0;
}
// An entity's parameters; all zero for entity 0 and for one past the table.
const GfxEntityParams *RB_ModelTessEntityParams(const GfxFrameDrawData *draw, int entityIndex);
// Sets the state's vertex type and the pass's declaration for it; false when
// the pass cannot draw that vertex type (reported once per material).
bool RB_ModelTessSetVertexType(GfxCmdBufState *state, int vertexType);
// The pass's per-object and per-primitive arguments from the source (only
// what changed reaches the device).
void RB_ModelTessCommit(GfxCmdBufSourceState *source, GfxCmdBufState *state);
// Selects the identity placement (the world matrix of absolute positions).
void RB_ModelTessSelectIdentityPlacement(GfxCmdBufSourceState *source);
// crossFadeAlpha = (1, 1, 1, 1) when it is not already.
void RB_ModelTessSetOpaqueCrossFade(GfxCmdBufSourceState *source);
// gameTime from the scene time less the entity's material time, when that
// time differs from the one applied.
void RB_ModelTessSetMaterialTime(GfxCmdBufSourceState *source, float materialTime);
// The depth range of a type, set only when the state holds another.
void RB_ModelTessSetDepthRange(GfxCmdBufState *state, int type);
// The material's name for the call log.
const char *RB_ModelTessMaterialName(const GfxCmdBufState *state);
