// Material files ("materials/<name>"): the content tools' binary record of a
// material, read into a Material with its images, technique set, constants
// and state bits. The file is outside input: every offset, count and name is
// checked against the file before it is used.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "core/core.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_build_local.h"
#include "renderer/r_image.h"

namespace
{
// Turns a material's name into a finished Material on the hunk. Material_LoadRaw picks the kind
// from the name's prefix, reads the file and passes the bytes to Material_LoadFromFile, which
// builds the material in temporary tables, registers its images and technique set, works out the
// state bits and checks the shader arguments. Material_Publish then copies the result out, so
// nothing in the finished material's own tables or name points into the file buffer. A failure at
// any step returns null and no material is published.
struct MaterialKind
{
    // Start of the material's full name. It is removed to find the file and put back when the
    // material is published.
    const char *namePrefix;
    // Put before the set name in the file, so one file can use a different technique set for each
    // kind.
    const char *techSetPrefix;
};

// By kind; the first whose name prefix a name begins with is its kind.
const MaterialKind kMaterialKinds[] = {
    {"", ""}, {"m/", "m_"}, {"mc/", "mc_"}, {"w/", "w_"}, {"wc/", "wc_"},
};

// World kinds get the sampler change in Material_WorldSamplerState and may keep
// MTL_GAMEFLAG_WORLD.
bool IsWorldKind(int kind)
{
    return kind == MATERIAL_KIND_WORLD || kind == MATERIAL_KIND_WORLD_CODE;
}

// The file's bytes, read only where they lie inside it.
struct MaterialFile
{
    const uint8_t *data;
    int size;
    const char *materialName;

    bool Fits(int64_t offset, int64_t bytes) const
    {
        // Subtracts instead of adding, and works in 64 bits, so a huge offset or count cannot wrap
        // round. With 100 bytes, 12 bytes at offset 96 fail because only 4 remain.
        return offset >= 0 && bytes >= 0 && offset <= size && bytes <= size - offset;
    }
    // The readers from here to I32 do no range check: the caller has already checked the header's
    // size or called Fits.
    uint8_t U8(int offset) const { return data[offset]; }
    uint16_t U16(int offset) const
    {
        uint16_t value;
        // Copied rather than read through a pointer, because offsets in a file need not be
        // aligned.
        memcpy(&value, data + offset, sizeof(value));
        return value;
    }
    uint32_t U32(int offset) const
    {
        uint32_t value;
        memcpy(&value, data + offset, sizeof(value));
        return value;
    }
    // Offsets are read as signed, so a word of 0x80000000 or more turns negative and fails the
    // range checks.
    int32_t I32(int offset) const { return (int32_t)U32(offset); }
    // A NUL-terminated name at the offset that the word at 'at' gives, with
    // its terminator inside the file; null (the error printed) otherwise.
    const char *String(int at, const char *what) const
    {
        // The word at 'at' must already be known to lie in the file. The returned pointer goes
        // into the file's bytes and is good only until they are freed, so whatever must last has
        // to be copied or hashed.
        const int32_t offset = I32(at);
        if (offset >= 0 && offset < size && memchr(data + offset, 0, (size_t)(size - offset)))
            return (const char *)data + offset;
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' is damaged: its %s at offset %i is not in the file\n",
                       materialName, what, (int)offset);
        return nullptr;
    }
};

// A texture entry while the material is built.
struct FileTexture
{
    // Points into the file's bytes; its hash and end letters are worked out in a later pass.
    const char *sampler;
    MaterialTextureDef def;
};

