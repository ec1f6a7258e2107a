// Layouts of the smaller map assets: the common map ("com_map"), the game maps
// with their path nodes ("game_map_sp", "game_map_mp"), the entity text of a
// level ("map_ents") and light definitions ("lightdef").
#include "database/db_load_map_fields.h"

namespace
{
// Opaque records: only their sizes and pointer fields matter to the stream.
struct ComMap { uint8_t bytes[64]; };
struct ComMapEntry { uint8_t bytes[72]; };
struct ComMapGroup { uint8_t bytes[12]; };
struct GameMap { uint8_t bytes[44]; };
struct PathNode { uint8_t bytes[128]; };
struct GameMapNode { uint8_t bytes[16]; };
struct MapEnts { uint8_t bytes[12]; };
struct LightDef { uint8_t bytes[16]; };
static_assert(sizeof(ComMap) == 64, "ComMap layout");
static_assert(sizeof(ComMapEntry) == 72, "ComMapEntry layout");
static_assert(sizeof(ComMapGroup) == 12, "ComMapGroup layout");
static_assert(sizeof(GameMap) == 44, "GameMap layout");
static_assert(sizeof(PathNode) == 128, "PathNode layout");
static_assert(sizeof(GameMapNode) == 16, "GameMapNode layout");
static_assert(sizeof(MapEnts) == 12, "MapEnts layout");
static_assert(sizeof(LightDef) == 16, "LightDef layout");

// Children of inner nodes may name any node loaded before.
DB_DEFINE_RECORD_KIND(GameMapNode);

// Byte offsets of 16-bit script string values in a path node. Load_PathNode and Mark_GameMap share
// this list, so the strings remapped and the strings marked stay the same set.
const int PATH_NODE_SCRIPT_STRINGS[] = {6, 8, 10, 12, 14};

// Each array's count is the word just before its pointer: 8 and 12, 32 and 36, 56 and 60.
void Load_ComMap(void *record)
{
    DB_LoadXString((const char **)DB_RecAt(record, 0));
    int32_t entryCount = DB_RecI32(record, 8);
    // The string pointer is the last word of the 72-byte entry, so entry 2 has it at 2 * 72 + 68 =
    // 212.
    if (char *entries = (char *)DB_LoadInline(DB_RecAt(record, 12), entryCount, sizeof(ComMapEntry), 4, nullptr))
        for (int32_t i = 0; i < entryCount; ++i)
            DB_LoadXString((const char **)(entries + i * sizeof(ComMapEntry) + 68));
    DB_LoadInline(DB_RecAt(record, 36), DB_RecI32(record, 32), 8, 4, nullptr);
    int32_t groupCount = DB_RecI32(record, 56);
    // The pointer at 8 in a group leads to a single block of 32 bytes, hence the fixed count of 1.
    if (char *groups = (char *)DB_LoadInline(DB_RecAt(record, 60), groupCount, sizeof(ComMapGroup), 4, nullptr))
        for (int32_t i = 0; i < groupCount; ++i)
            DB_LoadInline(groups + i * sizeof(ComMapGroup) + 8, 1, 32, 1, nullptr);
}

// The remap is given the address of the value inside the node. The 16-bit count at 62 sits right
// before the pointer it belongs to.
void Load_PathNode(void *node)
{
    for (int offset : PATH_NODE_SCRIPT_STRINGS)
        DB_RemapScriptString(DB_RecScrString(node, offset));
    DB_LoadInline(DB_RecAt(node, 64), DB_RecU16(node, 62), 12, 4, nullptr);
}

// A binary tree: an inner node (int32 at 0 of 0 or more) holds two child
// pointers, a leaf a count and its 2-byte indexes.
void Load_GameMapNode(void *node)
{
    // The sign must be tested first, because the words at 8 and 12 change meaning: two child
    // pointers in an inner node, a count and an array pointer in a leaf.
    if (DB_RecI32(node, 0) >= 0)
    {
        for (uint32_t offset = 8; offset <= 12; offset += 4)
        {
            // The children use the same record kind as the tree array in Load_GameMap, so a child
            // may be an element of that array.
            if (void *child = DB_LoadShared(DB_RecAt(node, offset), 1, sizeof(GameMapNode), 4, &db_kindGameMapNode))
            {
                DB_EnterWalk();
                Load_GameMapNode(child);
                DB_LeaveWalk();
            }
        }
        return;
    }
    DB_LoadInline(DB_RecAt(node, 12), DB_RecI32(node, 8), 2, 2, nullptr);
}

// nodeCount sizes four arrays that run parallel: the nodes, a 16-byte runtime table and two tables
// of 2-byte elements.
void Load_GameMap(void *record)
{
    DB_LoadXString((const char **)DB_RecAt(record, 0));
    int32_t nodeCount = DB_RecI32(record, 4);
    if (char *nodes = (char *)DB_LoadInline(DB_RecAt(record, 8), nodeCount, sizeof(PathNode), 4, nullptr))
        for (int32_t i = 0; i < nodeCount; ++i)
            Load_PathNode(nodes + i * sizeof(PathNode));
    DB_LoadRuntime(DB_RecAt(record, 12), nodeCount, 16, 16);
    DB_LoadInline(DB_RecAt(record, 20), nodeCount, 2, 2, nullptr);
    DB_LoadInline(DB_RecAt(record, 24), nodeCount, 2, 2, nullptr);
    DB_LoadInline(DB_RecAt(record, 32), DB_RecI32(record, 28), 1, 1, nullptr);
    int32_t treeCount = DB_RecI32(record, 36);
    // The full array is loaded before its first node is walked, so child pointers can name
    // elements further on. Every element is then walked, not just a root.
    if (char *tree = (char *)DB_LoadInline(DB_RecAt(record, 40), treeCount, sizeof(GameMapNode), 4,
                                           &db_kindGameMapNode))
    {
        for (int32_t i = 0; i < treeCount; ++i)
        {
            DB_EnterWalk();
            Load_GameMapNode(tree + i * sizeof(GameMapNode));
            DB_LeaveWalk();
        }
    }
}

// Here the count comes after the pointer: the bytes are at 4 and their number at 8.
void Load_MapEnts(void *record)
{
    DB_LoadXString((const char **)DB_RecAt(record, 0));
    DB_LoadInline(DB_RecAt(record, 4), DB_RecI32(record, 8), 1, 1, nullptr);
}

void Load_LightDef(void *record)
{
    DB_LoadXString((const char **)DB_RecAt(record, 0));
    DB_LoadAssetPtrOfType((void **)DB_RecAt(record, 4), ASSET_TYPE_IMAGE);
}

const DbAssetLayout db_layoutComMap = {ASSET_TYPE_COM_MAP, sizeof(ComMap), Load_ComMap, nullptr, false, nullptr};
// Both game map types share the record size and the walker; the asset type is all that tells them
// apart.
const DbAssetLayout db_layoutGameMapSp = {ASSET_TYPE_GAME_MAP_SP, sizeof(GameMap), Load_GameMap, nullptr, false,
                                          nullptr};
const DbAssetLayout db_layoutGameMapMp = {ASSET_TYPE_GAME_MAP_MP, sizeof(GameMap), Load_GameMap, nullptr, false,
                                          nullptr};
const DbAssetLayout db_layoutMapEnts = {ASSET_TYPE_MAP_ENTS, sizeof(MapEnts), Load_MapEnts, nullptr, false, nullptr};
const DbAssetLayout db_layoutLightDef = {ASSET_TYPE_LIGHTDEF, sizeof(LightDef), Load_LightDef, nullptr, false,
                                         nullptr};
} // namespace

void Load_ComMapPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutComMap);
}

void Load_GameMapSpPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutGameMapSp);
}

void Load_GameMapMpPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutGameMapMp);
}

void Load_MapEntsPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutMapEnts);
}

// Also called by Load_GfxMap for the definition behind a map's light, so a light definition can be
// loaded from inside a level.
void Load_LightDefPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutLightDef);
}

// Visits the five string fields of each node one at a time, since they are 2 bytes apart from 6 to
// 14 and other fields may share the node. With no node array the count is not read.
void Mark_GameMap(void *header)
{
    char *nodes = (char *)DB_RecPtr(header, 8);
    if (!nodes)
        return;
    int32_t nodeCount = DB_RecI32(header, 4);
    for (int32_t i = 0; i < nodeCount; ++i)
        for (int offset : PATH_NODE_SCRIPT_STRINGS)
            DB_MarkScriptStrings(DB_RecScrString(nodes + i * sizeof(PathNode), offset), 1);
}

// The image at 4 is the one asset pointer that Load_LightDef resolves.
void Mark_LightDef(void *header)
{
    DB_MarkAssetRef(ASSET_TYPE_IMAGE, DB_RecPtr(header, 4));
}
