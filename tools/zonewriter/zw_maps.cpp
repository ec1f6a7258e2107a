// Zone writer: the smaller map assets (map entities, light definitions, the
// common map and the game maps with their path nodes and node tree).
#include "tools/zonewriter/zw_map_local.h"

// MapEnts (12 bytes): 0 name (rule 3), 4 the entity text (rule 1, no
// alignment), 8 int32 its length in bytes.
ZwRec ZW_BuildMapEnts(ZwZone *zone, const char *name, const void *text, uint32_t length)
{
    ZwRec rec = ZW_Asset(zone, 12);
    ZW_SetU32(rec, 8, length);
    ZW_String(rec, 0, name);
    if (text)
        ZW_InlineBytes(rec, 4, text, length, 1);
    return rec;
}

void ZW_AddMapEnts(ZwZone *zone, const char *name, const void *text, uint32_t length)
{
    ZW_AddAsset(zone, ZW_TYPE_MAP_ENTS, ZW_BuildMapEnts(zone, name, text, length));
}

// LightDef (16 bytes): 0 name (rule 3), 4 image (rule 4), the rest plain.
ZwRec ZW_BuildLightDef(ZwZone *zone, const char *name, ZwRec image)
{
    ZwRec rec = ZW_Asset(zone, 16);
    ZW_String(rec, 0, name);
    ZW_MapAsset(rec, 4, image);
    return rec;
}

void ZW_AddLightDef(ZwZone *zone, const char *name, ZwRec image)
{
    ZW_AddAsset(zone, ZW_TYPE_LIGHTDEF, ZW_BuildLightDef(zone, name, image));
}

// ComMap (64 bytes): 0 name; 12 entries (72 bytes, count int32 at 8, align
// 4; each a text at 68); 36 8-byte elements (count int32 at 32, align 4); 60
// groups (12 bytes, count int32 at 56, align 4; each 32 plain bytes at 8, no
// alignment).
ZwRec ZW_BuildComMap(ZwZone *zone, const ZwComMap &map)
{
    const char *what = "com_map";
    ZwRec rec = ZW_Asset(zone, 64);
    ZW_SetBytes(rec, 0, map.record, 64);
    ZW_String(rec, 0, map.name);
    if (!map.entries.empty())
        ZW_CheckSize(zone, what, 12, ZW_TableBytes(ZW_RawI32(map.record, 8), 72), 72 * map.entries.size());
    ZW_MapArray(rec, 12, map.entries, 72, 4, [](ZwRec elem, const ZwComMapEntry &entry) {
        ZW_SetBytes(elem, 0, entry.raw, 72);
        ZW_String(elem, 68, entry.text);
    });
    ZW_MapTable(rec, map.tables, what, 36, ZW_TableBytes(ZW_RawI32(map.record, 32), 8), 4);
    if (!map.groups.empty())
        ZW_CheckSize(zone, what, 60, ZW_TableBytes(ZW_RawI32(map.record, 56), 12), 12 * map.groups.size());
    ZW_MapArray(rec, 60, map.groups, 12, 4, [what](ZwRec elem, const ZwComMapGroup &group) {
        ZW_SetBytes(elem, 0, group.raw, 12);
        ZW_MapBytes(elem, what, 8, group.data, 32, 1);
    });
    return rec;
}

void ZW_AddComMap(ZwZone *zone, const ZwComMap &map)
{
    ZW_AddAsset(zone, ZW_TYPE_COM_MAP, ZW_BuildComMap(zone, map));
}

