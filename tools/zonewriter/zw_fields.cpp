// Zone writer: the optional report of where a build put the fields it
// wrote (ZW_StreamFields), for tools that damage zones field by field.
#include "tools/zonewriter/zw_local.h"

static ZwField StreamField(ZwFieldKind kind, const ZwNode *node, uint32_t offset, uint32_t size)
{
    return ZwField{kind, node->streamOffset + offset, size, node->block, node->offset + offset};
}

// The fields of every node that landed in the stream before its deferred
// tail: the head, then each node's bytes, numbers and pointer fields.
void ZW_CollectFields(ZwZone *zone, const ZwNode *array, const std::deque<ZwNode> &scratch)
{
    std::vector<ZwField> &fields = zone->fields;
    for (uint32_t i = 0; i < 9; ++i)
        fields.push_back(ZwField{ZW_FIELD_BLOCK_SIZE, 4 * i, 4, -1, 4 * i});
    fields.push_back(ZwField{ZW_FIELD_LIST_COUNT, 36, 4, -1, 36});
    fields.push_back(ZwField{ZW_FIELD_POINTER, 40, 4, -1, 40});
    fields.push_back(ZwField{ZW_FIELD_LIST_COUNT, 44, 4, -1, 44});
    fields.push_back(ZwField{ZW_FIELD_POINTER, 48, 4, -1, 48});
    auto add = [&](const ZwNode &node) {
        if (!ZW_InStream(node))
            return;
        uint32_t size = ZW_Size(ZwRec{const_cast<ZwNode *>(&node), 0});
        fields.push_back(StreamField(node.isText ? ZW_FIELD_TEXT : ZW_FIELD_RECORD, &node, 0, size));
        for (const ZwNumberField &n : node.numbers)
            fields.push_back(
                StreamField(n.scriptString ? ZW_FIELD_SCRIPT_STRING : ZW_FIELD_NUMBER, &node, n.offset, n.width));
        for (const ZwAttach &a : node.attaches)
        {
            bool asset = a.kind == ZW_ATTACH_ASSET || a.kind == ZW_ATTACH_ALIAS_REF || &node == array;
            fields.push_back(StreamField(asset ? ZW_FIELD_ASSET_POINTER : ZW_FIELD_POINTER, &node, a.offset, 4));
        }
    };
    for (const ZwNode &node : scratch)
        add(node);
    for (const ZwNode &node : zone->nodes)
        add(node);
    if (!array)
        return;
    for (size_t i = 0; i < zone->assets.size(); ++i)
    {
        fields.push_back(StreamField(ZW_FIELD_ASSET_TYPE, array, static_cast<uint32_t>(8 * i), 4));
        const ZwAssetEntry &entry = zone->assets[i];
        if (entry.kind == ZW_ATTACH_NULL)
            fields.push_back(StreamField(ZW_FIELD_ASSET_POINTER, array, static_cast<uint32_t>(8 * i + 4), 4));
        const ZwNode *root = entry.node.node;
        if ((entry.kind == ZW_ATTACH_ASSET || entry.kind == ZW_ATTACH_FOLLOWS) && root && ZW_InStream(*root))
            fields.push_back(StreamField(ZW_FIELD_ASSET_ROOT, root, 0, ZW_Size(entry.node)));
    }
}

const std::vector<ZwField> &ZW_StreamFields(const ZwZone *zone)
{
    return zone->fields;
}