MaterialWaterDef *Material_LoadWater(const MaterialFile &file, int at, int imageTrack)
{
    const int32_t offset = file.I32(at);
    if (!file.Fits(offset, MATERIAL_FILE_WATER_SIZE))
    {
        Com_PrintError(CON_CHANNEL_GFX,
                       "ERROR: material '%s' is damaged: its water definition at offset %i is not in the file\n",
                       file.materialName, (int)offset);
        return nullptr;
    }
    const int shift = r_picmip_water ? r_picmip_water->current.integer : 0;
    // The reduction comes before the check, so a grid of 128 is refused at setting 0 but accepted
    // at 1, where it becomes 64. A grid of 16 at setting 3 would be 2 and is raised to 4.
    int side = file.U16(offset) >> shift;
    if (side < 4)
        side = 4;
    if (!R_IsValidWaterGrid(side, side))
    {
        // The message gives the size in the file, before the reduction.
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' has a water texture of size %i\n", file.materialName,
                       (int)file.U16(offset));
        return nullptr;
    }
    float values[6];
    // Six floats follow the two-byte size directly, so they may be unaligned; 2 + 6 * 4 is the 26
    // bytes checked above.
    memcpy(values, file.data + offset + 2, sizeof(values));
    // Taken from the hunk at once, because Material_Publish copies only the texture entry and the
    // finished material keeps this pointer.
    MaterialWaterDef *water = (MaterialWaterDef *)Hunk_AllocAlign(4, (int)sizeof(MaterialWaterDef));
    water->M = side;
    water->N = side;
    water->horizontalLength = values[0];
    water->verticalLength = values[1];
    water->gravity = 800.0f;
    water->windSpeed = values[2];
    water->windDirection[0] = values[3];
    water->windDirection[1] = values[4];
    water->amplitude = values[5];
    // Needs the grid and wind values set above, since the spectrum is made from them.
    if (!R_CreateWaterImage(water, imageTrack))
        return nullptr;
    return water;
}
}   // namespace

uint8_t Material_WorldSamplerState(uint8_t samplerState, uint8_t semantic, uint8_t sortKey)
{
    // Bits 0x18 hold the mip mode and the others pass through: 0x0A becomes 0x12.
    if (sortKey == 4 && (samplerState & 0x18) == 0x08 &&
        (semantic == R_IMAGE_SEMANTIC_COLOR || semantic == R_IMAGE_SEMANTIC_NORMAL))
        return (uint8_t)((samplerState & ~0x18) | 0x10);
    return samplerState;
}

uint8_t Material_IsMatureTexture(const MaterialTextureDef *texture)
{
    // Water must be turned away before u.image is read, because the union then holds a water
    // definition.
    if (texture->semantic == 0 || texture->semantic == 1 || texture->semantic == R_IMAGE_SEMANTIC_WATER)
        return 0;
    const GfxImage *image = texture->u.image;
    // The text may stand anywhere in the name, but only in lower case.
    return image && image->name && strstr(image->name, "_mature") ? 1 : 0;
}

void Material_SortTexturesByHash(MaterialTextureDef *textures, int count)
{
    // Stable, so entries with equal hashes keep the order they had in the file and the result is
    // the same on every load.
    std::stable_sort(textures, textures + count,
                     [](const MaterialTextureDef &a, const MaterialTextureDef &b) { return a.nameHash < b.nameHash; });
}

void Material_SortConstantsByHash(MaterialConstantDef *constants, int count)
{
    // R_HashString ignores the case of letters, so names that differ only in case have equal
    // hashes and stay in file order.
    std::stable_sort(constants, constants + count,
                     [](const MaterialConstantDef &a, const MaterialConstantDef &b)
                     { return a.nameHash < b.nameHash; });
}

uint8_t Material_CameraRegion(const TechniqueSet *techSet, uint8_t sortKey)
{
    // Lit comes first when a set has both techniques. With it, sort keys up to 23 give 0 and 24 or
    // more give 1; without it, emissive gives 2 and neither gives 3.
    if (techSet->techniques[TECHNIQUE_LIT])
        return sortKey > 23 ? 1 : 0;
    return techSet->techniques[TECHNIQUE_EMISSIVE] ? 2 : 3;
}

