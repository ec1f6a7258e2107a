// Zone writer internals shared by the map writers: reading counts from a
// description's plain bytes and attaching its tables with size checks.
#pragma once

#include "tools/zonewriter/zw_local.h"

#include <string.h>

#include <string>
#include <vector>

inline int32_t ZW_RawI32(const uint8_t *raw, uint32_t offset)
{
    uint32_t v = (uint32_t)raw[offset] | (uint32_t)raw[offset + 1] << 8 | (uint32_t)raw[offset + 2] << 16 |
                 (uint32_t)raw[offset + 3] << 24;
    return (int32_t)v;
}

inline uint16_t ZW_RawU16(const uint8_t *raw, uint32_t offset)
{
    return (uint16_t)(raw[offset] | raw[offset + 1] << 8);
}

inline ZwZone *ZW_ZoneOf(ZwRec rec)
{
    return rec.node->zone;
}

// The byte size a table must have: count x size, or -1 when the count in the
// plain bytes is negative (nothing can be written for it).
inline int64_t ZW_TableBytes(int64_t count, int64_t elemSize)
{
    return count < 0 ? -1 : count * elemSize;
}

// Fails unless `have` equals `want`; true when they agree.
inline bool ZW_CheckSize(ZwZone *zone, const char *what, uint32_t field, int64_t want, uint64_t have)
{
    if (want >= 0 && (uint64_t)want == have)
        return true;
    ZW_Fail(zone, std::string(what) + ": the field at " + std::to_string(field) + " holds " + std::to_string(have) +
                      " bytes, its count asks for " + std::to_string(want));
    return false;
}

// A plain table at `field` when the description has one.
inline void ZW_MapTable(ZwRec rec, const ZwMapTables &tables, const char *what, uint32_t field, int64_t bytes,
                        uint32_t align)
{
    for (const auto &entry : tables.data)
    {
        if (entry.first != field)
            continue;
        if (ZW_CheckSize(ZW_ZoneOf(rec), what, field, bytes, entry.second.size()))
            ZW_InlineBytes(rec, field, entry.second.data(), (uint32_t)entry.second.size(), align);
        return;
    }
}

// A block-1 table at `field` when the description reserves it.
inline void ZW_MapRuntime(ZwRec rec, const ZwMapTables &tables, const char *what, uint32_t field, int64_t bytes,
                          uint32_t align)
{
    for (uint32_t reserved : tables.runtime)
    {
        if (reserved != field)
            continue;
        if (bytes < 0 || bytes > ZW_MAX_BLOCK_OFFSET)
        {
            ZW_Fail(ZW_ZoneOf(rec), std::string(what) + ": the block-1 table at " + std::to_string(field) +
                                        " has no valid size");
            return;
        }
        ZW_Inline(rec, field, ZW_Reserve(ZW_ZoneOf(rec), (uint32_t)bytes), align, ZW_BLOCK_RUNTIME);
        return;
    }
}

// Plain bytes of a sub-record or of a short table that follows.
inline void ZW_MapBytes(ZwRec rec, const char *what, uint32_t field, const std::vector<uint8_t> &bytes,
                        int64_t want, uint32_t align)
{
    if (bytes.empty())
        return;
    if (ZW_CheckSize(ZW_ZoneOf(rec), what, field, want, bytes.size()))
        ZW_InlineBytes(rec, field, bytes.data(), (uint32_t)bytes.size(), align);
}

inline void ZW_MapIndexes(ZwRec rec, const char *what, uint32_t field, const std::vector<uint16_t> &indices,
                          int64_t count)
{
    if (indices.empty())
        return;
    if (!ZW_CheckSize(ZW_ZoneOf(rec), what, field, ZW_TableBytes(count, 2), 2 * indices.size()))
        return;
    ZwRec data = ZW_Array(ZW_ZoneOf(rec), 2, (uint32_t)indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        ZW_SetU16(data, (uint32_t)(2 * i), indices[i]);
    ZW_Inline(rec, field, data, 2);
}

// An asset field: the asset follows, or 0 for a null node.
inline void ZW_MapAsset(ZwRec rec, uint32_t field, ZwRec asset)
{
    if (asset.node)
        ZW_AssetRef(rec, field, asset);
}

// A record array of the description's elements, each filled by `fill`.
template <typename Elem, typename Fill>
ZwRec ZW_MapArray(ZwRec rec, uint32_t field, const std::vector<Elem> &elems, uint32_t elemSize, uint32_t align,
                  Fill fill)
{
    if (elems.empty())
        return ZwRec{nullptr, 0};
    ZwRec array = ZW_Array(ZW_ZoneOf(rec), elemSize, (uint32_t)elems.size());
    for (size_t i = 0; i < elems.size(); ++i)
    {
        ZwRec elem = ZW_Elem(array, (uint32_t)i, elemSize);
        fill(elem, elems[i]);
    }
    ZW_Inline(rec, field, array, align);
    return array;
}

// The records of a graph as the stream holds them: an array read whole
// first, then sub-records, each following the one parent that names it, and
// references to any record written before.
struct ZwGraphWriter
{
    std::vector<ZwRec> written;     // array elements, then sub-records (null until written)
    std::vector<bool> used;         // the sub-records placed so far, by the same index
    uint32_t arrayCount;
};

inline void ZW_GraphStart(ZwGraphWriter &w, ZwRec array, uint32_t elemSize, size_t arrayCount, size_t subCount)
{
    w.arrayCount = (uint32_t)arrayCount;
    w.written.assign(arrayCount + subCount, ZwRec{nullptr, 0});
    w.used.assign(w.written.size(), false);
    for (size_t i = 0; i < arrayCount; ++i)
        w.written[i] = ZW_Elem(array, (uint32_t)i, elemSize);
}

// The child at `field` of rec: null; a reference to a record written before;
// or the sub-record it names, made (elemSize bytes), filled by
// fill(sub, subIndex) and shared from the field. False, with the zone failed,
// for a sub-record that does not exist or follows twice (followsError) and
// for a reference to a record not written yet (refError).
template <typename Fill>
bool ZW_GraphChild(ZwGraphWriter &w, ZwRec rec, uint32_t field, const ZwChild &child, uint32_t elemSize,
                   const char *followsError, const char *refError, Fill fill)
{
    ZwZone *zone = ZW_ZoneOf(rec);
    if (child.kind == ZW_CHILD_FOLLOWS)
    {
        if (child.index >= w.written.size() - w.arrayCount || w.used[w.arrayCount + child.index])
        {
            ZW_Fail(zone, followsError);
            return false;
        }
        uint32_t index = w.arrayCount + child.index;
        w.used[index] = true;
        ZwRec sub = ZW_Record(zone, elemSize);
        w.written[index] = sub;
        fill(sub, child.index);
        ZW_Shared(rec, field, sub, 4);
    }
    else if (child.kind == ZW_CHILD_REF)
    {
        if (child.index >= w.written.size() || !w.written[child.index].node)
        {
            ZW_Fail(zone, refError);
            return false;
        }
        ZW_Ref(rec, field, w.written[child.index]);
    }
    else
    {
        ZW_SetU32(rec, field, 0);
    }
    return true;
}
