// The order of all materials and their part of the draw-surface key: lit
// materials first by sort key, then by how they use the depth buffer, then
// grouped by shaders and technique set so that neighbours in a draw list
// change as little device state as possible.
//
// Material_SortLess is the order itself. Material_SortAll sorts by the same
// order through a precomputed key per material: the first four levels pack
// into bits, the shader and technique-set levels depend only on the drawn
// technique set (and the depth write) and become a rank among the sets, so
// that only equal keys compare names.
#include "renderer/material/r_material_registry_local.h"

#include <string.h>

#include <algorithm>

#include "core/core.h"
#include "database/database.h"

namespace
{
const MaterialTechnique *Technique(const TechniqueSet *set, int type)
{
    return set ? set->techniques[type] : nullptr;
}

const MaterialPass *FirstPass(const MaterialTechnique *technique)
{
    return technique && technique->passCount ? &technique->passArray[0] : nullptr;
}

const char *PixelShaderName(const MaterialPass *pass)
{
    return pass && pass->pixelShader && pass->pixelShader->name ? pass->pixelShader->name : "";
}

const char *VertexShaderName(const MaterialPass *pass)
{
    return pass && pass->vertexShader && pass->vertexShader->name ? pass->vertexShader->name : "";
}

const char *SetName(const TechniqueSet *set)
{
    return set && set->name ? set->name : "";
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Levels 5 and 6 of the order: shaders and arguments of the drawn
// technique's first pass, then the technique set's name. lit and emissive
// tell which technique is drawn: the lit one when there is one, else the
// emissive one; both sides have the same of them.
int CompareDrawnSets(const TechniqueSet *a, const TechniqueSet *b, bool lit, bool emissive, bool depthWrite)
{
    if (a == b)
        return 0;
    if (lit || emissive)
    {
        const int type = lit ? TECHNIQUE_LIT : TECHNIQUE_EMISSIVE;
        const MaterialPass *passA = FirstPass(Technique(a, type));
        const MaterialPass *passB = FirstPass(Technique(b, type));
        // Shaders are registered once by name: one record is one name.
        const bool samePixelShader = passA && passB && passA->pixelShader == passB->pixelShader;
        if (!samePixelShader)
        {
            if (int order = Sign(strcmp(PixelShaderName(passA), PixelShaderName(passB))))
                return order;
        }
        if (depthWrite || !lit)
        {
            if (int order = Sign(R_ComparePassArguments(passA, passB)))
                return order;
        }
        const bool sameVertexShader = passA && passB && passA->vertexShader == passB->vertexShader;
        if (!sameVertexShader)
        {
            if (int order = Sign(strncmp(VertexShaderName(passA), VertexShaderName(passB), 127)))
                return order;
        }
    }
    return Sign(strcmp(SetName(a), SetName(b)));
}

int CompareWords(uint32_t a, uint32_t b)
{
    return (a > b) - (a < b);
}

bool IsCodePixelConstant(const MaterialShaderArgument &arg)
{
    return arg.type == MTL_ARG_CODE_PIXEL_CONST;
}

bool IsPixelValue(const MaterialShaderArgument &arg)
{
    return arg.type == MTL_ARG_MATERIAL_PIXEL_CONST || arg.type == MTL_ARG_LITERAL_PIXEL_CONST;
}

// The stable group of a pass's arguments.
struct ArgumentRun
{
    const MaterialShaderArgument *args = nullptr;
    int count = 0;
};

ArgumentRun StableGroup(const MaterialPass *pass)
{
    ArgumentRun run;
    if (pass && pass->args)
    {
        run.args = pass->args + pass->perPrimArgCount + pass->perObjArgCount;
        run.count = pass->stableArgCount;
    }
    return run;
}

// Orders the arguments of one kind in two groups lexicographically; a run
// that is a prefix of the other goes first.
template <typename IsKind, typename Compare>
int CompareKind(const ArgumentRun &a, const ArgumentRun &b, IsKind isKind, Compare compare)
{
    int i = 0;
    int k = 0;
    for (;;)
    {
        while (i < a.count && !isKind(a.args[i]))
            ++i;
        while (k < b.count && !isKind(b.args[k]))
            ++k;
        const bool endA = i >= a.count;
        const bool endB = k >= b.count;
        if (endA || endB)
            return endA == endB ? 0 : endA ? -1 : 1;
        if (int order = compare(a.args[i], b.args[k]))
            return order;
        ++i;
        ++k;
    }
}

int CompareCodeConstant(const MaterialShaderArgument &a, const MaterialShaderArgument &b)
{
    const MaterialArgumentCodeConst &x = a.u.codeConst;
    const MaterialArgumentCodeConst &y = b.u.codeConst;
    if (int order = CompareWords(x.index, y.index))
        return order;
    if (int order = CompareWords(x.firstRow, y.firstRow))
        return order;
    if (int order = CompareWords(x.rowCount, y.rowCount))
        return order;
    return CompareWords(a.dest, b.dest);
}

int CompareFloats(const float *a, const float *b)
{
    if (a == b)
        return 0;
    if (!a || !b)
        return a ? 1 : -1;
    for (int i = 0; i < 4; ++i)
    {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

int CompareValue(const MaterialShaderArgument &a, const MaterialShaderArgument &b)
{
    if (int order = CompareWords(a.type, b.type))
        return order;
    int order = a.type == MTL_ARG_LITERAL_PIXEL_CONST ? CompareFloats(a.u.literalConst, b.u.literalConst)
                                                       : CompareWords(a.u.nameHash, b.u.nameHash);
    if (order)
        return order;
    return CompareWords(a.dest, b.dest);
}

// ---------------------------------------------------------------------------
// The precomputed sort.

// A material's sort key: bits 44 to 63 levels 1 to 4, 33 to 43 the drawn
// set's rank, 11 to 32 the first 22 bits of the name after the prefix all
// names share (big-endian, zero after the end), 0 to 10 its place in the
// list before the sort. Keys equal above bit 11 are ordered by their names
// afterwards.
enum : uint64_t
{
    SORT_KEY_INDEX_BITS = 11,
    SORT_KEY_NAME_SHIFT = 11,
    SORT_KEY_RANK_SHIFT = 33,
    SORT_KEY_LEVEL_SHIFT = 44,
};

// What the sort needs of a drawn technique set, found once per set.
struct DrawnSet
{
    const TechniqueSet *set;
    bool lit;
    bool emissive;
    uint8_t prepass;    // 0 none, 1 a depth prepass, 2 one marked "zprepass"
    bool floatZ;
    int ranked[2];      // its entry in s_ranked without and with depth write; -1 none yet
};

// A drawn set with one depth write, and what levels 5 and 6 compare of it.
struct RankedSet
{
    const TechniqueSet *set;
    const MaterialPass *pass;   // first pass of the lit, else the emissive technique
    const char *pixelShaderName;
    const char *vertexShaderName;
    const char *setName;
    uint32_t pixelShaderStart;  // the names' first four bytes (NameStart)
    uint32_t vertexShaderStart;
    uint32_t setStart;
    uint32_t group;             // lit, emissive, depth write
    uint32_t rank;
};

// The name's first 22 bits, big-endian, zero after its end.
uint32_t NameBits(const char *name)
{
    uint32_t bytes = 0;
    int i = 0;
    for (; i < 3 && name[i]; ++i)
        bytes = (bytes << 8) | (uint8_t)name[i];
    bytes <<= 8 * (3 - i);
    return bytes >> 2;
}

enum
{
    SET_TABLE_SIZE = 4096,      // twice the most materials
    SORT_PREFETCH_AHEAD = 8,    // records asked for ahead of their use
};

// A name's first four bytes, big-endian, zero after its end: two names whose
// starts differ compare as their starts do.
uint32_t NameStart(const char *name)
{
    uint32_t bytes = 0;
    int i = 0;
    for (; i < 4 && name[i]; ++i)
        bytes = (bytes << 8) | (uint8_t)name[i];
    // An empty name starts with zero: a shift by the whole word is undefined.
    return i == 4 ? bytes : i == 0 ? 0u : bytes << (8 * (4 - i));
}

// strcmp's sign (strncmp's up to `limit` characters, at least 4, when
// `limit` is not 0) with the starts compared first.
int CompareNames(uint32_t startA, const char *a, uint32_t startB, const char *b, size_t limit)
{
    if (startA != startB)
        return startA < startB ? -1 : 1;
    return Sign(limit ? strncmp(a, b, limit) : strcmp(a, b));
}

// How many leading characters all the names share.
int SharedNamePrefix(const char *const *names, int count)
{
    if (!count)
        return 0;
    const char *first = names[0];
    int shared = (int)strlen(first);
    for (int i = 1; i < count && shared; ++i)
    {
        // The names lie apart in memory: ask for them ahead of the compare.
        if (i + SORT_PREFETCH_AHEAD < count)
            __builtin_prefetch(names[i + SORT_PREFETCH_AHEAD]);
        const char *name = names[i];
        int k = 0;
        while (k < shared && name[k] == first[k])
            ++k;
        shared = k;
    }
    return shared;
}



uint64_t s_keys[R_MAX_MATERIALS];
Material *s_unsorted[R_MAX_MATERIALS];
const char *s_names[R_MAX_MATERIALS];
uint8_t s_sortClass[R_MAX_MATERIALS];
int s_rankIndexOf[R_MAX_MATERIALS];
DrawnSet s_drawnSets[R_MAX_MATERIALS];
RankedSet s_ranked[R_MAX_MATERIALS];
int s_setSlots[SET_TABLE_SIZE];   // index + 1 into s_drawnSets, 0 empty

DrawnSet &FindOrAddDrawnSet(const TechniqueSet *set, int *count)
{
    const uint32_t hash = (uint32_t)(uintptr_t)set >> 4;
    for (uint32_t slot = (hash * 2654435761u) % SET_TABLE_SIZE;; slot = (slot + 1) % SET_TABLE_SIZE)
    {
        const int index = s_setSlots[slot] - 1;
        if (index >= 0 && s_drawnSets[index].set == set)
            return s_drawnSets[index];
        if (index < 0)
        {
            DrawnSet &drawn = s_drawnSets[*count];
            s_setSlots[slot] = ++*count;
            drawn.set = set;
            drawn.lit = Technique(set, TECHNIQUE_LIT) != nullptr;
            drawn.emissive = Technique(set, TECHNIQUE_EMISSIVE) != nullptr;
            const MaterialTechnique *prepass = Technique(set, TECHNIQUE_DEPTH_PREPASS);
            drawn.prepass = !prepass ? 0 : (prepass->flags & TECHNIQUE_FLAG_ZPREPASS) ? 2 : 1;
            drawn.floatZ = Technique(set, TECHNIQUE_BUILD_FLOAT_Z) != nullptr;
            drawn.ranked[0] = drawn.ranked[1] = -1;
            return drawn;
        }
    }
}

int AddRanked(const DrawnSet &drawn, bool depthWrite, int *count)
{
    RankedSet &ranked = s_ranked[*count];
    ranked.set = drawn.set;
    // A lit set is drawn by its lit technique whether or not it has an
    // emissive one too: only unlit sets are grouped by the emissive one.
    ranked.group = (drawn.lit ? 4u : drawn.emissive ? 2u : 0u) | (depthWrite ? 1u : 0u);
    ranked.pass = drawn.lit || drawn.emissive
                      ? FirstPass(Technique(drawn.set, drawn.lit ? TECHNIQUE_LIT : TECHNIQUE_EMISSIVE))
                      : nullptr;
    ranked.pixelShaderName = PixelShaderName(ranked.pass);
    ranked.vertexShaderName = VertexShaderName(ranked.pass);
    ranked.setName = SetName(drawn.set);
    ranked.pixelShaderStart = NameStart(ranked.pixelShaderName);
    ranked.vertexShaderStart = NameStart(ranked.vertexShaderName);
    ranked.setStart = NameStart(ranked.setName);
    ranked.rank = 0;
    return (*count)++;
}

// CompareDrawnSets on what the entries keep of their sets, after the group.
int CompareRanked(const RankedSet &a, const RankedSet &b)
{
    if (a.group != b.group)
        return a.group < b.group ? -1 : 1;
    if (a.set == b.set)
        return 0;
    const bool lit = a.group & 4;
    if (lit || (a.group & 2))
    {
        const MaterialPass *passA = a.pass;
        const MaterialPass *passB = b.pass;
        if (!(passA && passB && passA->pixelShader == passB->pixelShader))
        {
            if (int order = CompareNames(a.pixelShaderStart, a.pixelShaderName, b.pixelShaderStart,
                                         b.pixelShaderName, 0))
                return order;
        }
        if ((a.group & 1) || !lit)
        {
            if (int order = Sign(R_ComparePassArguments(passA, passB)))
                return order;
        }
        if (!(passA && passB && passA->vertexShader == passB->vertexShader))
        {
            if (int order = CompareNames(a.vertexShaderStart, a.vertexShaderName, b.vertexShaderStart,
                                         b.vertexShaderName, 127))
                return order;
        }
    }
    return CompareNames(a.setStart, a.setName, b.setStart, b.setName, 0);
}

void SetTreeCanopyFlags(const Material *material)
{
    TechniqueSet *set = material->techniqueSet;
    if (!set || !set->name || (set->name[0] != 'm'))
        return;
    if (strcmp(set->name, "m_treecanopy") != 0 && strcmp(set->name, "mc_treecanopy") != 0)
        return;
    for (MaterialTechnique *technique : set->techniques)
    {
        if (technique)
            technique->flags |= TECHNIQUE_FLAG_TREE_CANOPY;
    }
}
} // namespace

const TechniqueSet *Material_DrawTechniqueSet(const Material *material)
{
    const TechniqueSet *set = material ? material->techniqueSet : nullptr;
    return set && set->remappedTechniqueSet ? set->remappedTechniqueSet : set;
}

int R_ComparePassArguments(const MaterialPass *a, const MaterialPass *b)
{
    if (a == b)
        return 0;
    const ArgumentRun runA = StableGroup(a);
    const ArgumentRun runB = StableGroup(b);
    if (int order = CompareKind(runA, runB, IsCodePixelConstant, CompareCodeConstant))
        return order;
    return CompareKind(runA, runB, IsPixelValue, CompareValue);
}

namespace
{
int PrimarySortClass(const Material *material, const TechniqueSet *set)
{
    if (const MaterialTechnique *prepass = Technique(set, TECHNIQUE_DEPTH_PREPASS))
    {
        if (material->stateFlags & MTL_STATE_POLYGON_OFFSET)
            return 3;
        return prepass->flags & TECHNIQUE_FLAG_ZPREPASS ? 0 : 1;
    }
    return Technique(set, TECHNIQUE_BUILD_FLOAT_Z) ? 2 : 3;
}
} // namespace

int Material_GetPrimarySortClass(const Material *material)
{
    return PrimarySortClass(material, Material_DrawTechniqueSet(material));
}

bool Material_SortLess(const Material *a, const Material *b)
{
    const TechniqueSet *setA = Material_DrawTechniqueSet(a);
    const TechniqueSet *setB = Material_DrawTechniqueSet(b);
    const bool litA = Technique(setA, TECHNIQUE_LIT) != nullptr;
    const bool litB = Technique(setB, TECHNIQUE_LIT) != nullptr;
    if (litA != litB)
        return litA;
    const bool emissiveA = Technique(setA, TECHNIQUE_EMISSIVE) != nullptr;
    const bool emissiveB = Technique(setB, TECHNIQUE_EMISSIVE) != nullptr;
    if (litA)
    {
        if (a->sortKey != b->sortKey)
            return a->sortKey < b->sortKey;
        const bool worldA = a->gameFlags & MTL_GAMEFLAG_WORLD;
        const bool worldB = b->gameFlags & MTL_GAMEFLAG_WORLD;
        if (worldA != worldB)
            return worldA;
    }
    else
    {
        if (emissiveA != emissiveB)
            return emissiveA;
        if (a->sortKey != b->sortKey)
            return a->sortKey < b->sortKey;
    }
    const int classA = Material_GetPrimarySortClass(a);
    const int classB = Material_GetPrimarySortClass(b);
    if (classA != classB)
        return classA < classB;
    const bool depthWriteA = a->stateFlags & MTL_STATE_DEPTH_WRITE;
    const bool depthWriteB = b->stateFlags & MTL_STATE_DEPTH_WRITE;
    if (depthWriteA != depthWriteB)
        return depthWriteA;
    // Lit materials compare their lit techniques; the others, when a has an
    // emissive technique, their emissive ones (b has one too by now).
    if (int order = CompareDrawnSets(setA, setB, litA, !litA && emissiveA, depthWriteA))
        return order < 0;
    return strcmp(Material_GetName(a), Material_GetName(b)) < 0;
}

void Material_SortAll()
{
    if (useFastFile && useFastFile->current.enabled)
    {
        static XAssetHeader headers[R_MAX_MATERIALS];
        int count = DB_ListAssetsOfType(ASSET_TYPE_MATERIAL, headers);
        if (count > R_MAX_MATERIALS)
            count = R_MAX_MATERIALS;
        Material **list = Material_RegisteredList();
        int kept = 0;
        for (int i = 0; i < count; ++i)
        {
            if (headers[i].data)
                list[kept++] = static_cast<Material *>(headers[i].data);
        }
        Material_SetRegisteredList(list, kept);
    }
    Material **list = Material_RegisteredList();
    const int count = Material_RegisteredCount();

    // Levels 1 to 4 in bits, lit first; the drawn sets and depth writes
    // gathered for their ranks.
    memset(s_setSlots, 0, sizeof(s_setSlots));
    int drawnCount = 0;
    int rankedCount = 0;
    for (int i = 0; i < count; ++i)
    {
        if (i + SORT_PREFETCH_AHEAD < count)
            __builtin_prefetch(list[i + SORT_PREFETCH_AHEAD]);
        Material *material = list[i];
        s_unsorted[i] = material;
        s_names[i] = material && material->name ? material->name : "";   // Material_GetName
        DrawnSet &drawn = FindOrAddDrawnSet(Material_DrawTechniqueSet(material), &drawnCount);
        const bool lit = drawn.lit;
        const bool depthWrite = material->stateFlags & MTL_STATE_DEPTH_WRITE;
        // Material_GetPrimarySortClass on what the set entry keeps.
        uint32_t sortClass = drawn.floatZ ? 2u : 3u;
        if (drawn.prepass)
            sortClass = (material->stateFlags & MTL_STATE_POLYGON_OFFSET) ? 3u : drawn.prepass == 2 ? 0u : 1u;
        s_sortClass[i] = (uint8_t)sortClass;
        const uint32_t first = lit ? material->sortKey : (drawn.emissive ? 0u : 1u);
        const uint32_t second = lit ? ((material->gameFlags & MTL_GAMEFLAG_WORLD) ? 0u : 1u) : material->sortKey;
        const uint32_t levels = ((lit ? 0u : 1u) << 19) | (first << 11) | (second << 3) | (sortClass << 1) |
                                (depthWrite ? 0u : 1u);
        s_keys[i] = ((uint64_t)levels << SORT_KEY_LEVEL_SHIFT) | (uint64_t)i;
        int &ranked = drawn.ranked[depthWrite ? 1 : 0];
        if (ranked < 0)
            ranked = AddRanked(drawn, depthWrite, &rankedCount);
        s_rankIndexOf[i] = ranked;
    }

    // Rank the drawn technique sets by levels 5 and 6.
    static int order[R_MAX_MATERIALS];
    for (int i = 0; i < rankedCount; ++i)
        order[i] = i;
    std::sort(order, order + rankedCount, [](int x, int y) { return CompareRanked(s_ranked[x], s_ranked[y]) < 0; });
    uint32_t rank = 0;
    for (int i = 0; i < rankedCount; ++i)
    {
        if (i > 0 && CompareRanked(s_ranked[order[i - 1]], s_ranked[order[i]]) != 0)
            ++rank;
        s_ranked[order[i]].rank = rank;
    }

    // Then the rank and the start of the name.
    const int shared = SharedNamePrefix(s_names, count);
    for (int i = 0; i < count; ++i)
        s_keys[i] |= ((uint64_t)s_ranked[s_rankIndexOf[i]].rank << SORT_KEY_RANK_SHIFT) |
                     ((uint64_t)NameBits(s_names[i] + shared) << SORT_KEY_NAME_SHIFT);
    std::sort(s_keys, s_keys + count);

    // Runs that the key does not tell apart are ordered by the whole names.
    const uint64_t indexMask = ((uint64_t)1 << SORT_KEY_INDEX_BITS) - 1;
    for (int start = 0; start < count;)
    {
        int end = start + 1;
        while (end < count && (s_keys[end] >> SORT_KEY_INDEX_BITS) == (s_keys[start] >> SORT_KEY_INDEX_BITS))
            ++end;
        if (end - start > 1)
            std::sort(s_keys + start, s_keys + end, [indexMask, shared](uint64_t a, uint64_t b) {
                return strcmp(s_names[a & indexMask] + shared, s_names[b & indexMask] + shared) < 0;
            });
        start = end;
    }

    const TechniqueSet *lastSet = nullptr;
    for (int i = 0; i < count; ++i)
    {
        const int index = (int)(s_keys[i] & indexMask);
        Material *material = s_unsorted[index];
        list[i] = material;
        const uint32_t low = (material->gameFlags & MTL_GAMEFLAG_NO_SHADOWMAP) ? (1u << 20) : 0u;
        const uint32_t high = ((uint32_t)(material->sortKey & 0x3F) << 26) | ((uint32_t)s_sortClass[index] << 12) |
                              ((uint32_t)(i & 0x7FF) << 1);
        material->drawSurf = ((uint64_t)high << 32) | low;
        if (material->techniqueSet != lastSet)
        {
            lastSet = material->techniqueSet;
            SetTreeCanopyFlags(material);
        }
    }
}
