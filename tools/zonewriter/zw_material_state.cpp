// Zone materials with their state: each technique's passes evaluated through
// their state maps into one shared table of state-bits pairs, the summary
// flags, the camera region, and the records linked to the zone's technique
// set and images.
#include "tools/zonewriter/zw_local.h"

#include <stdio.h>
#include <string.h>

#include <utility>

namespace
{
using Pair = std::pair<uint32_t, uint32_t>;

enum
{
    TECH_DEPTH_PREPASS = 0,
    TECH_BUILD_SHADOWMAP_DEPTH = 2,
    TECH_UNLIT = 4,
    TECH_EMISSIVE = 5,
    TECH_LIT = 8,
    TECH_LIT_LAST = 42,
    MAX_STATE_PAIRS = 255,
};

// Whether a pass's state tests or writes depth, offsets polygons or uses
// the stencil: the low byte of the second word has any of 0x3D, or lacks
// the depth-test-off bit 0x2.
bool UsesDepth(const Pair &p)
{
    const uint32_t low = p.second & 0xFF;
    return (low & 0x3D) != 0 || (low & 0x2) == 0;
}

// The cull field of the first word: 1 none, 2 back, 3 front.
uint32_t Cull(const Pair &p)
{
    return (p.first >> 14) & 3;
}

// Where a technique's pairs go: the first start from which the table's
// pairs equal the sequence's as far as the table reaches; the rest is
// appended.
size_t Place(std::vector<Pair> *table, const std::vector<Pair> &sequence)
{
    size_t start = 0;
    for (; start < table->size(); ++start)
    {
        bool same = true;
        for (size_t k = 0; k < sequence.size() && start + k < table->size() && same; ++k)
            same = (*table)[start + k] == sequence[k];
        if (same)
            break;
    }
    for (size_t k = table->size() - start; k < sequence.size(); ++k)
        table->push_back(sequence[k]);
    return start;
}

std::string Hex(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof(text), "0x%08x", value);
    return text;
}

// The kind's prefixes of material names and of technique-set names.
void KindPrefixes(const std::string &name, std::string *setPrefix)
{
    static const char *const names[] = {"m/", "mc/", "w/", "wc/"};
    static const char *const sets[] = {"m_", "mc_", "w_", "wc_"};
    setPrefix->clear();
    for (int i = 0; i < 4; ++i)
        if (name.compare(0, strlen(names[i]), names[i]) == 0)
        {
            *setPrefix = sets[i];
            return;
        }
}
} // namespace

bool ZW_BuildMaterialState(const std::vector<const ZwStateMap *> techniques[ZW_TECHNIQUE_COUNT],
                           const char *material, uint16_t materialFlags, const uint32_t input[2], uint8_t sortKey,
                           ZwMaterialState *state, bool *usesDepth, std::string *error)
{
    *state = ZwMaterialState();
    std::vector<Pair> table;
    for (int type = 0; type < ZW_TECHNIQUE_COUNT; ++type)
    {
        if (usesDepth)
            usesDepth[type] = false;
        if (techniques[type].empty())
            continue;
        std::vector<Pair> sequence;
        for (const ZwStateMap *map : techniques[type])
        {
            if (!map)
            {
                *error = "material '" + std::string(material) + "': a pass of technique type " +
                         std::to_string(type) + " has no state map";
                return false;
            }
            uint32_t out[2];
            if (!ZW_ApplyStateMap(*map, material, materialFlags, input, out, error))
                return false;
            sequence.push_back(Pair(out[0], out[1]));
            if (usesDepth && UsesDepth(sequence.back()))
                usesDepth[type] = true;
        }
        const size_t entry = Place(&table, sequence);
        if (table.size() > MAX_STATE_PAIRS)
        {
            *error = "material '" + std::string(material) + "' needs more than " + std::to_string(MAX_STATE_PAIRS) +
                     " state-bits pairs";
            return false;
        }
        state->stateBitsEntry[type] = static_cast<uint8_t>(entry);
    }
    for (const Pair &p : table)
    {
        state->stateBits.push_back(p.first);
        state->stateBits.push_back(p.second);
    }

    uint8_t flags = 0;
    // The cull of the lit techniques: the last lit type present decides.
    for (int type = TECH_LIT; type <= TECH_LIT_LAST; ++type)
    {
        if (techniques[type].empty())
            continue;
        const uint32_t cull = Cull(table[state->stateBitsEntry[type]]);
        flags = uint8_t((flags & ~0x3) | (cull == 2 ? 0x1 : cull == 3 ? 0x2 : 0));
    }
    // Polygon offset and depth write of the unlit technique, or of the first
    // pair when there is none.
    if (!table.empty())
    {
        const Pair &unlit = table[techniques[TECH_UNLIT].empty() ? 0 : state->stateBitsEntry[TECH_UNLIT]];
        if (unlit.second & 0x30)
            flags |= 0x4;
        if (unlit.second & 0x1)
            flags |= 0x8;
    }
    for (const Pair &p : table)
    {
        if (UsesDepth(p))
            flags |= 0x10;
        if ((p.second & 0xFF) > 63)
            flags |= 0x20;
    }
    if (!techniques[TECH_BUILD_SHADOWMAP_DEPTH].empty())
    {
        const uint32_t cull = Cull(table[state->stateBitsEntry[TECH_BUILD_SHADOWMAP_DEPTH]]);
        flags |= cull == 2 ? 0x40 : cull == 3 ? 0x80 : 0;
    }
    state->stateFlags = flags;
    state->cameraRegion = !techniques[TECH_LIT].empty() ? (sortKey > 23 ? 1 : 0)
                          : !techniques[TECH_EMISSIVE].empty() ? 2
                                                               : 3;
    return true;
}

