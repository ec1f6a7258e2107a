// Remapping: a set is drawn with a simpler variant when the player turns a
// feature off. A set's name is read as tokens (split at '_' and after a run
// of digits, so "l_sm_r0c0n0s0" is l, sm, r0, c0, n0, s0); a token of the
// table below belongs to a feature, and the variant's name leaves out the
// tokens of the features that are off. The shadow tokens swap instead: "sm"
// for floating-point shadow maps, "hsm" for hardware ones.
#include <string.h>

#include "core/core.h"
#include "database/database.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_techset_local.h"

namespace
{
struct RemapToken
{
    const char *token;
    uint32_t mask;
    uint32_t value;                 // not 0 for the shadow variants
};

const RemapToken kRemapTokens[] = {
    {"s0", 0x4, 0},       {"s1", 0x4, 0},   {"s2", 0x4, 0},  {"s3", 0x4, 0},  {"s4", 0x4, 0},
    {"d0", 0x8, 0},       {"d1", 0x8, 0},   {"d2", 0x8, 0},  {"d3", 0x8, 0},  {"d4", 0x8, 0},
    {"n0", 0x10, 0},      {"n1", 0x10, 0},  {"n2", 0x10, 0}, {"n3", 0x10, 0}, {"n4", 0x10, 0},
    {"zfeather", 0x1, 0}, {"outdoor", 0x2, 0}, {"sm", 0x180, 0x80}, {"hsm", 0x180, 0x100}, {"twk", 0x20, 0},
};
static_assert(sizeof(kRemapTokens) / sizeof(kRemapTokens[0]) == 20, "remap token table");

struct NameToken
{
    const char *start;
    int length;
    bool afterUnderscore;
};

enum
{
    MAX_NAME_TOKENS = 256,
    MAX_PRELOAD_NAMES = 128,        // 64 feature subsets, two shadow variants
};

bool mtl_forceRemap = true;
uint32_t mtl_lastFeatureFlags;
uint32_t mtl_lastShadowVariant;
bool mtl_preloadEnabled = true;
TechniqueSet *mtl_remapList[MAX_TECHNIQUE_SETS];

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Splits name into tokens; empty tokens (two underscores in a row, or one at
// an end) are kept so that copying every token gives the name back. False
// when the name has more tokens than the table holds.
bool SplitName(const char *name, NameToken *tokens, int *count)
{
    int n = 0;
    const char *start = name;
    bool afterUnderscore = false;
    for (const char *at = name;; ++at)
    {
        const bool end = *at == 0;
        const bool underscore = *at == '_';
        const bool digitRunEnds = at > start && !end && !underscore && IsDigit(at[-1]) && !IsDigit(*at);
        if (!end && !underscore && !digitRunEnds)
            continue;
        if (n == MAX_NAME_TOKENS)
            return false;
        tokens[n++] = {start, (int)(at - start), afterUnderscore};
        if (end)
            break;
        afterUnderscore = underscore;
        start = underscore ? at + 1 : at;
    }
    *count = n;
    return true;
}

const RemapToken *FindRemapToken(const NameToken &token)
{
    for (const RemapToken &row : kRemapTokens)
    {
        if ((int)strlen(row.token) == token.length && strncmp(row.token, token.start, (size_t)token.length) == 0)
            return &row;
    }
    return nullptr;
}

const RemapToken *FindVariantRow(uint32_t mask, uint32_t value)
{
    for (const RemapToken &row : kRemapTokens)
    {
        if (row.mask == mask && row.value == value)
            return &row;
    }
    return nullptr;
}

bool DvarOn(const Dvar *dvar, bool byDefault)
{
    return dvar ? dvar->current.enabled : byDefault;
}

// The file of a set exists (a missing variant is no error of anyone's).
bool TechniqueSetFileExists(const char *name)
{
    char path[256];
    if (Com_sprintf(path, sizeof(path), "techsets/%s.techset", name) < 0)
        return false;
    return FS_ReadFile(path, nullptr) >= 0;
}

bool FastFiles()
{
    return useFastFile && useFastFile->current.enabled;
}

void Material_RemapTechniqueSet(TechniqueSet *techSet, uint32_t featureFlags, uint32_t shadowVariant)
{
    char remapped[TECHSET_NAME_MAX + 1];
    Material_RemapTechniqueSetName(techSet->name, remapped, featureFlags, shadowVariant);
    TechniqueSet *target = nullptr;
    if (strcmp(remapped, techSet->name) != 0)
        target = FastFiles() ? Material_FindTechniqueSetFast(remapped, false)
                             : Material_FindTechniqueSetLoose(remapped, false);
    techSet->remappedTechniqueSet = target ? target : techSet;
}

void Material_RemapLooseTechniqueSet(TechniqueSet *techSet, void *data)
{
    const uint32_t *flags = (const uint32_t *)data;
    Material_RemapTechniqueSet(techSet, flags[0], flags[1]);
}

void Material_CollectRemapAsset(XAssetHeader header, void *data)
{
    int *count = (int *)data;
    if (header.data && *count < MAX_TECHNIQUE_SETS)
        mtl_remapList[(*count)++] = (TechniqueSet *)header.data;
}
} // namespace

uint32_t Material_TechniqueSetFeatureFlags()
{
    uint32_t flags = TECHSET_REMAP_FORCE_FLAGS;
    if (!DvarOn(r_detail, true))
        flags |= 0x8;
    if (!DvarOn(r_specular, true))
        flags |= 0x4;
    if (!DvarOn(r_normal, true))
        flags |= 0x10;
    if (!DvarOn(r_zFeather, true))
        flags |= 0x1;
    if (!DvarOn(r_outdoor, true))
        flags |= 0x2;
    if (DvarOn(r_envMapOverride, false))
        flags |= 0x20;
    return flags;
}

uint32_t Material_TechniqueSetShadowVariant()
{
    return r_dx.shadowMap.hardwareShadowMaps ? TECHSET_SHADOW_HARDWARE : TECHSET_SHADOW_FLOAT_Z;
}

void Material_ForceTechniqueSetRemap()
{
    mtl_forceRemap = true;
}

void Material_SetTechniqueSetPreload(bool enabled)
{
    mtl_preloadEnabled = enabled;
}

bool Material_IsTechniqueSetPreloadEnabled()
{
    return mtl_preloadEnabled;
}

void Material_ResetTechniqueSetRemap()
{
    mtl_forceRemap = true;
    mtl_lastFeatureFlags = 0;
    mtl_lastShadowVariant = 0;
}

bool Material_TryRemapTechniqueSetName(const char *name, char *out, uint32_t featureFlags, uint32_t shadowVariant,
                                       char *failure, int failureSize)
{
    out[0] = 0;
    NameToken tokens[MAX_NAME_TOKENS];
    int count = 0;
    if (!SplitName(name, tokens, &count))
    {
        Com_sprintf(failure, failureSize, "Can't extend techset name '%s' with '%s'; would exceed %i chars", "",
                    name, (int)TECHSET_NAME_MAX);
        return false;
    }
    int length = 0;
    for (int i = 0; i < count; ++i)
    {
        const NameToken &token = tokens[i];
        const char *text = token.start;
        int textLength = token.length;
        const RemapToken *row = FindRemapToken(token);
        if (row && (row->mask & featureFlags))
        {
            const RemapToken *variant = nullptr;
            if (row->value && (shadowVariant & row->mask))
                variant = FindVariantRow(row->mask, shadowVariant & row->mask);
            if (!variant)
                continue;
            text = variant->token;
            textLength = (int)strlen(variant->token);
        }
        const int needed = (token.afterUnderscore ? 1 : 0) + textLength;
        if (length + needed > TECHSET_NAME_MAX)
        {
            char added[TECHSET_NAME_MAX + 2];
            Com_sprintf(added, sizeof(added), "%s%.*s", token.afterUnderscore ? "_" : "",
                        textLength > TECHSET_NAME_MAX ? TECHSET_NAME_MAX : textLength, text);
            Com_sprintf(failure, failureSize, "Can't extend techset name '%s' with '%s'; would exceed %i chars", out,
                        added, (int)TECHSET_NAME_MAX);
            return false;
        }
        if (token.afterUnderscore)
            out[length++] = '_';
        memcpy(out + length, text, (size_t)textLength);
        length += textLength;
        out[length] = 0;
    }
    return true;
}

bool Material_RemapTechniqueSetName(const char *name, char *out, uint32_t featureFlags, uint32_t shadowVariant)
{
    char failure[256];
    if (!Material_TryRemapTechniqueSetName(name, out, featureFlags, shadowVariant, failure, sizeof(failure)))
        Com_Error(ERR_DROP, "%s", failure);
    return true;
}

void Material_RemapTechniqueSets()
{
    if (Sys_IsRenderThread())
        return;
    const uint32_t featureFlags = Material_TechniqueSetFeatureFlags();
    const uint32_t shadowVariant = Material_TechniqueSetShadowVariant();
    if (!mtl_forceRemap && featureFlags == mtl_lastFeatureFlags && shadowVariant == mtl_lastShadowVariant)
        return;
    mtl_lastFeatureFlags = featureFlags;
    mtl_lastShadowVariant = shadowVariant;
    R_SetMaterialListChanged();
    mtl_forceRemap = false;
    if (FastFiles())
    {
        int count = 0;
        DB_EnumAssets(ASSET_TYPE_TECHSET, Material_CollectRemapAsset, &count, false);
        for (int i = count - 1; i >= 0; --i)
            Material_RemapTechniqueSet(mtl_remapList[i], featureFlags, shadowVariant);
        return;
    }
    uint32_t flags[2] = {featureFlags, shadowVariant};
    R_EnumTechniqueSets(Material_RemapLooseTechniqueSet, flags);
}

// Registers every name the remap can produce from this one: one per subset
// of the features whose tokens the name holds, each under both shadow
// variants when it holds a shadow token. Names whose file is missing are
// passed over quietly. The variants register without preloading their own,
// so no call nests in another, and no mark is left raised when loading a
// variant raises an error.
void Material_PreloadTechniqueSetVariants(const char *name)
{
    if (!name)
        return;
    NameToken tokens[MAX_NAME_TOKENS];
    int count = 0;
    if (!SplitName(name, tokens, &count))
        return;
    uint32_t optionalMasks = 0;
    bool hasVariant = false;
    for (int i = 0; i < count; ++i)
    {
        if (const RemapToken *row = FindRemapToken(tokens[i]))
        {
            if (row->value)
                hasVariant = true;
            else
                optionalMasks |= row->mask;
        }
    }
    char done[MAX_PRELOAD_NAMES][TECHSET_NAME_MAX + 1];
    int doneCount = 0;
    const uint32_t shadowVariants[2] = {TECHSET_SHADOW_FLOAT_Z, TECHSET_SHADOW_HARDWARE};
    // Every subset of optionalMasks, the empty one included.
    uint32_t subset = 0;
    do
    {
        for (int v = 0; v < (hasVariant ? 2 : 1); ++v)
        {
            char variant[TECHSET_NAME_MAX + 1];
            char failure[256];
            if (!Material_TryRemapTechniqueSetName(name, variant, subset | TECHSET_REMAP_FORCE_FLAGS, shadowVariants[v],
                                                   failure, sizeof(failure)))
                Com_Error(ERR_DROP, "%s", failure);
            if (strcmp(variant, name) == 0)
                continue;
            bool seen = false;
            for (int i = 0; i < doneCount && !seen; ++i)
                seen = strcmp(done[i], variant) == 0;
            if (seen || doneCount == MAX_PRELOAD_NAMES)
                continue;
            memcpy(done[doneCount++], variant, sizeof(variant));
            if (!Material_FindTechniqueSetLoose(variant, false) && TechniqueSetFileExists(variant))
                Material_RegisterTechniqueSetVariant(variant);
        }
        subset = (subset - optionalMasks) & optionalMasks;
    } while (subset != 0);
}
