// Zone writer: effect definitions and impact-effect tables.
//
// EffectDef (36): 0 name (rule 3); element counts at 16, 20, 24 (int32, the
// element array holds their sum); 32 the elements (rule 1, 256 bytes each,
// align 4).
// EffectElemDef (256), type at 180 (u8), visual count at 181 (u8), counts
// minus one at 182 and 183 (u8): 184 the 96-byte elements and 188 the 48-byte
// elements (rule 1, align 4); 192 the visuals; 220, 224, 228 effect names
// (rule 3); 248 one trail (rule 1, align 4).
// Visuals at 192: type 10, rule 1 to count x 8 bytes (two rule-4 materials
// each, align 4); otherwise count 0 or 1, one 4-byte visual in place; else
// rule 1 to count x 4-byte visuals (align 4).
// Trail (28): 12 count, 16 rule 1 to count x 20 bytes (align 4); 20 count,
// 24 rule 1 to count x 2 bytes (align 2).
// ImpactFx (8): 0 name, 4 rule 1 to 2240 bytes (align 4) of 560 rule-4
// effects, in order.
#include "tools/zonewriter/zw_local.h"

namespace
{
constexpr uint32_t kEffectSize = 36;
constexpr uint32_t kElemSize = 256;
constexpr uint32_t kTrailSize = 28;
constexpr uint32_t kImpactSize = 8;
constexpr uint8_t kTypeText = 9;
constexpr uint8_t kTypePairs = 10;
constexpr uint8_t kTypeEffectName = 11;

void FillVisual(ZwRec at, uint32_t offset, uint8_t type, const ZwEffectVisual &v)
{
    switch (type)
    {
    case 7:
    case 8:
        return;
    case kTypeText:
    case kTypeEffectName:
        ZW_String(at, offset, v.text);
        return;
    default: // a model for type 6, a material for the others
        ZW_SetLinkedAsset(at, offset, v.asset);
        return;
    }
}

// Rule 1 to `count` plain elements of `size` bytes; none: the field stays 0.
void PlainElements(ZwZone *zone, ZwRec rec, uint32_t offset, uint32_t size, uint32_t count, uint32_t align)
{
    if (count)
        ZW_Inline(rec, offset, ZW_Array(zone, size, count), align);
}

void FillElem(ZwZone *zone, ZwRec elem, const ZwEffectElem &e)
{
    ZW_SetU8(elem, 180, e.type);
    if (e.countA > 256 || e.countB > 256)
        ZW_Fail(zone, "an effect element holds at most 256 elements of each kind");
    ZW_SetU8(elem, 182, static_cast<uint8_t>(e.countA ? e.countA - 1 : 0));
    ZW_SetU8(elem, 183, static_cast<uint8_t>(e.countB ? e.countB - 1 : 0));
    PlainElements(zone, elem, 184, 96, e.countA, 4);
    PlainElements(zone, elem, 188, 48, e.countB, 4);

    if (e.type == kTypePairs)
    {
        if (e.materialPairs.size() % 2 || e.materialPairs.size() / 2 > 255)
            ZW_Fail(zone, "effect material pairs: an even number of materials, at most 255 pairs");
        uint32_t pairs = static_cast<uint32_t>(e.materialPairs.size() / 2);
        ZW_SetU8(elem, 181, static_cast<uint8_t>(pairs));
        if (pairs)
        {
            ZwRec array = ZW_Array(zone, 8, pairs);
            ZW_Inline(elem, 192, array, 4);
            for (uint32_t i = 0; i < 2 * pairs; ++i)
                ZW_SetLinkedAsset(array, 4 * i, e.materialPairs[i]);
        }
    }
    else
    {
        if (e.visuals.size() > 255)
            ZW_Fail(zone, "an effect element holds at most 255 visuals");
        uint32_t count = static_cast<uint32_t>(e.visuals.size());
        ZW_SetU8(elem, 181, static_cast<uint8_t>(count));
        if (count == 1)
        {
            FillVisual(elem, 192, e.type, e.visuals[0]);
        }
        else if (count > 1)
        {
            ZwRec array = ZW_Array(zone, 4, count);
            ZW_Inline(elem, 192, array, 4);
            for (uint32_t i = 0; i < count; ++i)
                FillVisual(array, 4 * i, e.type, e.visuals[i]);
        }
    }

    for (uint32_t i = 0; i < 3; ++i)
        ZW_String(elem, 220 + 4 * i, e.effects[i]);

    if (e.trail)
    {
        ZwRec trail = ZW_Record(zone, kTrailSize);
        ZW_SetU32(trail, 12, e.trailCount12);
        ZW_SetU32(trail, 20, e.trailCount20);
        ZW_Inline(elem, 248, trail, 4);
        PlainElements(zone, trail, 16, 20, e.trailCount12, 4);
        PlainElements(zone, trail, 24, 2, e.trailCount20, 2);
    }
}
} // namespace

ZwRec ZW_BuildEffectDef(ZwZone *zone, const char *name, const std::vector<ZwEffectElem> &elems,
                        const int *groups3)
{
    ZwRec rec = ZW_Asset(zone, kEffectSize);
    int all[3] = {static_cast<int>(elems.size()), 0, 0};
    const int *groups = groups3 ? groups3 : all;
    if (static_cast<int64_t>(groups[0]) + groups[1] + groups[2] != static_cast<int64_t>(elems.size()))
        ZW_Fail(zone, "the effect's three element counts must add up to its elements");
    for (uint32_t i = 0; i < 3; ++i)
        ZW_SetI32(rec, 16 + 4 * i, groups[i]);
    ZW_String(rec, 0, name);
    if (elems.empty())
        return rec;
    ZwRec array = ZW_Array(zone, kElemSize, static_cast<uint32_t>(elems.size()));
    ZW_Inline(rec, 32, array, 4);
    for (uint32_t i = 0; i < elems.size(); ++i)
        FillElem(zone, ZW_Elem(array, i, kElemSize), elems[i]);
    return rec;
}

void ZW_AddEffectDef(ZwZone *zone, const char *name, const std::vector<ZwEffectElem> &elems, const int *groups3)
{
    ZW_AddAsset(zone, ZW_TYPE_FX, ZW_BuildEffectDef(zone, name, elems, groups3));
}

ZwRec ZW_BuildImpactFx(ZwZone *zone, const char *name, const ZwLinkedAsset *effects560)
{
    ZwRec rec = ZW_Asset(zone, kImpactSize);
    ZW_String(rec, 0, name);
    if (!effects560)
        return rec;
    ZwRec table = ZW_Array(zone, 4, ZW_IMPACT_FX_COUNT);
    ZW_Inline(rec, 4, table, 4);
    for (uint32_t i = 0; i < ZW_IMPACT_FX_COUNT; ++i)
        ZW_SetLinkedAsset(table, 4 * i, effects560[i]);
    return rec;
}

void ZW_AddImpactFx(ZwZone *zone, const char *name, const ZwLinkedAsset *effects560)
{
    ZW_AddAsset(zone, ZW_TYPE_IMPACTFX, ZW_BuildImpactFx(zone, name, effects560));
}