bool ZW_AddDescribedMaterial(ZwZone *zone, const MwMaterial &m, const std::string &fullName,
                             const ZwStateMapLookup &stateMap, std::string *error)
{
    std::string setName;
    KindPrefixes(fullName, &setName);
    setName += m.techniqueSet;
    auto found = zone->compiledSets.find(setName);
    if (found == zone->compiledSets.end())
    {
        *error = "material '" + fullName + "': the zone has no compiled technique set '" + setName +
                 "' before it";
        return false;
    }
    ZwCompiledSet &set = found->second;

    std::vector<ZwAssetLink> images;
    for (const MwTexture &t : m.textures)
    {
        ZwAssetLink link;
        link.kind = ZW_LINK_ALIAS_REF;
        if (t.semantic != 11)
        {
            auto image = zone->images.find(t.image);
            if (image == zone->images.end())
            {
                *error = "material '" + fullName + "': the zone has no image '" + t.image + "' before it";
                return false;
            }
            link.asset = image->second;
        }
        images.push_back(link);
    }

    // What the passes read must be there, or the renderer would refuse the
    // material.
    for (int type = 0; type < ZW_TECHNIQUE_COUNT; ++type)
        for (const auto &arg : set.materialArgs[type])
        {
            bool exposed = false;
            if (arg.first == 2)
            {
                for (const MwTexture &t : m.textures)
                    exposed = exposed || ZW_HashString(t.sampler.c_str()) == arg.second;
            }
            else
            {
                for (const MwConstant &c : m.constants)
                    exposed = exposed || ZW_HashString(c.name.c_str()) == arg.second;
            }
            if (!exposed)
            {
                *error = "material '" + fullName + "' using technique '" + set.techniqueNames[type] +
                         "' from techniqueSet '" + setName + "' doesn't expose the " +
                         (arg.first == 2 ? "texture" : "constant") + " of name hash " + Hex(arg.second);
                return false;
            }
        }

    std::vector<const ZwStateMap *> maps[ZW_TECHNIQUE_COUNT];
    for (int type = 0; type < ZW_TECHNIQUE_COUNT; ++type)
        for (const std::string &name : set.stateMaps[type])
        {
            const ZwStateMap *map = stateMap(name, error);
            if (!map)
                return false;
            maps[type].push_back(map);
        }
    ZwMaterialState state;
    bool usesDepth[ZW_TECHNIQUE_COUNT];
    if (!ZW_BuildMaterialState(maps, fullName.c_str(), m.materialFlags, m.stateBits, m.sortKey, &state, usesDepth,
                               error))
        return false;

    ZwAssetLink techSet;
    techSet.asset = set.record;
    techSet.kind = ZW_LINK_ALIAS_REF;
    ZwMaterialDesc desc;
    if (!ZW_DescribeMaterial(m, fullName, techSet, images, state, &desc, error))
        return false;
    // Shadow casting from the surface flags, for sets that build shadow
    // maps and materials without polygon offset.
    if (!maps[TECH_BUILD_SHADOWMAP_DEPTH].empty() && !(state.stateFlags & 0x4))
    {
        if (!(m.surfaceFlags & 0x40000))
            desc.plain[4] |= 0x40;
        if (m.surfaceFlags & 0x80000)
            desc.plain[4] |= 0x1;
    }
    for (int type = 0; type < ZW_TECHNIQUE_COUNT; ++type)
    {
        ZwRec t = set.techniques[type];
        if (usesDepth[type] && t.node && t.node->bytes.size() >= t.base + 6)
            t.node->bytes[t.base + 4] |= 0x80;
    }
    const ZwRec rec = ZW_BuildMaterial(zone, desc);
    ZW_AddAsset(zone, ZW_TYPE_MATERIAL, rec);
    zone->materials.emplace(fullName, rec);
    if (!ZW_Error(zone).empty())
    {
        *error = ZW_Error(zone);
        return false;
    }
    return true;
}
