// The report of where a built zone's pointer fields went, read from the
// layout results the last build left in each node.
#include "tools/zonewriter/zw_offsets.h"

#include <algorithm>

#include "tools/zonewriter/zw_local.h"

namespace
{
// Each attach kind has its own fill, so the mapping loses nothing. ZW_ATTACH_NULL breaks out to
// the final return, which also catches a value outside the enum.
ZwFieldFill ZW_FillOf(ZwAttachKind kind)
{
    switch (kind)
    {
    case ZW_ATTACH_FOLLOWS: return ZW_FILL_FOLLOWS;
    case ZW_ATTACH_TEXT: return ZW_FILL_TEXT;
    case ZW_ATTACH_REF: return ZW_FILL_REF;
    case ZW_ATTACH_ASSET: return ZW_FILL_ASSET;
    case ZW_ATTACH_ALIAS_REF: return ZW_FILL_ALIAS_REF;
    case ZW_ATTACH_NULL: break;
    }
    return ZW_FILL_NULL;
}
} // namespace

std::vector<ZwFieldOffset> ZW_FieldOffsets(const ZwZone *zone)
{
    std::vector<ZwFieldOffset> fields;
    for (const ZwNode &node : zone->nodes)
    {
        if (!ZW_InStream(node))
            continue;
        for (const ZwAttach &a : node.attaches)
        {
            ZwFieldOffset field;
            field.fill = ZW_FillOf(a.kind);
            // ZwRec holds a non-const node pointer, hence the cast; nothing is written through it
            // here. The record points into the zone, so the result must not outlive the zone's
            // nodes.
            field.record = ZwRec{const_cast<ZwNode *>(&node), 0};
            field.offset = a.offset;
            // With a node at stream offset 100 and block offset 64, a field at 12 lands at 112 in
            // the stream and at 76 in the block.
            field.streamOffset = node.streamOffset + a.offset;
            field.block = node.block;
            field.blockOffset = node.offset + a.offset;
            field.target = a.target;
            fields.push_back(field);
        }
    }
    // The nodes are visited in the zone's own order, so stream order has to be made here.
    std::sort(fields.begin(), fields.end(),
              [](const ZwFieldOffset &x, const ZwFieldOffset &y) { return x.streamOffset < y.streamOffset; });
    return fields;
}

std::vector<ZwStreamSpan> ZW_StreamSpans(const ZwZone *zone)
{
    std::vector<ZwStreamSpan> spans;
    for (const ZwNode &node : zone->nodes)
    {
        if (!ZW_InStream(node))
            continue;
        ZwRec record{const_cast<ZwNode *>(&node), 0};
        spans.push_back({record, node.streamOffset, ZW_Size(record), node.block});
    }
    std::sort(spans.begin(), spans.end(),
              [](const ZwStreamSpan &x, const ZwStreamSpan &y) { return x.streamOffset < y.streamOffset; });
    return spans;
}