bool Material_CheckArguments(const char *materialName, const TechniqueSet *techSet, const MaterialTextureDef *textures,
                             int textureCount, const MaterialConstantDef *constants, int constantCount)
{
    for (const MaterialTechnique *technique : techSet->techniques)
    {
        if (!technique)
            continue;
        for (int p = 0; p < technique->passCount; ++p)
        {
            const MaterialPass &pass = technique->passArray[p];
            // The three groups of arguments lie one after another in pass.args, so one index walks
            // them all.
            const int argCount = pass.perPrimArgCount + pass.perObjArgCount + pass.stableArgCount;
            for (int a = 0; a < argCount && pass.args; ++a)
            {
                const MaterialShaderArgument &arg = pass.args[a];
                const bool isConstant =
                    arg.type == MTL_ARG_MATERIAL_VERTEX_CONST || arg.type == MTL_ARG_MATERIAL_PIXEL_CONST;
                // Other argument types do not come from the material, so there is nothing to find.
                if (!isConstant && arg.type != MTL_ARG_MATERIAL_PIXEL_SAMPLER)
                    continue;
                bool found = false;
                if (isConstant)
                {
                    for (int i = 0; i < constantCount && !found; ++i)
                        found = constants[i].nameHash == arg.u.nameHash;
                }
                else
                {
                    // Compares hashes only, so the tables may be in any order here.
                    for (int i = 0; i < textureCount && !found; ++i)
                        found = textures[i].nameHash == arg.u.nameHash;
                }
                if (found)
                    continue;
                // The name is looked up only for the message; without one, the hash is printed as
                // "0x" and eight digits, which fits the 16 bytes.
                const char *argName = Material_StringForHash(arg.u.nameHash);
                char unknown[16];
                if (!argName)
                {
                    snprintf(unknown, sizeof(unknown), "0x%08x", (unsigned)arg.u.nameHash);
                    argName = unknown;
                }
                Com_PrintError(CON_CHANNEL_GFX,
                               isConstant ? "material '%s' using technique '%s' from techniqueSet '%s' doesn't "
                                            "expose a '%s' constant\n"
                                          : "material '%s' using technique '%s' from techniqueSet '%s' doesn't "
                                            "expose a '%s' texture\n",
                               materialName, technique->name ? technique->name : "", techSet->name ? techSet->name : "",
                               argName);
                return false;
            }
        }
    }
    return true;
}

Material *Material_Publish(const Material *built, const char *namePrefix, const char *name,
                           const MaterialStateBitsTable *table)
{
    const size_t prefixLength = strlen(namePrefix);
    const size_t nameLength = strlen(name);
    // The name shares the material's allocation: "m/" and "rock" take 2 + 4 + 1 bytes after the
    // struct.
    Material *material = (Material *)Hunk_AllocAlign(32, (int)(sizeof(Material) + prefixLength + nameLength + 1));
    *material = *built;
    char *storedName = (char *)(material + 1);
    memcpy(storedName, namePrefix, prefixLength);
    // The extra byte is the terminator, which ends the joined name.
    memcpy(storedName + prefixLength, name, nameLength + 1);
    material->name = storedName;
    memcpy(material->stateBitsEntry, table->entry, sizeof(material->stateBitsEntry));
    // Fits in a byte, since the table has room for at most 255 entries.
    material->stateBitsCount = (uint8_t)table->count;
    material->stateBitsTable = nullptr;
    if (table->count > 0)
    {
        material->stateBitsTable = (GfxStateBits *)Hunk_AllocAlign(8, (int)(table->count * sizeof(GfxStateBits)));
        memcpy(material->stateBitsTable, table->bits, table->count * sizeof(GfxStateBits));
    }
    // The struct copy brought over a pointer to the caller's temporary table. Clearing it keeps a
    // material without textures from holding that pointer after the caller returns; the constant
    // table is treated the same way.
    material->textureTable = nullptr;
    if (built->textureCount)
    {
        material->textureTable =
            (MaterialTextureDef *)Hunk_AllocAlign(4, (int)(built->textureCount * sizeof(MaterialTextureDef)));
        memcpy(material->textureTable, built->textureTable, built->textureCount * sizeof(MaterialTextureDef));
    }
    material->constantTable = nullptr;
    if (built->constantCount)
    {
        material->constantTable =
            (MaterialConstantDef *)Hunk_AllocAlign(16, (int)(built->constantCount * sizeof(MaterialConstantDef)));
        memcpy(material->constantTable, built->constantTable, built->constantCount * sizeof(MaterialConstantDef));
    }
    return material;
}

