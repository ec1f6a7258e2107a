// What technique drawing, shader arguments, pixel cost and the blur boxes
// share among themselves and with their tests.
#pragma once

#include <stdint.h>

#include "renderer/material/r_material_local.h"
#include "renderer/r_local.h"

// ---------------------------------------------------------------------------
// Draw errors. On the Backend thread an engine error ends the process, so a
// draw that cannot be made there is reported once per material and skipped;
// elsewhere it is raised as usual.

// True when errors of the current draw are reported and skipped rather than
// raised (the Backend thread, or a test that stands in for it).
bool RB_DrawErrorsAreSkipped();
// Tests: 1 handles draw errors as the Backend thread does, 0 as any other
// thread, -1 by the calling thread (the default).
void RB_SetDrawErrorThreadOverride(int mode);
// Reports (once per material) or raises a draw error; when it returns the
// current technique is not drawn.
void RB_DrawError(int code, const Material *material, const char *text);
// Set by a failed pass set-up; R_DrawTechnique stops at the end of the pass
// step and draws nothing more of the technique.
extern bool rb_drawFailed;
// Forgets which materials have been reported (tests).
void RB_ClearReportedDrawErrors();

// Declared for the frame in renderer/backend/rb_frame.h, whose names clash
// with the material headers'.
void RB_EndTessSurfaceIfPending();
void R_SetCinematicBlurBoxConstants(GfxCmdBufSourceState *source);

// ---------------------------------------------------------------------------
// Shader arguments

// The constant caches: -1 in both words is "unknown".
constexpr uint64_t R_CONST_CACHE_UNKNOWN = ~(uint64_t)0;
// The cache word of an argument with its version.
inline uint64_t R_ConstCacheWord(uint32_t argumentWord, uint16_t version)
{
    return (uint64_t)argumentWord | ((uint64_t)version << 32);
}
void R_ClearShaderConstantCaches(GfxCmdBufState *state);

// A material texture argument: the texture found by the argument's hash,
// searched from *searchFrom on (both lists are sorted by hash), bound after
// the water, debug and mature-content rules.
void R_SetMaterialTexture(const MaterialShaderArgument *arg, int *searchFrom, GfxCmdBufContext context);
// The image the debug dvars put in place of a material texture's image.
const GfxImage *R_OverrideImage(const GfxImage *image, const MaterialTextureDef *texture);
// A code texture's name for messages ("shadowCookie").
const char *R_CodeTextureName(int codeTexture);
// The same uploads over a pass's groups for the model tessellation: the
// per-object group; the stable group's pixel types; the stable group's code
// vertex constants (types below 3 skipped), a run of them.
void R_SetPassObjectArguments(GfxCmdBufContext context);
void R_SetPassStablePixelArguments(GfxCmdBufContext context);
void R_SetPassStableCodeConstants(GfxCmdBufContext context);
void R_SetCodeConstantRun(const MaterialShaderArgument *args, unsigned count, GfxCmdBufContext context);

// ---------------------------------------------------------------------------
// Pixel cost: per (material, technique type) records of twelve samples,
// filled in the measuring modes (1 timing, 2 use depth) and shown in the
// display modes above 2.

enum
{
    R_PIXEL_COST_RECORDS = 1024,
    R_PIXEL_COST_SAMPLES = 12,
};

struct GfxPixelCostRecord
{
    uint16_t samples[R_PIXEL_COST_SAMPLES];
    const Material *material;
    int techType;
};

struct GfxPixelCostState
{
    int mode;                       // the frame's mode: 0 off
    float scale;                    // the measurement's scale factor
    int currentRecord;
    int nextFreeRecord;
    int sampleSlot;
    GfxPixelCostRecord records[R_PIXEL_COST_RECORDS];
};
extern GfxPixelCostState rb_pixelCost;

// The frame's mode and scale, before the first draw of a frame: the draws of
// the frame go through the records from the first again, and their samples
// land in the next slot.
void R_PixelCostBeginFrame(int mode, float scale);
// The frame's mode for a setting of "r_showPixelCost" (0 for one out of range).
int R_PixelCostModeOfSetting(int setting);
// Begins the frame in the mode "r_showPixelCost" asks for.
void RB_BeginPixelCostFrame();
// The pixel-cost material's name for a material drawn in a display mode
// above 2 (by the depth fields of its unlit state words).
const char *R_PixelCostMaterialName(int mode, const Material *material);
// The cost of the current record (0 when it has no samples).
int R_PixelCostOfRecord(const GfxPixelCostRecord *record);

// ---------------------------------------------------------------------------
// Load-video blur boxes

enum
{
    R_BLUR_BOX_ROWS = 10,
    R_BLUR_BOX_SLOTS = 2,
};
// Empties the two slots and clears every row's active mark.
void R_ResetCinematicBlurBoxes();
