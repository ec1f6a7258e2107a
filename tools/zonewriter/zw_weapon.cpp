// Zone writer: weapon definitions.
//
// WeaponDef (2476 bytes) is written from its table of pointer fields, in the
// order the loader walks them; every other byte is plain (zero here).
#include "tools/zonewriter/zw_local.h"

#include <map>

namespace
{
constexpr uint32_t kWeaponSize = 2476;
constexpr uint32_t kVariantSize = 476;

enum FieldRule
{
    F_TEXT,      // rule 3
    F_ASSET,     // rule 4 (model, material or effect)
    F_SCRIPT,    // 16-bit script-string indexes
    F_SOUND,     // by name, through a stub
    F_BLOCK,     // rule 2 to 31 by-name sound fields (124 bytes)
    F_GRAPH,     // rule 2 to count x 8 bytes
    F_VARIANT,   // rule 2 to a WeaponVariantDef
};

struct Field
{
    uint32_t first;   // offset of the first of `count` consecutive fields
    uint32_t count;
    FieldRule rule;
    int graph;        // F_GRAPH: index into ZwWeaponDef::graphs
};

// The weapon's fields in walk order.
const Field kWeaponFields[] = {
    {0, 3, F_TEXT, 0},        {12, 16, F_ASSET, 0},     {76, 1, F_ASSET, 0},      {80, 35, F_TEXT, 0},
    {220, 1, F_TEXT, 0},      {224, 48, F_SCRIPT, 0},   {380, 2, F_ASSET, 0},     {388, 28, F_SOUND, 0},
    {500, 31, F_SOUND, 0},    {624, 1, F_BLOCK, 0},     {628, 3, F_TEXT, 0},      {652, 4, F_ASSET, 0},
    {668, 2, F_ASSET, 0},     {900, 16, F_ASSET, 0},    {964, 5, F_ASSET, 0},     {984, 1, F_ASSET, 0},
    {992, 1, F_ASSET, 0},     {1008, 1, F_TEXT, 0},     {1016, 1, F_TEXT, 0},     {1040, 1, F_TEXT, 0},
    {1308, 1, F_ASSET, 0},    {1312, 1, F_ASSET, 0},    {1552, 1, F_ASSET, 0},    {1564, 1, F_ASSET, 0},
    {1592, 1, F_TEXT, 0},     {1664, 1, F_ASSET, 0},    {1672, 1, F_ASSET, 0},    {1680, 1, F_ASSET, 0},
    {1684, 4, F_SOUND, 0},    {1980, 1, F_ASSET, 0},    {2008, 1, F_ASSET, 0},    {2012, 1, F_SOUND, 0},
    {2176, 1, F_TEXT, 0},     {2184, 1, F_GRAPH, 0},    {2192, 1, F_GRAPH, 1},    {2180, 1, F_TEXT, 0},
    {2188, 1, F_GRAPH, 2},    {2196, 1, F_GRAPH, 3},    {2288, 1, F_TEXT, 0},     {2292, 1, F_TEXT, 0},
    {2312, 1, F_TEXT, 0},     {2428, 1, F_TEXT, 0},     {2432, 1, F_TEXT, 0},     {2452, 1, F_TEXT, 0},
    {2456, 1, F_TEXT, 0},     {2460, 2, F_VARIANT, 0},  {2468, 2, F_ASSET, 0},
};

// The rule of the field at `offset`, or false when no field of the table
// (script strings: any even offset inside their run) starts there.
bool RuleAt(uint32_t offset, FieldRule *rule)
{
    for (const Field &f : kWeaponFields)
    {
        uint32_t width = f.rule == F_SCRIPT ? 2 : 4;
        if (offset >= f.first && offset < f.first + width * f.count && (offset - f.first) % width == 0)
        {
            *rule = f.rule;
            return true;
        }
    }
    return false;
}

template <typename Value>
bool CheckKeys(ZwZone *zone, const std::vector<std::pair<uint32_t, Value>> &values, FieldRule want,
               const char *what, std::map<uint32_t, Value> *byOffset)
{
    for (const auto &entry : values)
    {
        FieldRule rule;
        if (!RuleAt(entry.first, &rule) || rule != want)
        {
            ZW_Fail(zone, "weapon definitions have no " + std::string(what) + " field at " +
                              std::to_string(entry.first));
            return false;
        }
        (*byOffset)[entry.first] = entry.second;
    }
    return true;
}

void FillVariant(ZwZone *zone, ZwRec rec, uint32_t offset, const ZwWeaponVariant *variant)
{
    if (!variant)
        return;
    ZwRec v = ZW_Record(zone, kVariantSize);
    ZW_Shared(rec, offset, v, 4);
    ZW_String(v, 424, variant->text424);
    for (uint32_t i = 0; i < 8; ++i)
        ZW_SetLinkedAsset(v, 428 + 4 * i, variant->materials[i]);
    for (uint32_t i = 0; i < 4; ++i)
        ZW_ByNameStub(v, 460 + 4 * i, variant->sounds[i]);
}

// The count word shared by two knot arrays; both non-empty ones must agree.
bool GraphCount(ZwZone *zone, const std::vector<float> &a, const std::vector<float> &b, uint32_t *count)
{
    if (a.size() % 2 || b.size() % 2 || (!a.empty() && !b.empty() && a.size() != b.size()))
    {
        ZW_Fail(zone, "weapon knots are pairs of floats, and two that share a count must agree");
        return false;
    }
    *count = static_cast<uint32_t>((a.empty() ? b.size() : a.size()) / 2);
    return true;
}
} // namespace

