// What the world's tessellators (world triangles, pre-tessellated world
// surfaces, brush models) share among their files and with their tests.
#pragma once

#include <stdint.h>

#include "renderer/material/r_material_local.h"
#include "renderer/r_scene_local.h"

// Strides of a world batch's extra vertex streams by vertex type: stream 1
// (the world's vertex-layer data) and stream 2 (the second vertex stream).
// 0 is "not used" for stream 1.
struct WorldStreamStrides
{
    uint8_t layer;
    uint8_t stream2;
};
WorldStreamStrides R_WorldStreamStrides(int vertexType);

// The vertex type of a world batch: 2 + the technique set's worldVertFormat
// when the technique reads an optional source, otherwise 2.
int R_WorldVertexType(const Material *material, const MaterialTechnique *technique);

// Binds streams 0 to 2 for a world surface by the state's vertex type.
void R_SetWorldVertexStreams(GfxCmdBufState *state, const GfxSurface *surface);
// Terrain-scorch images of a layered material into code textures 31 on.
void R_SetWorldLayerImages(GfxCmdBufSourceState *source, const Material *material);

// The set-up every world batch shares: identity placement (unless a brush
// model places it), the pending depth hack undone, vertex type, depth range,
// the lit technique's layer images and shadow cookie, the vertex
// declaration and shader (the per-object arguments go with each draw).
void R_SetupWorldBatch(const GfxTessContext *context, bool identityPlacement);
// The pass's per-object and per-primitive arguments, then one indexed draw.
void R_DrawWorldPrim(GfxCmdBufSourceState *source, GfxCmdBufState *state, int baseIndex, int triCount,
                     int vertexCount);
// The stable sampler arguments again, after the draw code bound its own
// lighting textures.
void R_SetPassSamplerArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state);
// Reports a draw stream or surface that cannot be drawn (once per material
// on the Backend thread, raised elsewhere) without failing the batch's other
// surfaces.
void R_ReportWorldDrawError(const GfxCmdBufState *state, const char *text);

// Type 0 and type 1 loops over a checked stream (the stream pointer and its
// end in the frame's stream buffer).
void R_DrawWorldSurfaceGroupsLit(const GfxTessContext *context, const uint8_t *stream, const uint8_t *end);
void R_DrawWorldSurfaceGroups(const GfxTessContext *context, const uint8_t *stream, const uint8_t *end);
void R_DrawWorldPretessLit(const GfxTessContext *context, const uint8_t *stream, const uint8_t *end);
void R_DrawWorldPretess(const GfxTessContext *context, const uint8_t *stream, const uint8_t *end);
