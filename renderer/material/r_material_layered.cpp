// Layered world materials ("*..."): two to five of the world's materials
// drawn in one pass. The name lists the layers by their index in the world's
// material list; the textures and constants of every layer after the first
// carry the layer's digit, and the first layer's state decides the blend.
#include <string.h>

#include <algorithm>
#include <vector>

#include "core/core.h"
#include "renderer/material/r_material_build_local.h"
#include "renderer/r_image.h"

namespace
{
enum
{
    // World version from which a layer is written as just its index and an optional 'n'; lower
    // versions carry extra characters after that mark.
    WORLD_VERSION_NEW_LAYER_NAMES = 10,
    OLD_LAYER_NAME_SKIP = 7,
    GFXS_BLEND_ZERO = 1,
    GFXS_BLEND_ONE = 2,
    GFXS_BLENDOP_ADD = 1,
};

struct LayerEntry
{
    int index;
    // What the name claims, taken from the 'n' after the index. Material_LoadLayered compares it
    // with the material itself.
    bool normalMapped;
};

// The layers of a layered name; false (the error printed) for a name that
// does not follow the grammar or names a material the world does not have.
bool ParseLayers(const char *name, LayerEntry *layers, int *count)
{
    // The world's version, not the name, picks the grammar. With version 10, "*12n:7" gives layer
    // 12 with a normal map and layer 7 without one.
    const bool newNames = R_GetWorldVersion() >= WORLD_VERSION_NEW_LAYER_NAMES;
    const int worldCount = R_GetWorldMaterialCount();
    // Skips the '*' unchecked, so the caller must have tested for it.
    const char *at = name + 1;
    *count = 0;
    while (*at)
    {
        // Tested before the entry is written, so a sixth layer fails instead of running past the
        // caller's five-entry array.
        if (*count == MATERIAL_MAX_LAYERS)
        {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: layered material '%s' has more than %i layers\n", name,
                           (int)MATERIAL_MAX_LAYERS);
            return false;
        }
        if (*at < '0' || *at > '9')
        {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: layered material '%s' has no layer index at '%s'\n", name, at);
            return false;
        }
        int index = 0;
        while (*at >= '0' && *at <= '9')
        {
            index = index * 10 + (*at - '0');
            // Stopping at the first value out of range keeps a long run of digits from overflowing
            // the int. With 120 materials, "1205" goes 1, 12, 120 and stops there. With no world
            // the first digit already fails.
            if (index >= worldCount)
                break;
            ++at;
        }
        if (index >= worldCount)
        {
            Com_PrintError(CON_CHANNEL_GFX,
                           "ERROR: layered material '%s' names a layer past the world's %i materials\n", name,
                           worldCount);
            return false;
        }
        LayerEntry &layer = layers[(*count)++];
        layer.index = index;
        layer.normalMapped = *at == 'n';
        if (newNames)
        {
            if (layer.normalMapped)
                ++at;
        }
        else if (*at)
        {
            // An old name has one mark character and then seven more, which are skipped unread. In
            // "*3nabcdefg:4" this steps over 'n' and "abcdefg" and leaves the ':' for the
            // separator step. A name that ends right after the index is accepted, but one that
            // ends within the seven is an error.
            ++at;
            for (int i = 0; i < OLD_LAYER_NAME_SKIP; ++i)
            {
                if (!*at)
                {
                    Com_PrintError(CON_CHANNEL_GFX, "ERROR: layered material '%s' ends inside a layer\n", name);
                    return false;
                }
                ++at;
            }
        }
        // Any character serves as separator, and one at the very end is accepted without starting
        // another layer.
        if (*at)
            ++at;   // the separator
    }
    if (*count == 0)
    {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: layered material '%s' has no layers\n", name);
        return false;
    }
    return true;
}

