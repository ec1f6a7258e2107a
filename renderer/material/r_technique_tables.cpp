// The names technique files give the renderer's code constants and code
// textures, which parameters they fill by default, and how often each
// changes (which decides the argument group a pass keeps it in).
#include <string.h>

#include "renderer/material/r_technique_local.h"

namespace
{
// Holds the tables that turn names in technique files into numbers, with the lookups over them.
// Names written in the file are found through Material_FindCodeSource; parameters left unassigned
// go through the two default lookups, which add name tables of their own. The frequency functions
// sort the resulting numbers into update groups, so a table entry and the ranges in those
// functions must change together. Hash indexes over the larger tables are built on the first call
// that needs them and do not change afterwards.
const CodeSourceName k_lightConstants[] = {
    {"position", 0, 1, false, nullptr, 0},    {"diffuse", 1, 1, false, nullptr, 0},
    {"specular", 2, 1, false, nullptr, 0},    {"spotDir", 3, 1, false, nullptr, 0},
    {"spotFactors", 4, 1, false, nullptr, 0}, {"falloffPlacement", 11, 1, false, nullptr, 0},
};
const CodeSourceName k_nearPlaneConstants[] = {
    {"org", 5, 1, false, nullptr, 0},
    {"dx", 6, 1, false, nullptr, 0},
    {"dy", 7, 1, false, nullptr, 0},
};
const CodeSourceName k_sunConstants[] = {
    {"position", 36, 1, false, nullptr, 0},
    {"diffuse", 37, 1, false, nullptr, 0},
    {"specular", 38, 1, false, nullptr, 0},
};

// Gives two initializers at once, the pointer and the element count, so a child table can grow
// without a second edit. It works only on a true array, since sizeof on a pointer would give a
// wrong count.
#define CHILDREN(table) table, (int)(sizeof(table) / sizeof(table[0]))
#define PLAIN(name, index)                                                                                             \
    {                                                                                                                  \
        name, index, 1, false, nullptr, 0                                                                              \
    }
// The elements take consecutive numbers from index on: filterTap at 22 with 8 elements fills 22 to
// 29, and the next entry starts at 30.
#define ARRAY(name, index, count)                                                                                      \
    {                                                                                                                  \
        name, index, count, false, nullptr, 0                                                                          \
    }
#define MATRIX(name, index)                                                                                            \
    {                                                                                                                  \
        name, index, 4, true, nullptr, 0                                                                               \
    }
// Four matrices with consecutive numbers. The name is given twice because it starts in lower case
// when alone and in upper case after a prefix: "view" at 109 gives viewMatrix 109,
// inverseViewMatrix 110, transposeViewMatrix 111 and inverseTransposeViewMatrix 112.
#define MATRICES(base, Base, index)                                                                                    \
    MATRIX(base "Matrix", index), MATRIX("inverse" Base "Matrix", index + 1),                                          \
        MATRIX("transpose" Base "Matrix", index + 2), MATRIX("inverseTranspose" Base "Matrix", index + 3)

// Entries with children carry index -1 and rowCount 0 and cannot serve as a value themselves.
// Their children's numbers come from the same range as the plain ones, which is why 0 to 7, 11 and
// 36 to 38 are absent from the top level.
const CodeSourceName k_codeConstants[] = {
    {"light", -1, 0, false, CHILDREN(k_lightConstants)},
    {"nearPlane", -1, 0, false, CHILDREN(k_nearPlaneConstants)},
    {"sun", -1, 0, false, CHILDREN(k_sunConstants)},
    PLAIN("shadowParms", 8),
    PLAIN("shadowmapPolygonOffset", 9),
    PLAIN("renderTargetSize", 10),
    PLAIN("dofEquationViewModelAndFarBlur", 12),
    PLAIN("dofEquationScene", 13),
    PLAIN("dofLerpScale", 14),
    PLAIN("dofLerpBias", 15),
    PLAIN("dofRowDelta", 16),
    PLAIN("particleCloudColor", 17),
    PLAIN("gameTime", 18),
    PLAIN("alphaFade", 19),
    PLAIN("pixelCostFracs", 20),
    PLAIN("pixelCostDecode", 21),
    ARRAY("filterTap", 22, 8),
    PLAIN("colorMatrixR", 30),
    PLAIN("colorMatrixG", 31),
    PLAIN("colorMatrixB", 32),
    PLAIN("shadowmapSwitchPartition", 33),
    PLAIN("shadowmapScale", 34),
    PLAIN("zNear", 35),
    PLAIN("lightingLookupScale", 39),
    PLAIN("debugBumpmap", 40),
    PLAIN("materialColor", 41),
    PLAIN("fogConsts", 42),
    PLAIN("fogColor", 43),
    PLAIN("glowSetup", 44),
    PLAIN("glowApply", 45),
    PLAIN("colorBias", 46),
    PLAIN("colorTintBase", 47),
    PLAIN("colorTintDelta", 48),
    PLAIN("outdoorFeatherParms", 49),
    PLAIN("skyTransition", 50),
    PLAIN("envMapParms", 51),
    PLAIN("clipSpaceLookupScale", 53),
    PLAIN("clipSpaceLookupOffset", 54),
    PLAIN("particleCloudMatrix", 55),
    PLAIN("depthFromClip", 56),
    ARRAY("codeMeshArg", 57, 2),
    PLAIN("baseLightingCoords", 59),
    PLAIN("windDirection", 60),
    PLAIN("waterParms", 61),
    PLAIN("grassParms", 62),
    PLAIN("grassForce0", 63),
    PLAIN("grassForce1", 64),
    PLAIN("grassForce0Ex", 65),
    PLAIN("grassForce1Ex", 66),
    PLAIN("grassWindForce0", 67),
    PLAIN("motionblurDirectionAndMagnitude", 68),
    PLAIN("flameDistortion", 69),
    PLAIN("bloomScale", 70),
    PLAIN("overlayTexCoord", 71),
    PLAIN("colorBias1", 72),
    PLAIN("colorTintBase1", 73),
    PLAIN("colorTintDelta1", 74),
    PLAIN("fadeEffect", 75),
    PLAIN("viewportDimensions", 76),
    PLAIN("framebufferRead", 77),
    ARRAY("variantWindSpring", 78, 16),
    PLAIN("destructibleParms", 94),
    PLAIN("cloudWorldArea", 95),
    PLAIN("waterScroll", 96),
    PLAIN("crossFadeAlpha", 97),
    PLAIN("__characterCharredAmount", 98),
    PLAIN("treeCanopyParms", 99),
    PLAIN("marksHitNormal", 100),
    PLAIN("postFxControl0", 101),
    PLAIN("postFxControl1", 102),
    PLAIN("cinematicBlurBox", 103),
    PLAIN("cinematicBlurBox2", 104),
    MATRICES("world", "World", 105),
    MATRICES("view", "View", 109),
    MATRICES("projection", "Projection", 113),
    MATRICES("worldView", "WorldView", 117),
    MATRICES("viewProjection", "ViewProjection", 121),
    MATRICES("worldViewProjection", "WorldViewProjection", 125),
    MATRICES("shadowLookup", "ShadowLookup", 129),
    MATRICES("worldOutdoorLookup", "WorldOutdoorLookup", 133),
    MATRICES("modelWorldToObject", "ModelWorldToObject", 137),
};

// Parameter names that take a compound constant by default.
const CodeSourceName k_compoundDefaults[] = {
    PLAIN("nearPlaneOrg", 5),
    PLAIN("nearPlaneDx", 6),
    PLAIN("nearPlaneDy", 7),
    PLAIN("sunPosition", 36),
    PLAIN("sunDiffuse", 37),
    PLAIN("sunSpecular", 38),
    PLAIN("lightPosition", 0),
    PLAIN("lightDiffuse", 1),
    PLAIN("lightSpecular", 2),
    PLAIN("lightSpotDir", 3),
    PLAIN("lightSpotFactors", 4),
    PLAIN("lightFalloffPlacement", 11),
    PLAIN("spotShadowmapPixelAdjust", 52),
};

const CodeSourceName k_lightmapTextures[] = {
    {"primary", 4, 1, false, nullptr, 0},
    {"secondary", 5, 1, false, nullptr, 0},
};
const CodeSourceName k_lightTextures[] = {
    {"attenuation", 17, 1, false, nullptr, 0},
};

// No entry here has the numbers 3 or 26 to 35: those textures are reached by parameter name
// through k_samplerDefaults.
const CodeSourceName k_codeTextures[] = {
    PLAIN("black", 0),
    PLAIN("white", 1),
    PLAIN("identityNormalMap", 2),
    {"lightmap", -1, 0, false, CHILDREN(k_lightmapTextures)},
    PLAIN("shadowCookie", 6),
    PLAIN("shadowmapSun", 7),
    PLAIN("shadowmapSpot", 8),
    PLAIN("feedback", 9),
    PLAIN("resolvedPostSun", 10),
    PLAIN("resolvedScene", 11),
    PLAIN("postEffectSrc", 12),
    PLAIN("postEffectGodRays", 13),
    PLAIN("postEffect0", 14),
    PLAIN("postEffect1", 15),
    PLAIN("sky", 16),
    {"light", -1, 0, false, CHILDREN(k_lightTextures)},
    PLAIN("dynamicShadow", 18),
    PLAIN("outdoor", 19),
    PLAIN("floatZ", 20),
    PLAIN("processedFloatZ", 21),
    PLAIN("rawFloatZ", 22),
    PLAIN("halfParticleColorSampler", 23),
    PLAIN("halfParticleDepthSampler", 24),
};

struct SamplerDefault
{
    const char *name;
    int texture;
};
const SamplerDefault k_samplerDefaults[] = {
    {"shadowmapSamplerSun", 7},
    {"shadowmapSamplerSpot", 8},
    {"shadowCookieSampler", 6},
    {"feedbackSampler", 9},
    {"dynamicShadowSampler", 18},
    {"floatZSampler", 20},
    {"processedFloatZSampler", 21},
    {"rawFloatZSampler", 22},
    {"halfParticleColorSampler", 23},
    {"halfParticleDepthSampler", 24},
    {"attenuationSampler", 17},
    {"lightmapSamplerPrimary", 4},
    {"lightmapSamplerSecondary", 5},
    {"modelLightingSampler", 3},
    {"cinematicYSampler", 26},
    {"cinematicCrSampler", 27},
    {"cinematicCbSampler", 28},
    {"cinematicASampler", 29},
    {"reflectionProbeSampler", 30},
    {"terrainScorchTextureSampler0", 31},
    {"terrainScorchTextureSampler1", 32},
    {"terrainScorchTextureSampler2", 33},
    {"terrainScorchTextureSampler3", 34},
    {"terrainScorchTextureSampler4", 35},
};
}   // namespace

