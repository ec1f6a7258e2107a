// The lit technique table: the draw method the debug dvars choose, the
// technique type of every (surface type, light kind, variant), and its
// expansion into a frame's table indexed by primary light.
#include <string.h>

#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_local.h"

// Holds the current draw method and the technique table that goes with it. R_InitLitTechniqueTable
// fills both from the dvars and must run before R_SetupLitTechniques, which reads the table once
// per primary light and spreads it into the caller's frame table. The first table is indexed by
// light kind, the second by light number, so drawing can look up a technique without knowing what
// kind of light it has. A changed dvar has no effect here until the table is initialised again.
GfxDrawMethod gfxDrawMethod;

namespace
{
enum
{
    LIGHT_KIND_COUNT = 7,    // none, sun, spot, omni, then the three with shadow
    LIT_VARIANT_COUNT = 4,   // normal, charred, fading, fading and charred
    // Added to a light type that casts shadow: a spot light, kind 2, becomes kind 5.
    SHADOWED_KIND_OFFSET = 3,
};

// Per light kind 0 to 6 of one variant.
using KindRow = uint8_t[LIGHT_KIND_COUNT];

// Columns follow the light kinds, so the numbers do not rise steadily: sun is 10 and sun with
// shadow, in column 4, is 12.
const KindRow kLit = {8, 10, 14, 18, 12, 16, 20};
// Each entry is its kLit neighbour plus 1.
const KindRow kLitFade = {9, 11, 15, 19, 13, 17, 21};
// Each entry is its kLit neighbour plus 14.
const KindRow kLitCharred = {22, 24, 28, 32, 26, 30, 34};
const KindRow kLitInstanced = {36, 37, 39, 41, 38, 40, 42};

// The rows of one surface type: variants normal, charred and fading (null:
// no technique).
struct SurfaceTechniques
{
    const uint8_t *normal;
    const uint8_t *charred;
    const uint8_t *fading;
};

// A surface type with a fading row must also be listed in IsFadeable, and one with a charred row
// in IsCharrable; otherwise the row is never read, or an empty variant is.
const SurfaceTechniques kSurfaceTechniques[R_LIT_SURFACE_TYPES] = {
    {kLit, nullptr, kLitFade},           // 0
    {kLit, nullptr, kLitFade},           // 1
    {kLit, kLitCharred, nullptr},        // 2
    {kLitInstanced, nullptr, nullptr},   // 3
    {kLitInstanced, nullptr, nullptr},   // 4
    {kLit, nullptr, nullptr},            // 5
    {kLit, nullptr, kLitFade},           // 6
    {kLit, kLitCharred, nullptr},        // 7
    {kLit, nullptr, nullptr},            // 8
    {kLit, kLitCharred, nullptr},        // 9
    {kLit, nullptr, nullptr},            // 10
    {nullptr, nullptr, nullptr},         // 11
    {kLit, nullptr, nullptr},            // 12
    {nullptr, nullptr, nullptr},         // 13
    {kLit, nullptr, nullptr},            // 14
};

// Surface type 2, sun (kind 1), charred (variant 1) is (2 * 7 + 1) * 4 + 1 = 61, which holds 24.
int TableIndex(int surfaceType, int lightKind, int variant)
{
    return (surfaceType * LIGHT_KIND_COUNT + lightKind) * LIT_VARIANT_COUNT + variant;
}

bool IsFadeable(int surfaceType)
{
    return surfaceType == 0 || surfaceType == 1 || surfaceType == 6;
}

bool IsCharrable(int surfaceType)
{
    return surfaceType == 2 || surfaceType == 7 || surfaceType == 9;
}
}   // namespace

static_assert(sizeof(gfxDrawMethod.techniqueTable) == R_LIT_SURFACE_TYPES * LIGHT_KIND_COUNT * LIT_VARIANT_COUNT,
              "lit technique table size");