// A layer that is (a copy of) the default material.
bool IsDefaultLayer(const Material *layer)
{
    const Material *fallback = rgp_defaultMaterial;
    // Without a default material there is nothing to compare with, so every layer counts as
    // default and the load fails.
    if (!fallback || layer == fallback)
        return true;
    // A shared table pointer or equal bytes both count as the same, and two empty tables match as
    // well. Equal textures are enough to call the layer default; equal constants count only
    // together with the same technique set.
    const bool sameTextures = layer->textureTable == fallback->textureTable ||
                              (layer->textureCount == fallback->textureCount &&
                               (!layer->textureCount || (layer->textureTable && fallback->textureTable &&
                                                         !memcmp(layer->textureTable, fallback->textureTable,
                                                                 layer->textureCount * sizeof(MaterialTextureDef)))));
    if (sameTextures)
        return true;
    const bool sameConstants =
        layer->constantTable == fallback->constantTable ||
        (layer->constantCount == fallback->constantCount &&
         (!layer->constantCount || (layer->constantTable && fallback->constantTable &&
                                    !memcmp(layer->constantTable, fallback->constantTable,
                                            layer->constantCount * sizeof(MaterialConstantDef)))));
    return sameConstants && layer->techniqueSet == fallback->techniqueSet;
}

// Looks for a "normalMap" texture whose image is something other than the flat
// "$identitynormalmap". An image without a name counts as a real normal map.
bool HasNormalMap(const Material *layer)
{
    const uint32_t normalMapHash = R_HashString("normalMap");
    for (int i = 0; i < layer->textureCount && layer->textureTable; ++i)
    {
        const MaterialTextureDef &texture = layer->textureTable[i];
        // The semantic must be tested before the image is read, because a water texture keeps a
        // water pointer in the same union.
        if (texture.nameHash != normalMapHash || texture.semantic == R_IMAGE_SEMANTIC_WATER || !texture.u.image)
            continue;
        const char *imageName = texture.u.image->name;
        if (!imageName || strcmp(imageName, "$identitynormalmap") != 0)
            return true;
    }
    return false;
}

uint32_t Field(uint32_t word, int shift, uint32_t mask)
{
    return (word >> shift) & mask;
}

// True for the odd types from 9 to 35: 9 and 35 pass, 10 and 37 do not.
bool IsFadeType(int type)
{
    return type >= 9 && type <= 35 && (type & 1);
}

// A layer's first-pass pair for a technique type; false when it has none.
bool LayerPair(const Material *layer, int type, GfxStateBits *pair)
{
    // The type is not range-checked here, so callers must pass one below TECHNIQUE_COUNT.
    const int entry = layer->stateBitsEntry[type];
    if (entry == MTL_STATE_BITS_ENTRY_NONE || entry >= layer->stateBitsCount || !layer->stateBitsTable)
        return false;
    *pair = layer->stateBitsTable[entry];
    return true;
}

// Adapts the first layer's pair to the whole stack. Fade types keep it as it is, and so does an
// opaque pair without alpha test. The pair comes by value, so the layer's own table stays
// unchanged.
GfxStateBits LayeredPair(Material *const *layers, int count, int type, GfxStateBits pair)
{
    if (IsFadeType(type))
        return pair;
    uint32_t &word = pair.loadBits[0];
    const uint32_t source = Field(word, GFXS0_SRCBLEND_RGB_SHIFT, GFXS_BLEND_MASK);
    const uint32_t destination = Field(word, GFXS0_DSTBLEND_RGB_SHIFT, GFXS_BLEND_MASK);
    const bool alphaTested = !(word & GFXS0_ATEST_DISABLE);
    // An alpha-tested first layer over a blended one cannot stay opaque. The first layer with a
    // nonzero destination factor supplies the destination, the source becomes one, and the alpha
    // test is switched off. If no layer blends, the pair keeps its alpha test.
    if (destination == GFXS_BLEND_ZERO && alphaTested)
    {
        for (int i = 0; i < count; ++i)
        {
            GfxStateBits other;
            if (!LayerPair(layers[i], type, &other))
                continue;
            const uint32_t otherDestination = Field(other.loadBits[0], GFXS0_DSTBLEND_RGB_SHIFT, GFXS_BLEND_MASK);
            if (otherDestination == GFXS_BLEND_ZERO)
                continue;
            word &= ~((GFXS_BLEND_MASK << GFXS0_SRCBLEND_RGB_SHIFT) | (GFXS_BLEND_MASK << GFXS0_DSTBLEND_RGB_SHIFT) |
                      GFXS0_BLENDOP_RGB_MASK | 0x3800u);
            word |= (GFXS_BLEND_ONE << GFXS0_SRCBLEND_RGB_SHIFT) | (otherDestination << GFXS0_DSTBLEND_RGB_SHIFT) |
                    (GFXS_BLENDOP_ADD << GFXS0_BLENDOP_RGB_SHIFT) | GFXS0_ATEST_DISABLE;
            break;
        }
    }
    else if (destination != GFXS_BLEND_ZERO && source != GFXS_BLEND_ZERO)
    {
        // A blended first layer keeps its destination factor but gets source one. A source of zero
        // is left alone, as in blends that only scale what is already drawn.
        word = (word & ~(GFXS_BLEND_MASK << GFXS0_SRCBLEND_RGB_SHIFT)) | (GFXS_BLEND_ONE << GFXS0_SRCBLEND_RGB_SHIFT);
    }
    return pair;
}
}   // namespace