namespace
{
const char zw_gameMap[] = "game_map";

struct ZwTreeWriter
{
    const ZwGameMap *map;
    ZwGraphWriter graph;            // tree nodes, then subnodes
};

// GameMapNode (16 bytes): int32 at 0 of 0 or more: two children at 8 and 12,
// rule 2 (align 4), each written completely before the next; negative: a leaf
// with its count at 8 and, at 12, the 2-byte indexes (rule 1, align 2).
void ZW_WriteGameMapNode(ZwTreeWriter &w, ZwRec rec, const ZwGameMapNode &node)
{
    ZW_SetBytes(rec, 0, node.raw, 16);
    if (ZW_RawI32(node.raw, 0) < 0)
    {
        ZW_MapIndexes(rec, zw_gameMap, 12, node.indices, ZW_RawI32(node.raw, 8));
        return;
    }
    for (int c = 0; c < 2; ++c)
        if (!ZW_GraphChild(w.graph, rec, 8 + 4 * c, node.children[c], 16,
                           "game_map: a node follows a parent that does not exist or twice",
                           "game_map: a node refers to a node not written before",
                           [&w](ZwRec sub, uint32_t index) { ZW_WriteGameMapNode(w, sub, w.map->subnodes[index]); }))
            return;
}
} // namespace

// GameMap (44 bytes; N = int32 at 4): 0 name; 8 path nodes (128 bytes, N,
// align 4: script strings at 6 to 14, 12-byte links at 64, count uint16 at 62,
// align 4); 12 block 1, 16 x N, align 16; 20 and 24 2 x N, align 2; 32 bytes
// (int32 at 28), no alignment; 40 the node tree (16 bytes, int32 at 36, align 4).
ZwRec ZW_BuildGameMap(ZwZone *zone, const ZwGameMap &map)
{
    ZwRec rec = ZW_Asset(zone, 44);
    ZW_SetBytes(rec, 0, map.record, 44);
    ZW_String(rec, 0, map.name);
    int32_t n = ZW_RawI32(map.record, 4);
    if (!map.pathNodes.empty())
        ZW_CheckSize(zone, zw_gameMap, 8, ZW_TableBytes(n, 128), 128 * map.pathNodes.size());
    ZW_MapArray(rec, 8, map.pathNodes, 128, 4, [](ZwRec elem, const ZwPathNode &node) {
        ZW_SetBytes(elem, 0, node.raw, 128);
        static const uint32_t offsets[5] = {6, 8, 10, 12, 14};
        for (int i = 0; i < 5; ++i)
            if (node.scriptStrings[i])
                ZW_SetScriptString(elem, offsets[i], node.scriptStrings[i]);
        ZW_MapBytes(elem, zw_gameMap, 64, node.links, ZW_TableBytes(ZW_RawU16(node.raw, 62), 12), 4);
    });
    ZW_MapRuntime(rec, map.tables, zw_gameMap, 12, ZW_TableBytes(n, 16), 16);
    ZW_MapTable(rec, map.tables, zw_gameMap, 20, ZW_TableBytes(n, 2), 2);
    ZW_MapTable(rec, map.tables, zw_gameMap, 24, ZW_TableBytes(n, 2), 2);
    ZW_MapTable(rec, map.tables, zw_gameMap, 32, ZW_TableBytes(ZW_RawI32(map.record, 28), 1), 1);
    if (!map.tree.empty())
    {
        ZW_CheckSize(zone, zw_gameMap, 40, ZW_TableBytes(ZW_RawI32(map.record, 36), 16), 16 * map.tree.size());
        ZwTreeWriter w;
        w.map = &map;
        ZwRec tree = ZW_Array(zone, 16, (uint32_t)map.tree.size());
        // The whole array is read before any node is walked, so any of its
        // nodes may be named.
        ZW_GraphStart(w.graph, tree, 16, map.tree.size(), map.subnodes.size());
        for (size_t i = 0; i < map.tree.size(); ++i)
            ZW_WriteGameMapNode(w, ZW_Elem(tree, (uint32_t)i, 16), map.tree[i]);
        ZW_Inline(rec, 40, tree, 4);
    }
    return rec;
}

void ZW_AddGameMap(ZwZone *zone, int type, const ZwGameMap &map)
{
    if (type != ZW_TYPE_GAME_MAP_SP && type != ZW_TYPE_GAME_MAP_MP)
    {
        ZW_Fail(zone, "a game map is of type game_map_sp or game_map_mp");
        return;
    }
    ZW_AddAsset(zone, type, ZW_BuildGameMap(zone, map));
}