void R_BuildLitTechniqueTable()
{
    uint8_t *table = gfxDrawMethod.techniqueTable;
    // Types without rows, and variant 3 of every type, keep this value.
    memset(table, TECHNIQUE_NONE, sizeof(gfxDrawMethod.techniqueTable));
    for (int s = 0; s < R_LIT_SURFACE_TYPES; ++s)
    {
        const SurfaceTechniques &rows = kSurfaceTechniques[s];
        const uint8_t *variants[3] = {rows.normal, rows.charred, rows.fading};
        // v is also the variant number, so the order of the array above matters.
        for (int v = 0; v < 3; ++v)
        {
            if (!variants[v])
                continue;
            for (int k = 0; k < LIGHT_KIND_COUNT; ++k)
                table[TableIndex(s, k, v)] = variants[v][k];
        }
    }
}

void R_InitLitTechniqueTable()
{
    // Full bright wins when both dvars are set.
    if (r_fullbright->current.enabled)
    {
        gfxDrawMethod.drawScene = R_DRAW_METHOD_FULLBRIGHT;
        gfxDrawMethod.litTechType = TECHNIQUE_UNLIT;
        gfxDrawMethod.emissiveTechType = TECHNIQUE_UNLIT;
        // A byte fill is enough because each entry is one byte.
        memset(gfxDrawMethod.techniqueTable, TECHNIQUE_UNLIT, sizeof(gfxDrawMethod.techniqueTable));
    }
    else if (r_debugShader->current.integer != 0)
    {
        gfxDrawMethod.drawScene = R_DRAW_METHOD_DEBUG_SHADER;
        gfxDrawMethod.litTechType = TECHNIQUE_DEBUG_BUMPMAP;
        gfxDrawMethod.emissiveTechType = TECHNIQUE_DEBUG_BUMPMAP;
        memset(gfxDrawMethod.techniqueTable, TECHNIQUE_DEBUG_BUMPMAP, sizeof(gfxDrawMethod.techniqueTable));
    }
    else
    {
        gfxDrawMethod.drawScene = R_DRAW_METHOD_STANDARD;
        gfxDrawMethod.litTechType = TECHNIQUE_LIT;
        gfxDrawMethod.emissiveTechType = TECHNIQUE_EMISSIVE;
        R_BuildLitTechniqueTable();
    }
}

// Surface type 2, not fading, charred, light 3 is entry 9 * R_MAX_PRIMARY_LIGHTS + 3.
int R_LitFrameTableIndex(int surfaceType, int fade, int charred, int primaryLight)
{
    return ((surfaceType * 2 + fade) * 2 + charred) * R_MAX_PRIMARY_LIGHTS + primaryLight;
}

void R_SetupLitTechniques(const uint8_t *lightTypes, int primaryLightCount, const uint32_t *shadowedLightBits,
                          uint8_t *frameTable)
{
    // The frame table's light index is one byte wide.
    if (primaryLightCount > R_MAX_PRIMARY_LIGHTS)
        primaryLightCount = R_MAX_PRIMARY_LIGHTS;
    const uint8_t *table = gfxDrawMethod.techniqueTable;
    for (int i = 0; i < primaryLightCount; ++i)
    {
        int kind = lightTypes[i];
        // One bit per light, 32 to a word: light 37 is bit 5 of word 1.
        if (shadowedLightBits[i >> 5] & (1u << (i & 31)))
            kind += SHADOWED_KIND_OFFSET;
        // A light type outside sun, spot and omni has no row: treat it as no light.
        if (kind >= LIGHT_KIND_COUNT)
            kind = 0;
        for (int s = 0; s < R_LIT_SURFACE_TYPES; ++s)
        {
            int fadeable = IsFadeable(s) ? 1 : 0;
            int charrable = IsCharrable(s) ? 1 : 0;
            int e = TableIndex(s, kind, 0);
            frameTable[R_LitFrameTableIndex(s, 0, 0, i)] = table[e];
            // A type that cannot char falls back to its normal technique. No type both fades and
            // chars, so the sums here never reach variant 3.
            frameTable[R_LitFrameTableIndex(s, 0, 1, i)] = table[e + charrable];
            frameTable[R_LitFrameTableIndex(s, 1, 0, i)] = table[e + 2 * fadeable];
            frameTable[R_LitFrameTableIndex(s, 1, 1, i)] = table[e + 2 * fadeable + charrable];
        }
    }
}
