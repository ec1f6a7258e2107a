// Zone materials from material descriptions: the record's fields as the
// renderer fills a material it reads from a material file, so a zone's
// material and the loose one of the same description agree.
#include "tools/zonewriter/zw_local.h"

#include <string.h>

#include <algorithm>

// Converts a parsed material, its links and its evaluated state into the ZwMaterialDesc that
// ZW_BuildMaterial writes. ZW_HashString supplies the key that sorts textures and constants and is
// stored in their entries; setting bit 0x20 in each character makes letter case irrelevant.
// ZW_DescribeMaterial makes its checks before it resets *desc, so a failure leaves the caller's
// description alone.
uint32_t ZW_HashString(const char *text)
{
    // Both "Ab" and "ab" give 97 after the first character, then 97 * 33 ^ 98 = 3299.
    uint32_t hash = 0;
    for (const char *c = text; *c; ++c)
        hash = (uint32_t)(int32_t)(int8_t)(*c | 0x20) ^ (hash * 33);
    return hash;
}

namespace
{
void Put32(uint8_t *at, uint32_t v)
{
    // Low byte first on any host: 0x20000003 is stored as 03 00 00 20.
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

// The kind from the name's prefix: 1 "m/", 2 "mc/", 3 "w/", 4 "wc/", else 0.
int Kind(const std::string &name)
{
    static const char *const prefixes[] = {"m/", "mc/", "w/", "wc/"};
    for (int i = 0; i < 4; ++i)
        if (name.compare(0, strlen(prefixes[i]), prefixes[i]) == 0)
            return i + 1;
    return 0;
}
} // namespace

bool ZW_DescribeMaterial(const MwMaterial &m, const std::string &name, const ZwAssetLink &techSet,
                         const std::vector<ZwAssetLink> &images, const ZwMaterialState &state,
                         ZwMaterialDesc *desc, std::string *error)
{
    if (images.size() != m.textures.size())
    {
        *error = "material '" + name + "' has " + std::to_string(m.textures.size()) + " textures but " +
                 std::to_string(images.size()) + " images were given";
        return false;
    }
    // The limit is 255 pairs, or 510 words, because the material record keeps the pair count in
    // one byte.
    if (state.stateBits.size() % 2 || state.stateBits.size() / 2 > 255)
    {
        *error = "material '" + name + "': the state-bits table holds whole pairs, at most 255";
        return false;
    }
    for (const MwTexture &t : m.textures)
    {
        if (t.semantic == 11)
        {
            *error = "material '" + name + "': texture '" + t.sampler +
                     "' is a water surface, which a zone holds as a special texture";
            return false;
        }
    }
    const int kind = Kind(name);
    const bool world = kind == 3 || kind == 4;
    *desc = ZwMaterialDesc();
    // Only the pointer is kept, so name must outlive the description and its use by
    // ZW_BuildMaterial.
    desc->name = name.c_str();
    uint8_t *p = desc->plain;
    uint8_t gameFlags = m.gameFlags;
    if (!world)
        gameFlags &= uint8_t(~0x2);
    if (m.surfaceFlags & 0x100)
        gameFlags |= 0x80;
    p[4] = gameFlags;
    p[5] = m.sortKey;
    p[6] = m.atlasRows;
    p[7] = m.atlasColumns;
    // A five-bit number. Flags of 0x00300000 give type 3, which stores 1 << 2 = 4 at 16 and
    // 0x20000003 at 20; type 0 stores 0 at 16, avoiding a negative shift.
    const uint32_t type = (m.surfaceFlags >> 20) & 31;
    Put32(p + 16, type ? 1u << (type - 1) : 0);
    Put32(p + 20, type | 0x20000000u);
    memcpy(p + 32, state.stateBitsEntry, ZW_TECHNIQUE_COUNT);
    p[94] = state.stateFlags;
    p[95] = state.cameraRegion;
    desc->techSet = techSet;

    // Textures in hash order.
    std::vector<size_t> order(m.textures.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indexes are sorted rather than textures, so images[i] still belongs to textures[i]. Equal
    // hashes keep their input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return ZW_HashString(m.textures[a].sampler.c_str()) < ZW_HashString(m.textures[b].sampler.c_str());
    });
    for (size_t i : order)
    {
        const MwTexture &t = m.textures[i];
        ZwTextureDesc entry;
        Put32(entry.plain, ZW_HashString(t.sampler.c_str()));
        entry.plain[4] = uint8_t(t.sampler.front());
        entry.plain[5] = uint8_t(t.sampler.back());
        uint8_t sampler = t.samplerState;
        // World surfaces drawn opaque filter their colour and normal maps
        // between mip levels.
        if (world && m.sortKey == 4 && (sampler & 0x18) == 0x08 && (t.semantic == 2 || t.semantic == 5))
            sampler = uint8_t((sampler & ~0x18) | 0x10);
        // The adjustment changes just the bits 0x18: 0x2A becomes 0x32.
        entry.plain[6] = sampler;
        entry.semantic = t.semantic;
        entry.plain[8] = t.semantic != 0 && t.semantic != 1 && t.image.find("_mature") != std::string::npos;
        entry.image = images[i];
        desc->textures.push_back(entry);
    }

    // Constants in hash order: hash, the first 12 characters, the value.
    std::vector<size_t> corder(m.constants.size());
    for (size_t i = 0; i < corder.size(); ++i)
        corder[i] = i;
    std::stable_sort(corder.begin(), corder.end(), [&](size_t a, size_t b) {
        return ZW_HashString(m.constants[a].name.c_str()) < ZW_HashString(m.constants[b].name.c_str());
    });
    for (size_t i : corder)
    {
        const MwConstant &c = m.constants[i];
        uint8_t bytes[32] = {};
        Put32(bytes, ZW_HashString(c.name.c_str()));
        // Shorter names are padded by the zeroed buffer; longer ones are cut without a terminator,
        // while the hash covers the full name.
        memcpy(bytes + 4, c.name.data(), std::min<size_t>(12, c.name.size()));
        memcpy(bytes + 16, c.value, 16);
        desc->constants.insert(desc->constants.end(), bytes, bytes + 32);
    }

    for (uint32_t word : state.stateBits)
    {
        uint8_t bytes[4];
        Put32(bytes, word);
        desc->stateBits.insert(desc->stateBits.end(), bytes, bytes + 4);
    }
    return true;
}
