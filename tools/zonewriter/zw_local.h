// Zone writer internals: the node tree and the zone record.
#pragma once

#include "tools/zonewriter/zonewriter.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// How one pointer field is filled.
enum ZwAttachKind
{
    ZW_ATTACH_FOLLOWS,   // rules 1 and 2: marker, then the child at an aligned position
    ZW_ATTACH_TEXT,      // rule 3: -1, then the text unaligned
    ZW_ATTACH_REF,       // rules 2 and 3: stream reference of earlier data
    ZW_ATTACH_ASSET,     // rule 4: -1 or -2, the asset through block 0
    ZW_ATTACH_ALIAS_REF, // rule 4: stream reference of an earlier alias slot
    ZW_ATTACH_NULL,      // 0
};

struct ZwAttach
{
    ZwAttachKind kind;
    uint32_t offset; // of the field in the parent node
    uint32_t align;
    int block;       // block made current around a FOLLOWS child, or ZW_BLOCK_CURRENT
    uint32_t marker; // value stored for FOLLOWS
    bool alias;      // ASSET with -2
    ZwRec target;    // the child, or the referenced view
};

struct ZwNumberField
{
    uint32_t offset; // in the node
    uint8_t width;
    bool scriptString;
};

struct ZwNode
{
    ZwZone *zone;
    std::vector<uint8_t> bytes;
    uint32_t reserved; // size of a ZW_Reserve node, whose bytes stay empty
    int childBlock; // block made current while the children are walked
    bool isText;
    bool wantAlias;    // an alias reference names this asset
    int placements;    // times attached or added as following data
    std::vector<ZwAttach> attaches;
    // Plain integers the caller set, for the optional field report.
    std::vector<ZwNumberField> numbers;

    // Layout results, reset by each build.
    bool written;
    int block;
    uint32_t offset;
    uint32_t streamOffset;
    bool hasAlias;
    uint32_t aliasOffset;
};

// A node the last build wrote into the inflated stream (data of blocks 1-3
// and deferred data is not there).
inline bool ZW_InStream(const ZwNode &node)
{
    return node.written && node.streamOffset != ZW_NOT_IN_STREAM;
}

enum ZwScrEntryKind
{
    ZW_SCR_NULL,
    ZW_SCR_TEXT,
    ZW_SCR_REF,
};

struct ZwScrEntry
{
    ZwScrEntryKind kind;
    std::string text;
    uint16_t ref;
};

struct ZwAssetEntry
{
    int type;
    ZwAttachKind kind; // FOLLOWS (stringtable), ASSET, REF, ALIAS_REF, or NULL for raw
    ZwRec node;
    bool alias;
    uint32_t rawHeader;
};

// What a zone keeps of a compiled technique set for its materials: per
// technique type the technique's record and name, its passes' state maps and
// the material constants (types 0, 6) and textures (2) its passes read, as
// (argument type, name hash).
struct ZwCompiledSet
{
    ZwRec record;
    ZwRec techniques[ZW_TECHNIQUE_COUNT];
    std::string techniqueNames[ZW_TECHNIQUE_COUNT];
    std::vector<std::string> stateMaps[ZW_TECHNIQUE_COUNT];
    std::vector<std::pair<uint16_t, uint32_t>> materialArgs[ZW_TECHNIQUE_COUNT];
};

struct ZwZone
{
    ZwOptions options;
    uint32_t externalSize;
    std::deque<ZwNode> nodes;
    std::vector<ZwScrEntry> scriptStrings;
    std::map<std::string, uint16_t> scriptStringIndex;
    std::vector<ZwAssetEntry> assets;
    std::string error;
    // Records that shared technique sets wrote, by their content.
    std::map<std::string, ZwRec> sharedTechRecords;
    // Images by name (ZW_AddImage), for the materials that name them.
    std::map<std::string, ZwRec> images;
    // Compiled technique sets by name (ZW_AddCompiledTechSet).
    std::map<std::string, ZwCompiledSet> compiledSets;
    // Materials added from descriptions (ZW_AddDescribedMaterial), by full
    // name, for the surfaces and fonts that name them.
    std::map<std::string, ZwRec> materials;

    // Results of the last build.
    uint32_t blockSize[ZW_BLOCK_COUNT];
    uint32_t maxDepth;
    uint32_t deferredCount;
    std::vector<ZwField> fields; // with options.reportFields
};

void ZW_Fail(ZwZone *zone, const std::string &message);
// The folder of "$techsets/" files (ZW_SetCompiledTechSetFolder).
const std::string &ZW_CompiledTechSetFolder();
// The folder of "$fonts/" files (ZW_SetFontFolder).
const std::string &ZW_FontFolder();
ZwNode *ZW_NewNode(ZwZone *zone, uint32_t size);
uint32_t ZW_MakeStreamRef(int block, uint32_t offset);
// Fills zone->fields after a build; `array` and `scratch` are the build's
// asset array and the nodes of its head.
void ZW_CollectFields(ZwZone *zone, const ZwNode *array, const std::deque<ZwNode> &scratch);