// fileName serves only for messages: the published name is the one stored in the file, with the
// kind's prefix.
Material *Material_LoadFromFile(const uint8_t *data, int size, const char *fileName, int kind, int imageTrack)
{
    const char *materialName = fileName ? fileName : "";
    // After this check the fixed header reads below are in range; the last one, the constant
    // offset at 60, ends at byte 64.
    if (!data || size < MATERIAL_FILE_HEADER_SIZE)
    {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' is damaged: %i bytes, less than its %i-byte header\n",
                       materialName, data ? size : 0, (int)MATERIAL_FILE_HEADER_SIZE);
        return nullptr;
    }
    // kind indexes kMaterialKinds, so a value out of range becomes the kind without prefixes.
    if (kind < MATERIAL_KIND_NONE || kind > MATERIAL_KIND_WORLD_CODE)
        kind = MATERIAL_KIND_NONE;
    const MaterialFile file = {data, size, materialName};
    const MaterialKind &prefixes = kMaterialKinds[kind];

    const char *storedName = file.String(0, "name");
    const char *setName = file.String(52, "technique set's name");
    if (!storedName || !setName)
        return nullptr;
    const int textureCount = file.U16(48);
    const int constantCount = file.U16(50);
    const int32_t textureOffset = file.I32(56);
    const int32_t constantOffset = file.I32(60);
    // An offset is checked only when its count is not zero. Three textures need 36 bytes, so at
    // offset 64 the file must have at least 100.
    if (textureCount > MATERIAL_MAX_TABLE_ENTRIES || constantCount > MATERIAL_MAX_TABLE_ENTRIES ||
        (textureCount && !file.Fits(textureOffset, (int64_t)textureCount * MATERIAL_FILE_TEXTURE_SIZE)) ||
        (constantCount && !file.Fits(constantOffset, (int64_t)constantCount * MATERIAL_FILE_CONSTANT_SIZE)))
    {
        Com_PrintError(CON_CHANNEL_GFX,
                       "ERROR: material '%s' is damaged: %i textures at offset %i and %i constants at offset %i do "
                       "not fit its %i bytes\n",
                       materialName, textureCount, (int)textureOffset, constantCount, (int)constantOffset, size);
        return nullptr;
    }

    Material built = {};
    built.gameFlags = file.U8(8);
    built.sortKey = file.U8(9);
    built.textureAtlasRowCount = file.U8(10);
    built.textureAtlasColumnCount = file.U8(11);
    const uint32_t materialFlags = file.U16(18);
    const uint32_t surfaceFlags = file.U32(32);
    GfxStateBits inputBits = {{file.U32(40), file.U32(44)}};

    // Textures: names checked, images registered (water made).
    std::vector<FileTexture> textures((size_t)textureCount);
    for (int i = 0; i < textureCount; ++i)
    {
        // Each record has the sampler name's offset at 0, the sampler state at 4, the semantic at
        // 5, and at 8 the offset of an image name or, for water, of its definition.
        const int at = textureOffset + i * MATERIAL_FILE_TEXTURE_SIZE;
        FileTexture &texture = textures[(size_t)i];
        texture.sampler = file.String(at, "texture's sampler name");
        if (!texture.sampler)
            return nullptr;
        MaterialTextureDef &def = texture.def;
        def = {};
        def.samplerState = file.U8(at + 4);
        def.semantic = file.U8(at + 5);
        // Uses the sort key, which therefore has to be read before the textures.
        if (IsWorldKind(kind))
            def.samplerState = Material_WorldSamplerState(def.samplerState, def.semantic, built.sortKey);
        if (def.semantic == R_IMAGE_SEMANTIC_WATER)
        {
            def.u.water = Material_LoadWater(file, at + 8, imageTrack);
            if (!def.u.water)
                return nullptr;
            continue;
        }
        const char *imageName = file.String(at + 8, "texture's image name");
        if (!imageName)
            return nullptr;
        // An empty name is never passed on to be registered. It counts as a missing image and gets
        // its own message below.
        def.u.image = *imageName ? Image_Register(imageName, def.semantic, (uint8_t)imageTrack) : nullptr;
        if (!def.u.image)
        {
            if (!*imageName)
                Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' has a texture without an image\n", materialName);
            return nullptr;
        }
    }
    std::vector<MaterialConstantDef> constants((size_t)constantCount);
    for (int i = 0; i < constantCount; ++i)
    {
        const int at = constantOffset + i * MATERIAL_FILE_CONSTANT_SIZE;
        const char *name = file.String(at, "constant's name");
        if (!name)
            return nullptr;
        if (!*name)
        {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' has a constant without a name\n", materialName);
            return nullptr;
        }
        MaterialConstantDef &def = constants[(size_t)i];
        def = {};
        // Hashes the whole name, while the copy below is cut to the field's size. Long names that
        // start alike still differ by hash, and a name that fills the field has no terminator.
        def.nameHash = R_HashString(name);
        memcpy(def.name, name, std::min(strlen(name), sizeof(def.name)));
        memcpy(def.literal, file.data + at + 4, sizeof(def.literal));
    }

    char fullSetName[128];
    // snprintf returns the full length even if it had to cut, so the limit is 63 characters with
    // the prefix: "mc_" leaves 60 for the file's name.
    if (snprintf(fullSetName, sizeof(fullSetName), "%s%s", prefixes.techSetPrefix, setName) >= 64)
    {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' names a technique set too long: '%s%s'\n", materialName,
                       prefixes.techSetPrefix, setName);
        return nullptr;
    }
    TechniqueSet *techSet = Material_RegisterTechniqueSet(fullSetName);
    if (!techSet)
        return nullptr;
    built.techniqueSet = techSet;

    const uint32_t surfaceType = (surfaceFlags >> 20) & 0x1F;
    // Type 5 sets bit 4, which is 0x10. Type 0 is tested first because it would shift by -1.
    built.surfaceTypeBits = surfaceType ? 1u << (surfaceType - 1) : 0;
    // A material from a file counts as one layer: its type sits in the low bits and the number 1
    // above them.
    built.layerSurfaceTypes = surfaceType | (1u << MATERIAL_LAYER_COUNT_SHIFT);
    if (!IsWorldKind(kind))
        built.gameFlags &= (uint8_t)~MTL_GAMEFLAG_WORLD;

    std::vector<MaterialTextureDef> textureTable((size_t)textureCount);
    for (int i = 0; i < textureCount; ++i)
    {
        MaterialTextureDef def = textures[(size_t)i].def;
        const char *sampler = textures[(size_t)i].sampler;
        const size_t length = strlen(sampler);
        def.nameHash = R_HashString(sampler);
        def.nameStart = sampler[0];
        // An empty sampler name has no last letter, so both letters become 0.
        def.nameEnd = length ? sampler[length - 1] : 0;
        def.isMatureContent = Material_IsMatureTexture(&def);
        textureTable[(size_t)i] = def;
    }
    Material_SortTexturesByHash(textureTable.data(), textureCount);
    Material_SortConstantsByHash(constants.data(), constantCount);
    built.textureCount = (uint8_t)textureCount;
    built.constantCount = (uint8_t)constantCount;
    // These point into local vectors that end with this function; Material_Publish replaces them
    // with hunk copies.
    built.textureTable = textureTable.data();
    built.constantTable = constants.data();

    char fullName[256];
    if (snprintf(fullName, sizeof(fullName), "%s%s", prefixes.namePrefix, storedName) >= (int)sizeof(fullName))
    {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' has a stored name too long\n", materialName);
        return nullptr;
    }
    MaterialStateBitsTable table;
    // Fills the table that the state flags are worked out from next, so it has to come first.
    if (!Material_EvaluateStateBits(fullName, techSet, materialFlags, &inputBits, &table))
        return nullptr;
    built.stateFlags = Material_SummarizeStateBits(techSet, &table);
    built.cameraRegion = Material_CameraRegion(techSet, built.sortKey);
    if (!Material_CheckArguments(fullName, techSet, built.textureTable, textureCount, built.constantTable,
                                 constantCount))
        return nullptr;

    // The shadow map test looks at the remapped set when there is one, while the checks above use
    // the set the material names.
    const TechniqueSet *remapped = techSet->remappedTechniqueSet ? techSet->remappedTechniqueSet : techSet;
    // Reads stateFlags, so it must follow Material_SummarizeStateBits. When the test fails, both
    // shadow flags stay as the file's flag byte gave them.
    if (remapped->techniques[TECHNIQUE_BUILD_SHADOWMAP_DEPTH] && !(built.stateFlags & MTL_STATE_POLYGON_OFFSET))
    {
        if (!(surfaceFlags & 0x40000))
            built.gameFlags |= MTL_GAMEFLAG_NO_SHADOWMAP;
        if (surfaceFlags & 0x80000)
            built.gameFlags |= MTL_GAMEFLAG_CASTS_SHADOW;
    }
    if (surfaceFlags & 0x100)
        built.gameFlags |= MTL_GAMEFLAG_SURFACE_0x100;
    return Material_Publish(&built, prefixes.namePrefix, storedName, &table);
}