// Reads and checks every layer first, then merges their textures, constants and flags into a local
// material, and publishes it only as the last step. A null return therefore leaves no material
// published under the name.
Material *Material_LoadLayered(const char *name)
{
    if (!name || name[0] != '*')
        return nullptr;
    LayerEntry entries[MATERIAL_MAX_LAYERS];
    int count = 0;
    if (!ParseLayers(name, entries, &count))
        return nullptr;

    Material *layers[MATERIAL_MAX_LAYERS];
    for (int i = 0; i < count; ++i)
    {
        layers[i] = R_GetWorldMaterial(entries[i].index);
        if (!layers[i] || IsDefaultLayer(layers[i]))
        {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: layered material '%s': layer %i is the default material\n", name,
                           i);
            return nullptr;
        }
        const bool hasNormalMap = HasNormalMap(layers[i]);
        // The name and the material must agree both ways, so a normal map the name does not
        // mention is refused as well.
        if (hasNormalMap != entries[i].normalMapped)
        {
            Com_PrintWarning(CON_CHANNEL_GFX,
                             "In layered material, expected material '%s' %s; using default instead.  Recompile the "
                             "bsp to fix.\n",
                             layers[i]->name ? layers[i]->name : "",
                             entries[i].normalMapped ? "without a normal map to have one"
                                                   : "with a normal map to not have one");
            return nullptr;
        }
    }
    TechniqueSet *techSet = Material_BuildLayeredTechniqueSet(layers, count);
    if (!techSet)
        return nullptr;

    // Must start zeroed, because the layer loop ORs into its surface bits.
    Material built = {};
    built.techniqueSet = techSet;
    // Set before the layer loop, which hands this key to the sampler-state step for every texture.
    built.sortKey = layers[0]->sortKey;
    built.layerSurfaceTypes = (uint32_t)count << MATERIAL_LAYER_COUNT_SHIFT;
    // Starts with all eight bits set, so each layer can only clear bits.
    uint8_t anded = MTL_GAMEFLAG_CASTS_SHADOW | MTL_GAMEFLAG_WORLD | 0x4 | MTL_GAMEFLAG_NO_SHADOWMAP |
                    MTL_GAMEFLAG_SURFACE_0x100 | 0x8 | 0x10 | 0x20;
    uint8_t ored = 0;
    std::vector<MaterialTextureDef> textures;
    std::vector<MaterialConstantDef> constants;
    const uint32_t colorTintHash = R_HashString("colorTint");
    for (int i = 0; i < count; ++i)
    {
        const Material *layer = layers[i];
        ored |= layer->gameFlags;
        anded &= layer->gameFlags;
        built.surfaceTypeBits |= layer->surfaceTypeBits;
        // Five bits per layer fill bits 0 to 24 at most, clear of the count in bits 29 to 31. Two
        // layers of types 3 and 6 give 0x400000C3.
        built.layerSurfaceTypes |= (layer->layerSurfaceTypes & 0x1F) << (5 * i);
        const char digit = (char)('0' + i);
        for (int t = 0; t < layer->textureCount && layer->textureTable; ++t)
        {
            MaterialTextureDef texture = layer->textureTable[t];
            if (i > 0)
            {
                texture.nameEnd = digit;
                // One more round of R_HashString, so the result equals the hash of the name with
                // the digit appended, such as "colorMap1". The hash's OR with 0x20 can be left out
                // because digits already have that bit.
                texture.nameHash = (texture.nameHash * 33) ^ (uint32_t)(uint8_t)digit;
            }
            if (texture.semantic != R_IMAGE_SEMANTIC_WATER)
            {
                texture.samplerState =
                    Material_WorldSamplerState(texture.samplerState, texture.semantic, built.sortKey);
                texture.isMatureContent = Material_IsMatureTexture(&texture);
            }
            textures.push_back(texture);
        }
        bool hasColorTint = false;
        for (int c = 0; c < layer->constantCount && layer->constantTable; ++c)
        {
            MaterialConstantDef constant = layer->constantTable[c];
            // Compared before the digit is mixed in below, since the layer's hash no longer
            // matches afterwards.
            if (constant.nameHash == colorTintHash)
                hasColorTint = true;
            if (i > 0)
            {
                // The name field need not be terminated. A name that fills all 12 bytes keeps its
                // characters, and only its hash tells the layers apart.
                const size_t length = strnlen(constant.name, sizeof(constant.name));
                if (length < sizeof(constant.name))
                    constant.name[length] = digit;
                constant.nameHash = (constant.nameHash * 33) ^ (uint32_t)(uint8_t)digit;
            }
            constants.push_back(constant);
        }
        // Every layer ends up with a tint constant; a layer without its own gets all ones, which
        // leaves colours unchanged when multiplied.
        if (!hasColorTint)
        {
            MaterialConstantDef tint = {};
            memcpy(tint.name, "colorTint", strlen("colorTint"));
            tint.nameHash = colorTintHash;
            if (i > 0)
            {
                tint.name[strlen("colorTint")] = digit;
                tint.nameHash = (tint.nameHash * 33) ^ (uint32_t)(uint8_t)digit;
            }
            for (float &value : tint.literal)
                value = 1.0f;
            constants.push_back(tint);
        }
    }
    // A flag set on any layer holds for the whole, except 0x4, which every layer must have. Layers
    // with 0x05 and 0x02 give 0x03.
    built.gameFlags = (uint8_t)((ored & ~0x4) | (anded & 0x4));
    // Has to come before the sizes are narrowed to uint8_t below.
    if (textures.size() > MATERIAL_MAX_TABLE_ENTRIES || constants.size() > MATERIAL_MAX_TABLE_ENTRIES)
    {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: layered material '%s' has more than %i textures or constants\n", name,
                       (int)MATERIAL_MAX_TABLE_ENTRIES);
        return nullptr;
    }

    // One pair per technique type from the first layer; every pass of the
    // layered technique draws with it.
    MaterialStateBitsTable table;
    table.count = 0;
    // Types for which the layered set has no technique keep this "none" entry.
    memset(table.entry, MTL_STATE_BITS_ENTRY_NONE, sizeof(table.entry));
    for (int type = 0; type < TECHNIQUE_COUNT; ++type)
    {
        const MaterialTechnique *technique = techSet->techniques[type];
        if (!technique)
            continue;
        GfxStateBits pair;
        // Only the first layer must have a pair for each type drawn; LayeredPair passes over later
        // layers that lack one.
        if (!LayerPair(layers[0], type, &pair))
        {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: layered material '%s': its first layer '%s' has no %s technique\n",
                           name, layers[0]->name ? layers[0]->name : "", Material_TechniqueTypeLogName(type));
            return nullptr;
        }
        pair = LayeredPair(layers, count, type, pair);
        GfxStateBits sequence[MATERIAL_MAX_PASSES];
        // The clamp keeps the fill within the four-entry sequence.
        const int passCount = std::min((int)technique->passCount, (int)MATERIAL_MAX_PASSES);
        for (int p = 0; p < passCount; ++p)
            sequence[p] = pair;
        if (!Material_PlaceStateBits(&table, sequence, passCount, &table.entry[type]))
            return nullptr;
    }

    // Sorting waits until all layers are in, because the digits changed the hashes and the
    // material's tables are kept in hash order.
    Material_SortTexturesByHash(textures.data(), (int)textures.size());
    Material_SortConstantsByHash(constants.data(), (int)constants.size());
    built.textureCount = (uint8_t)textures.size();
    built.constantCount = (uint8_t)constants.size();
    // These pointers refer to the local vectors, so nothing may be added to them from here on, and
    // they end with this function.
    built.textureTable = textures.data();
    built.constantTable = constants.data();
    // Needs the finished state table, so it follows the loop over technique types.
    built.stateFlags = Material_SummarizeStateBits(techSet, &table);
    built.cameraRegion = Material_CameraRegion(techSet, built.sortKey);
    if (!Material_CheckArguments(name, techSet, built.textureTable, built.textureCount, built.constantTable,
                                 built.constantCount))
        return nullptr;
    return Material_Publish(&built, "", name, &table);
}