const CodeSourceTable g_codeConstantSources = {k_codeConstants,
                                               (int)(sizeof(k_codeConstants) / sizeof(k_codeConstants[0]))};
const CodeSourceTable g_codeTextureSources = {k_codeTextures,
                                              (int)(sizeof(k_codeTextures) / sizeof(k_codeTextures[0]))};

namespace
{
// The two top-level tables are looked up for every code source a technique
// names, and the default tables for every parameter a block leaves alone: an
// index by name hash, built on first use.
template <typename Entry> struct NameIndex
{
    enum
    {
        // Must stay larger than the number of entries in each table: the probe loops end at an
        // empty slot, so in a full index the search for an unknown name would never end.
        SLOTS = 512,
    };
    const Entry *slots[SLOTS];

    static uint32_t Hash(const char *name)
    {
        // 32-bit FNV-1a, relying on unsigned wraparound. The cast to uint8_t makes characters
        // above 127 hash alike whether char is signed or not.
        uint32_t hash = 2166136261u;
        for (; *name; ++name)
            hash = (hash ^ (uint8_t)*name) * 16777619u;
        return hash;
    }

    // slots() sets the slots to null, which marks them free. They will point into entries, so that
    // array must outlive the index.
    NameIndex(const Entry *entries, int count) : slots()
    {
        // The first of two equal names is the one found, as a search in
        // table order finds it.
        for (int i = 0; i < count; ++i)
        {
            uint32_t slot = Hash(entries[i].name) % SLOTS;
            // On a collision the next slot is tried, wrapping from 511 to 0. The walk ends at a
            // free slot or at one with the same name, and in the latter case the later entry is
            // left out.
            while (slots[slot] && !Material_TokenIs(slots[slot]->name, entries[i].name))
                slot = (slot + 1) % SLOTS;
            if (!slots[slot])
                slots[slot] = &entries[i];
        }
    }

    const Entry *Find(const char *name) const
    {
        // Follows the same path as the constructor. Entries are never removed, so an empty slot
        // proves that the name is not in the table.
        for (uint32_t slot = Hash(name) % SLOTS; slots[slot]; slot = (slot + 1) % SLOTS)
            if (Material_TokenIs(slots[slot]->name, name))
                return slots[slot];
        return nullptr;
    }
};

template <typename Entry, int N> NameIndex<Entry> IndexOf(const Entry (&entries)[N])
{
    return NameIndex<Entry>(entries, N);
}
}   // namespace