ZwRec ZW_BuildWeaponDef(ZwZone *zone, const ZwWeaponDef &weapon)
{
    ZwRec rec = ZW_Asset(zone, kWeaponSize);
    std::map<uint32_t, const char *> texts, sounds, scripts;
    std::map<uint32_t, ZwLinkedAsset> assets;
    if (!CheckKeys(zone, weapon.texts, F_TEXT, "text", &texts) ||
        !CheckKeys(zone, weapon.assets, F_ASSET, "asset", &assets) ||
        !CheckKeys(zone, weapon.sounds, F_SOUND, "sound", &sounds) ||
        !CheckKeys(zone, weapon.scriptStrings, F_SCRIPT, "script-string", &scripts))
        return rec;
    uint32_t count2200, count2204;
    if (!GraphCount(zone, weapon.graphs[0], weapon.graphs[1], &count2200) ||
        !GraphCount(zone, weapon.graphs[2], weapon.graphs[3], &count2204))
        return rec;
    ZW_SetU32(rec, 2200, count2200);
    ZW_SetU32(rec, 2204, count2204);
    for (const auto &s : scripts)
        ZW_SetScriptString(rec, s.first, s.second);

    for (const Field &f : kWeaponFields)
    {
        for (uint32_t n = 0; n < f.count; ++n)
        {
            uint32_t at = f.first + 4 * n;
            switch (f.rule)
            {
            case F_TEXT:
                if (texts.count(at))
                    ZW_String(rec, at, texts[at]);
                break;
            case F_ASSET:
                if (assets.count(at))
                    ZW_SetLinkedAsset(rec, at, assets[at]);
                break;
            case F_SOUND:
                if (sounds.count(at))
                    ZW_ByNameStub(rec, at, sounds[at]);
                break;
            case F_BLOCK:
                if (weapon.soundBlock)
                {
                    ZwRec block = ZW_Array(zone, 4, 31);
                    ZW_Shared(rec, at, block, 4);
                    for (uint32_t i = 0; i < 31; ++i)
                        ZW_ByNameStub(block, 4 * i, weapon.soundBlockNames[i]);
                }
                break;
            case F_GRAPH:
            {
                const std::vector<float> &knots = weapon.graphs[f.graph];
                if (!knots.empty())
                {
                    ZwRec data = ZW_Array(zone, 8, static_cast<uint32_t>(knots.size() / 2));
                    for (uint32_t i = 0; i < knots.size(); ++i)
                        ZW_SetF32(data, 4 * i, knots[i]);
                    ZW_Shared(rec, at, data, 4);
                }
                break;
            }
            case F_VARIANT:
                FillVariant(zone, rec, at, weapon.variants[n]);
                break;
            case F_SCRIPT:
                break;
            }
        }
    }
    return rec;
}

void ZW_AddWeaponDef(ZwZone *zone, const ZwWeaponDef &weapon)
{
    ZW_AddAsset(zone, ZW_TYPE_WEAPON, ZW_BuildWeaponDef(zone, weapon));
}