Material *Material_LoadRaw(const char *name, int imageTrack)
{
    if (!name)
        return nullptr;
    // A layered material has no file of its own under this name, so it leaves before the prefix
    // and path steps.
    if (name[0] == '*')
        return Material_LoadLayered(name);
    int kind = MATERIAL_KIND_NONE;
    const char *baseName = name;
    // Starts after the first kind, whose empty prefix would match every name. The slash keeps "m/"
    // from matching "mc/rock".
    for (int k = MATERIAL_KIND_MODEL; k <= MATERIAL_KIND_WORLD_CODE; ++k)
    {
        const size_t length = strlen(kMaterialKinds[k].namePrefix);
        if (strncmp(name, kMaterialKinds[k].namePrefix, length) == 0)
        {
            kind = k;
            // Only the part after the prefix names the file, so "m/rock" and "w/rock" both read
            // "materials/rock" and differ by kind.
            baseName = name + length;
            break;
        }
    }
    // A name too long for a game path is no file there.
    char path[128];
    void *buffer = nullptr;
    const int size =
        snprintf(path, sizeof(path), "materials/%s", baseName) < (int)sizeof(path) ? FS_ReadFile(path, &buffer) : -1;
    if (size < 0 || !buffer)
    {
        // Names beginning with "$" fail without a message here; for the code materials,
        // R_RegisterCodeMaterials raises its own error.
        if (name[0] != '$')
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: Couldn't find material '%s'\n", name);
        return nullptr;
    }
    if (size == 0)
    {
        // An empty file still came with a buffer, which has to be given back.
        FS_FreeFile(buffer);
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' has zero length\n", name);
        return nullptr;
    }
    Material *material = Material_LoadFromFile((const uint8_t *)buffer, size, name, kind, imageTrack);
    // Freed on success and failure alike. The finished material has its own copies of its name and
    // tables by now.
    FS_FreeFile(buffer);
    return material;
}