const CodeSourceName *Material_FindCodeSource(const CodeSourceTable *table, const char *name)
{
    static const NameIndex<CodeSourceName> constants(g_codeConstantSources.entries, g_codeConstantSources.count);
    static const NameIndex<CodeSourceName> textures(g_codeTextureSources.entries, g_codeTextureSources.count);
    // The entries pointers are compared, not the addresses of the tables, so a copy of either
    // table struct also gets the hashed search.
    if (table->entries == g_codeConstantSources.entries)
        return constants.Find(name);
    if (table->entries == g_codeTextureSources.entries)
        return textures.Find(name);
    for (int i = 0; i < table->count; ++i)
        if (Material_TokenIs(table->entries[i].name, name))
            return &table->entries[i];
    return nullptr;
}

const CodeSourceName *Material_DefaultCodeConstant(const char *paramName)
{
    static const NameIndex<CodeSourceName> compounds = IndexOf(k_compoundDefaults);
    const CodeSourceName *entry = Material_FindCodeSource(&g_codeConstantSources, paramName);
    // An entry with children has no number to give. "sun" is found but passed over, and the
    // compounds lack it, so the result is null; "sunPosition" misses the first table and gets 36
    // from the second.
    if (entry && !entry->children)
        return entry;
    return compounds.Find(paramName);
}

