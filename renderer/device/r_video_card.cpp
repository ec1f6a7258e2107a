// The video-card check: what the renderer needs of the adapter's Direct3D 9
// capabilities, each failed need graded from fatal to a note, and which
// shader-model code paths are left.
#include <stddef.h>
#include <string.h>

#include "core/core.h"
#include "renderer/r_local.h"

namespace
{
// Checks a D3DCAPS9 record against two constant tables and returns the shader-model paths that
// remain. R_CheckVideoCard walks the bit rows, then the range rows, reading each field by its byte
// offset, and passes every failed row to R_ReportCardFailure. The row's severity decides the
// outcome: a fatal one raises an error, a warning or note is only printed, and R_CARD_NO_SM3 also
// clears a bit in the mask. A new need is therefore a new table row, not new code.
enum RCardSeverity
{
    R_CARD_FATAL = 0,
    R_CARD_WARNING = 1,
    R_CARD_NOTE = 2,
    R_CARD_NO_SM3 = 3,
};

// A capability field must have a required bit (any missing one fails) and
// must not have a forbidden bit (any present one fails); a row fails only
// when both of its tests do, a zero mask standing for a test that fails.
struct RCardBitsRow
{
    // Byte offset of a DWORD member within D3DCAPS9, made by R_CAP and read back by R_CapsField.
    unsigned fieldOffset;
    DWORD forbidden;
    DWORD required;
    int severity;
    const char *message;
};

// Both ends are inclusive: a row fails when the field is below min or above max. A max of
// 0xFFFFFFFF leaves the upper end open, as no DWORD can exceed it.
struct RCardRangeRow
{
    unsigned fieldOffset;
    DWORD min;
    DWORD max;
    int severity;
    const char *message;
};

// Works only for DWORD-sized members, since R_CapsField copies four bytes from the offset whatever
// the member's type.
#define R_CAP(field) (unsigned)offsetof(D3DCAPS9, field)

// Where a mask holds several bits, all of them are needed: 0x10400 in DevCaps fails if either
// 0x10000 or 0x400 is absent. Rows are reported in table order, so the first fatal one reached
// decides which error is raised.
const RCardBitsRow s_bitsRows[] = {
    {R_CAP(Caps2), 0, 0x20000000, R_CARD_FATAL, "doesn't support dynamic textures"},
    {R_CAP(Caps2), 0, 0x20000, R_CARD_WARNING, "doesn't support fullscreen gamma"},
    {R_CAP(Caps3), 0, 0x20, R_CARD_FATAL, "doesn't support alpha blending"},
    {R_CAP(Caps3), 0, 0x100, R_CARD_WARNING, "doesn't accelerate dynamic textures"},
    {R_CAP(PresentationIntervals), 0, 0x80000000, R_CARD_WARNING, "doesn't support immediate frame buffer swapping"},
    {R_CAP(PresentationIntervals), 0, 0x1, R_CARD_WARNING, "doesn't support vertical sync"},
    {R_CAP(DevCaps), 0, 0x8000, R_CARD_FATAL, "is not at least DirectX 7 compliant"},
    {R_CAP(DevCaps), 0, 0x10400, R_CARD_WARNING, "doesn't accelerate transform and lighting"},
    {R_CAP(DevCaps), 0, 0x80000, R_CARD_WARNING, "doesn't accelerate rasterization"},
    {R_CAP(PrimitiveMiscCaps), 0, 0x2, R_CARD_FATAL, "can't disable depth buffer writes"},
    {R_CAP(PrimitiveMiscCaps), 0, 0x80, R_CARD_FATAL, "can't disable individual color channel writes"},
    {R_CAP(PrimitiveMiscCaps), 0, 0x800, R_CARD_FATAL, "doesn't support frame buffer blending ops beside add"},
    {R_CAP(PrimitiveMiscCaps), 0, 0x20000, R_CARD_FATAL, "doesn't support separate alpha blend, glow will be disabled"},
    {R_CAP(PrimitiveMiscCaps), 0, 0x70, R_CARD_FATAL, "doesn't support all face culling modes"},
    {R_CAP(RasterCaps), 0, 0x2000000, R_CARD_NOTE, "doesn't support high-quality polygon offset"},
    {R_CAP(ZCmpCaps), 0, 0x8D, R_CARD_FATAL, "doesn't support the required depth comparison modes"},
    {R_CAP(SrcBlendCaps), 0, 0x3FF, R_CARD_FATAL, "doesn't support the required frame buffer source blend modes"},
    {R_CAP(DestBlendCaps), 0, 0x3FF, R_CARD_FATAL, "doesn't support the required frame buffer destination blend modes"},
    {R_CAP(AlphaCmpCaps), 0, 0xD2, R_CARD_FATAL, "doesn't support the required alpha comparison modes"},
    {R_CAP(TextureCaps), 0, 0x4, R_CARD_FATAL, "doesn't support alpha in textures"},
    {R_CAP(TextureCaps), 0, 0x800, R_CARD_FATAL, "doesn't support cubemap textures"},
    {R_CAP(TextureCaps), 0, 0x4000, R_CARD_FATAL, "doesn't support mipmapped textures"},
    {R_CAP(TextureCaps), 0x2, 0x100, R_CARD_FATAL, "doesn't support restricted use of non-power-of-2 textures"},
    {R_CAP(TextureCaps), 0, 0x1, R_CARD_WARNING, "doesn't support perspective correct texturing"},
    {R_CAP(TextureCaps), 0x20, 0, R_CARD_FATAL, "doesn't support non-square textures"},
    {R_CAP(TextureFilterCaps), 0, 0x3030300, R_CARD_FATAL, "doesn't support the required texture filtering modes"},
    {R_CAP(CubeTextureFilterCaps), 0, 0x3000300, R_CARD_FATAL,
     "doesn't support the required cubemap texture filtering modes"},
    {R_CAP(TextureAddressCaps), 0, 0x4, R_CARD_FATAL, "doesn't support texture clamping"},
    {R_CAP(TextureAddressCaps), 0, 0x1, R_CARD_FATAL, "doesn't support texture wrapping"},
    {R_CAP(StencilCaps), 0, 0x1FF, R_CARD_NOTE, "doesn't support the required stencil operations"},
    {R_CAP(DevCaps2), 0, 0x1, R_CARD_FATAL, "doesn't support vertex stream offsets"},
    {R_CAP(StretchRectFilterCaps), 0, 0x200, R_CARD_WARNING,
     "doesn't support linear filtering when copying and shrinking the frame buffer"},
    {R_CAP(DeclTypes), 0, 0x1, R_CARD_FATAL, "doesn't support UBYTE4N vertex data"},
};
// Adding or removing a row means changing this count as well, or the build stops.
static_assert(sizeof(s_bitsRows) / sizeof(s_bitsRows[0]) == 33, "requirement rows");

// Shader versions are Direct3D version tokens: 0xFFFE0000 (vertex) or
// 0xFFFF0000 (pixel) plus major * 256 + minor.
const RCardRangeRow s_rangeRows[] = {
    {R_CAP(MaxTextureWidth), 2048, 0xFFFFFFFF, R_CARD_FATAL, "doesn't support large enough 2D textures"},
    {R_CAP(MaxTextureHeight), 2048, 0xFFFFFFFF, R_CARD_FATAL, "doesn't support large enough 2D textures"},
    {R_CAP(MaxVolumeExtent), 256, 0xFFFFFFFF, R_CARD_FATAL, "doesn't support large enough 3D textures"},
    {R_CAP(MaxTextureBlendStages), 8, 0xFFFFFFFF, R_CARD_FATAL,
     "doesn't support enough texture coordinates for the DirectX 9 code path"},
    {R_CAP(MaxSimultaneousTextures), 8, 0xFFFFFFFF, R_CARD_FATAL,
     "doesn't support enough textures for the DirectX 9 code path"},
    {R_CAP(MaxStreams), 1, 0xFFFFFFFF, R_CARD_FATAL, "is not a DirectX 9 driver"},
    {R_CAP(VertexShaderVersion), 0xFFFE0200, 0xFFFEFFFF, R_CARD_FATAL, "doesn't support vertex shader 2.0 or better"},
    {R_CAP(PixelShaderVersion), 0xFFFF0200, 0xFFFFFFFF, R_CARD_FATAL, "doesn't support pixel shader 2.0 or better"},
    {R_CAP(VertexShaderVersion), 0xFFFE0300, 0xFFFEFFFF, R_CARD_NO_SM3, "doesn't support vertex shader 3.0 or better"},
    {R_CAP(PixelShaderVersion), 0xFFFF0300, 0xFFFFFFFF, R_CARD_NO_SM3, "doesn't support pixel shader 3.0 or better"},
};
static_assert(sizeof(s_rangeRows) / sizeof(s_rangeRows[0]) == 10, "range rows");

#undef R_CAP

// The offset must leave a whole DWORD inside the record; nothing here checks it.
DWORD R_CapsField(const D3DCAPS9 *caps, unsigned offset)
{
    DWORD value;
    memcpy(&value, reinterpret_cast<const char *>(caps) + offset, sizeof(value));
    return value;
}

// For the row with forbidden 0x2 and required 0x100, a field of 0x102 passes because the required
// bit is there, and 0x0 passes because the forbidden bit is not. Only 0x2 without 0x100 fails.
bool R_BitsRowFails(const RCardBitsRow &row, DWORD field)
{
    // With required 0 this is true, which leaves the decision to the forbidden test alone; the
    // next line does the same the other way round. A row with both masks zero would therefore fail
    // on every card.
    bool missingRequired = !row.required || (field & row.required) != row.required;
    bool hasForbidden = !row.forbidden || (field & row.forbidden) != 0;
    return missingRequired && hasForbidden;
}

// Reports a failed need; a fatal one ends start-up here.
void R_ReportCardFailure(int severity, const char *message, unsigned *mask)
{
    // A fatal failure is printed here as well, so the console holds the message before the error
    // is raised.
    if (severity == R_CARD_WARNING)
        Com_PrintWarning(CON_CHANNEL_GFX, "Video card or driver %s.\n", message);
    else
        Com_Printf(CON_CHANNEL_GFX, "Video card or driver %s.\n", message);
    if (severity == R_CARD_FATAL)
        Com_Error(ERR_FATAL, "Video card or driver %s.\n", message);
    // Both version 3.0 rows can fail on one card. Clearing the bit twice changes nothing, but the
    // line below is then printed twice.
    if (severity == R_CARD_NO_SM3)
    {
        *mask &= ~(unsigned)R_CODE_PATH_SM3;
        Com_Printf(CON_CHANNEL_GFX, "  Shader model 3.0 rendering path will not be available.\n");
    }
}
}   // namespace

unsigned R_CheckVideoCard(const D3DCAPS9 *caps)
{
    // Both paths start enabled and bits are only ever taken away. A card with shader versions
    // 0xFFFE0200 and 0xFFFF0200 meets the fatal 2.0 rows but fails both 3.0 rows, which leaves
    // R_CODE_PATH_SM2.
    unsigned mask = R_CODE_PATH_SM2 | R_CODE_PATH_SM3;
    for (const RCardBitsRow &row : s_bitsRows)
    {
        if (R_BitsRowFails(row, R_CapsField(caps, row.fieldOffset)))
            R_ReportCardFailure(row.severity, row.message, &mask);
    }
    for (const RCardRangeRow &row : s_rangeRows)
    {
        DWORD field = R_CapsField(caps, row.fieldOffset);
        // The comparison has to stay unsigned: version tokens such as 0xFFFE0300 have the top bit
        // set and would be negative as signed values.
        if (field < row.min || field > row.max)
            R_ReportCardFailure(row.severity, row.message, &mask);
    }
    return mask;
}