// Only k_samplerDefaults counts here, unlike the constants, where the main table is tried first:
// "floatZSampler" gives 20, while "floatZ" gives -1 although k_codeTextures has it.
int Material_DefaultCodeTexture(const char *paramName)
{
    static const NameIndex<SamplerDefault> samplers = IndexOf(k_samplerDefaults);
    const SamplerDefault *entry = samplers.Find(paramName);
    return entry ? entry->texture : -1;
}

const char *Material_CodeTextureSamplerName(int texture)
{
    for (const SamplerDefault &entry : k_samplerDefaults)
        if (entry.texture == texture)
            return entry.name;
    return nullptr;
}

int Material_CodeConstantFrequency(int index)
{
    // The ranges are whole MATRICES groups: world from 105, worldView from 117,
    // worldViewProjection from 125 and worldOutdoorLookup from 133. Moving a group in
    // k_codeConstants means moving its range here.
    if (index == 59 || index == 61 || index == 100 || (index >= 105 && index <= 108) ||
        (index >= 117 && index <= 120) || (index >= 125 && index <= 128) || (index >= 133 && index <= 136))
        return CODE_FREQ_PRIMITIVE;
    if ((index >= 53 && index <= 58) || index == 60 || (index >= 109 && index <= 116) ||
        (index >= 121 && index <= 124) || (index >= 129 && index <= 132))
        return CODE_FREQ_OBJECT;
    return CODE_FREQ_STABLE;
}

int Material_CodeTextureFrequency(int index)
{
    // The same three textures have a bit in CustomSamplerBit, which matters because ParsePass
    // takes custom arguments out of the pass's list. A texture added here needs a bit there as
    // well.
    if (index == CODE_TEXTURE_LIGHTMAP_PRIMARY || index == CODE_TEXTURE_LIGHTMAP_SECONDARY ||
        index == CODE_TEXTURE_REFLECTION_PROBE)
        return CODE_FREQ_CUSTOM;
    if (index == 9 || index == 17 || index == 18 || (index >= 25 && index <= 29) || (index >= 31 && index <= 35))
        return CODE_FREQ_OBJECT;
    return CODE_FREQ_STABLE;
}

// ParseVertexSource returns positions in this list, so the order is fixed: texcoord[1] stands at
// 5, the value of VERTEX_SOURCE_FIRST_OPTIONAL.
const char *const g_vertexSourceNames[VERTEX_SOURCE_COUNT] = {
    "position",
    "color",
    "texcoord[0]",
    "normal",
    "tangent",
    "texcoord[1]",
    "texcoord[2]",
    "normalTransform[0]",
    "normalTransform[1]",
    "blendweight",
};

// Indexed by the numbers that ParseVertexDest and Material_VertexDestForUsage return. All three
// must keep one order, or messages would name the wrong component.
const char *const g_vertexDestNames[VERTEX_DEST_COUNT] = {
    "position",    "normal",      "color[0]",    "color[1]",    "depth",       "texcoord[0]", "texcoord[1]",
    "texcoord[2]", "texcoord[3]", "texcoord[4]", "texcoord[5]", "texcoord[6]", "texcoord[7]", "blendweight",
};

// Takes a Direct3D usage pair to the numbering of g_vertexDestNames: D3DDECLUSAGE_TEXCOORD with
// index 3 gives 5 + 3 = 8. An index outside the range of its usage gives -1 and is not clamped.
int Material_VertexDestForUsage(int usage, int usageIndex)
{
    switch (usage)
    {
    case D3DDECLUSAGE_POSITION:
        return usageIndex == 0 ? 0 : -1;
    case D3DDECLUSAGE_NORMAL:
        return usageIndex == 0 ? 1 : -1;
    case D3DDECLUSAGE_COLOR:
        return usageIndex == 0 || usageIndex == 1 ? 2 + usageIndex : -1;
    case D3DDECLUSAGE_DEPTH:
        return usageIndex == 0 ? 4 : -1;
    case D3DDECLUSAGE_TEXCOORD:
        return usageIndex >= 0 && usageIndex <= 7 ? 5 + usageIndex : -1;
    case D3DDECLUSAGE_BLENDWEIGHT:
        return usageIndex == 0 ? 13 : -1;
    default:
        return -1;
    }
}
