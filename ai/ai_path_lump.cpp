// The path lump of the compiled map (links and node visibility, read back at
// level start or written after a build), the run-length coding of the
// visibility bytes, and the installation of a level's links.
//
// The lump is outside input: every count is checked against the bytes left,
// every target against the node count, the links of all nodes together
// against PATH_MAX_TOTAL_LINKS, and the unpacking never writes past the
// visibility buffer. A damaged lump reads as a map without paths.
//
// The largest graph a level holds is read at every level start: the links
// are checked eight at a time and converted four at a time with 16-byte
// vectors, and the visibility runs are written in 16-byte blocks; each is
// held to a plain reader by the tests.
#include "ai/ai_path_local.h"

#include <emmintrin.h>
#include <tmmintrin.h>
#include <stddef.h>
#include <string.h>

#include "collision/collision.h"
#include "core/universal/com_memory.h"

namespace
{
// A lump buffer filled for writing but not yet handed over.
uint8_t *s_unsavedLump;
// Whether the links may be converted with the byte shuffle, where the
// processor has it (Path_AllowLumpByteShuffle).
bool s_byteShuffleAllowed = true;

// Whether the processor has the byte shuffle (asked once).
bool HasByteShuffle()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3") != 0);
    return has;
}

// The lump's fields are little-endian, as the machine the engine runs on:
// they load whole, wherever they fall.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the path lump is read on a little-endian machine");
uint16_t ReadU16(const uint8_t *p)
{
    uint16_t value;
    memcpy(&value, p, 2);
    return value;
}
uint32_t ReadU32(const uint8_t *p)
{
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}
uint8_t *PutU16(uint8_t *p, uint32_t value)
{
    p[0] = (uint8_t)value;
    p[1] = (uint8_t)(value >> 8);
    return p + 2;
}
uint8_t *PutU32(uint8_t *p, uint32_t value)
{
    p[0] = (uint8_t)value;
    p[1] = (uint8_t)(value >> 8);
    p[2] = (uint8_t)(value >> 16);
    p[3] = (uint8_t)(value >> 24);
    return p + 4;
}

enum
{
    LUMP_HEADER_BYTES = 6,   // version, node count
    LUMP_LINK_BYTES = 6,     // target, distance
};

bool IsNegotiationLink(const PathNode *node, const PathNode *target)
{
    return node->type == NODE_NEGOTIATION_BEGIN && target->type == NODE_NEGOTIATION_END && node->target &&
           node->target == target->targetname;
}

// The level's link array and visibility copy: allocated once per level and
// reused by a restart of it, which brings the same graph.
PathLink *LevelLinks(uint32_t total)
{
    if (!total)
        return nullptr;
    if (!g_pathLevel.links || g_pathLevel.totalLinkCount != total)
        g_pathLevel.links = (PathLink *)Hunk_Alloc((int)(total * sizeof(PathLink)));
    g_pathLevel.totalLinkCount = total;
    return g_pathLevel.links;
}

uint8_t *LevelVis(uint32_t bytes)
{
    if (!bytes)
    {
        g_path.vis = nullptr;
        g_path.visBytes = 0;
        return nullptr;
    }
    if (!g_path.vis || g_path.visBytes != bytes)
        g_path.vis = (uint8_t *)Hunk_Alloc((int)bytes);
    g_path.visBytes = bytes;
    return g_path.vis;
}

// A stored distance is a length: finite and not below zero (a negative zero
// is zero).
bool IsDistanceBits(uint32_t bits)
{
    return bits < 0x7F800000u || bits == 0x80000000u;
}

// Whether the count links at p, from the first, all lead to a node and have
// a length; the reason for the first that does not otherwise.
bool CheckLinksOneByOne(const uint8_t *p, uint32_t count, uint32_t nodeCount, const char **reason)
{
    for (uint32_t l = 0; l < count; ++l, p += LUMP_LINK_BYTES)
    {
        if (ReadU16(p) >= nodeCount)
        {
            *reason = "a link of the path lump leads to a node that does not exist";
            return false;
        }
        if (!IsDistanceBits(ReadU32(p + 2)))
        {
            *reason = "a link of the path lump has a length that is not a distance";
            return false;
        }
    }
    return true;
}

// The links are checked eight at a time (48 bytes, three 16-bit vectors):
// seen as 16-bit lanes a link is its target, the low half of its distance
// and the high half, and each lane has a largest sound value: the last node,
// any, and 0x7F7F (a distance below 0x7F800000 is finite and not negative).
// What a lane holds above its bound is gathered without a branch; a block of
// links with anything above shows a bad link (or a negative zero, which is
// sound), and the node is then checked again link by link.
enum
{
    LINK_BLOCK_LINKS = 8,
    LINK_BLOCK_BYTES = LINK_BLOCK_LINKS * LUMP_LINK_BYTES,
};
struct LinkBounds
{
    __m128i lane[3];
};

LinkBounds LinkBoundsFor(uint32_t nodeCount)
{
    alignas(16) uint16_t bounds[LINK_BLOCK_BYTES / 2];
    const uint16_t perField[3] = {(uint16_t)(nodeCount - 1), 0xFFFF, 0x7F7F};
    for (uint32_t i = 0; i < LINK_BLOCK_BYTES / 2; ++i)
        bounds[i] = perField[i % 3];
    LinkBounds b;
    for (int v = 0; v < 3; ++v)
        b.lane[v] = _mm_load_si128((const __m128i *)bounds + v);
    return b;
}

bool CheckNodeLinks(const uint8_t *p, uint32_t count, uint32_t nodeCount, const LinkBounds &bounds,
                    const char **reason)
{
    const uint32_t blocks = count / LINK_BLOCK_LINKS;
    __m128i above = _mm_setzero_si128();
    const uint8_t *q = p;
    for (uint32_t b = 0; b < blocks; ++b, q += LINK_BLOCK_BYTES)
    {
        const __m128i *v = (const __m128i *)q;
        above = _mm_or_si128(above, _mm_subs_epu16(_mm_loadu_si128(v + 0), bounds.lane[0]));
        above = _mm_or_si128(above, _mm_subs_epu16(_mm_loadu_si128(v + 1), bounds.lane[1]));
        above = _mm_or_si128(above, _mm_subs_epu16(_mm_loadu_si128(v + 2), bounds.lane[2]));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())) != 0xFFFF)
        return CheckLinksOneByOne(p, count, nodeCount, reason);
    return CheckLinksOneByOne(q, count - blocks * LINK_BLOCK_LINKS, nodeCount, reason);
}

// The links part of a lump body (after the header): false, with the reason,
// when a count runs past the bytes left, a target is not a node, a distance
// is not a finite length or the links of all nodes pass the limit. On
// success *total is the link count and *visAt the offset of the packed
// visibility.
bool CheckLinks(const uint8_t *lump, uint32_t length, uint32_t nodeCount, uint32_t *total, uint32_t *visAt,
                const char **reason)
{
    uint32_t at = LUMP_HEADER_BYTES;
    uint32_t links = 0;
    const LinkBounds bounds = LinkBoundsFor(nodeCount);
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        if (length - at < 2)
        {
            *reason = "the link counts run past the end of the path lump";
            return false;
        }
        uint32_t count = ReadU16(lump + at);
        at += 2;
        if (count > PATH_MAX_TOTAL_LINKS - links)
        {
            *reason = "the path lump has more links than a level can hold";
            return false;
        }
        if ((length - at) / LUMP_LINK_BYTES < count)
        {
            *reason = "the links run past the end of the path lump";
            return false;
        }
        if (!CheckNodeLinks(lump + at, count, nodeCount, bounds, reason))
            return false;
        at += count * LUMP_LINK_BYTES;
        links += count;
    }
    *total = links;
    *visAt = at;
    return true;
}

// A node's checked links in the level's layout: three words each, the
// distance, the target with the negotiation flag in its top byte, and the
// clear counts. Only a negotiation begin node that names a target can have a
// negotiation link; the links of every other node are converted four at a
// time (24 bytes in, 48 out) by moving 16-bit lanes: a link in is its target
// T, the low half L and the high half H of its distance, and four links out
// are the lanes L0 H0 T0 0 0 0 L1 H1 | T1 0 0 0 L2 H2 T2 0 | 0 0 L3 H3 T3 0 0 0.
void ConvertLinksOneByOne(const uint8_t *p, uint32_t count, const PathNode *node, bool mayNegotiate, PathLink *out)
{
    const uint32_t clear = 0;
    for (const uint8_t *end = p + (size_t)count * LUMP_LINK_BYTES; p != end; p += LUMP_LINK_BYTES, ++out)
    {
        uint32_t target = ReadU16(p);
        if (mayNegotiate && IsNegotiationLink(node, &g_path.nodes[target]))
            target |= 1u << 24;
        uint8_t *o = (uint8_t *)out;
        memcpy(o, p + 2, 4);
        memcpy(o + 4, &target, 4);
        memcpy(o + 8, &clear, 4);
    }
}

// Four links at a time with the byte shuffle of processors that have it:
// three overlapping loads, one shuffle for each 16 bytes out.
__attribute__((target("ssse3"))) void ConvertQuadsByteShuffle(const uint8_t *p, uint32_t quads, PathLink *out)
{
    const __m128i pickA = _mm_setr_epi8(2, 3, 4, 5, 0, 1, -1, -1, -1, -1, -1, -1, 8, 9, 10, 11);
    const __m128i pickB = _mm_setr_epi8(0, 1, -1, -1, -1, -1, -1, -1, 8, 9, 10, 11, 6, 7, -1, -1);
    const __m128i pickC = _mm_setr_epi8(-1, -1, -1, -1, 12, 13, 14, 15, 10, 11, -1, -1, -1, -1, -1, -1);
    for (uint32_t k = 0; k < quads; ++k, p += 4 * LUMP_LINK_BYTES, out += 4)
    {
        __m128i *o = (__m128i *)out;
        _mm_storeu_si128(o + 0, _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)p), pickA));
        _mm_storeu_si128(o + 1, _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(p + 6)), pickB));
        _mm_storeu_si128(o + 2, _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(p + 8)), pickC));
    }
}

// The same with the moves of every processor the engine runs on.
void ConvertQuadsLaneMoves(const uint8_t *p, uint32_t quads, PathLink *out)
{
    const __m128i keepA = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, -1, -1);
    const __m128i keepLane0 = _mm_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0);
    const __m128i keepB = _mm_setr_epi16(0, 0, 0, 0, -1, -1, -1, 0);
    const __m128i keepC = _mm_setr_epi16(0, 0, -1, -1, 0, 0, 0, 0);
    const __m128i keepLane4 = _mm_setr_epi16(0, 0, 0, 0, -1, 0, 0, 0);
    for (uint32_t k = 0; k < quads; ++k, p += 4 * LUMP_LINK_BYTES, out += 4)
    {
        // x: T0 L0 H0 T1 L1 H1 T2 L2; y: L1 H1 T2 L2 H2 T3 L3 H3.
        const __m128i x = _mm_loadu_si128((const __m128i *)p);
        const __m128i y = _mm_loadu_si128((const __m128i *)(p + 8));
        const __m128i a = _mm_and_si128(
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 0, 2, 1)), _MM_SHUFFLE(1, 0, 0, 0)), keepA);
        const __m128i b = _mm_or_si128(
            _mm_and_si128(_mm_srli_si128(x, 6), keepLane0),
            _mm_and_si128(_mm_shufflehi_epi16(_mm_slli_si128(y, 4), _MM_SHUFFLE(3, 0, 2, 1)), keepB));
        const __m128i c = _mm_or_si128(_mm_and_si128(_mm_srli_si128(y, 8), keepC),
                                       _mm_and_si128(_mm_srli_si128(y, 2), keepLane4));
        __m128i *o = (__m128i *)out;
        _mm_storeu_si128(o + 0, a);
        _mm_storeu_si128(o + 1, b);
        _mm_storeu_si128(o + 2, c);
    }
}

void ConvertNodeLinks(const uint8_t *p, uint32_t count, const PathNode *node, bool byteShuffle, PathLink *out)
{
    static_assert(offsetof(PathLink, cost) == 0 && offsetof(PathLink, target) == 4 &&
                      offsetof(PathLink, disconnectCount) == 6 && offsetof(PathLink, negotiation) == 7 &&
                      offsetof(PathLink, badPlaceCount) == 8,
                  "PathLink is written as three words");
    const bool mayNegotiate = node->type == NODE_NEGOTIATION_BEGIN && node->target;
    if (mayNegotiate)
    {
        ConvertLinksOneByOne(p, count, node, true, out);
        return;
    }
    const uint32_t quads = count / 4;
    if (byteShuffle)
        ConvertQuadsByteShuffle(p, quads, out);
    else
        ConvertQuadsLaneMoves(p, quads, out);
    p += quads * 4 * LUMP_LINK_BYTES;
    out += quads * 4;
    ConvertLinksOneByOne(p, count - quads * 4, node, false, out);
}

// Reads a checked lump body into the level: the per-node link counts and
// links, then the visibility.
bool InstallLump(const uint8_t *lump, uint32_t length, uint32_t nodeCount, uint32_t total, uint32_t visAt)
{
    // Both blocks come before anything is written, so that a failure leaves
    // the nodes as they were.
    uint64_t visBytes64 = ((uint64_t)nodeCount * (nodeCount - 1) + 7) / 8;
    uint32_t visBytes = (uint32_t)visBytes64;
    PathLink *links = LevelLinks(total);
    uint8_t *vis = LevelVis(visBytes);
    if (!Path_UnpackVis(lump + visAt, length - visAt, vis, visBytes))
        return false;
    const bool byteShuffle = s_byteShuffleAllowed && HasByteShuffle();
    uint32_t at = LUMP_HEADER_BYTES;
    PathLink *out = links;
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        PathNode *node = &g_path.nodes[n];
        uint32_t count = ReadU16(lump + at);
        at += 2;
        node->totalLinkCount = (uint16_t)count;
        ConvertNodeLinks(lump + at, count, node, byteShuffle, out);
        at += count * LUMP_LINK_BYTES;
        out += count;
    }
    Path_SetupLinks(links, total, vis);
    return true;
}
} // namespace

bool Path_AllowLumpByteShuffle(bool allowed)
{
    const bool before = s_byteShuffleAllowed;
    s_byteShuffleAllowed = allowed;
    return before;
}

bool Path_IsSafeMapName(const char *name)
{
    if (!name || !name[0])
        return false;
    size_t length = 0;
    for (const char *c = name; *c; ++c, ++length)
    {
        bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
                  *c == '-';
        if (!ok || length >= 63)
            return false;
    }
    return true;
}

uint32_t Path_PackVis(const uint8_t *in, uint32_t size, uint8_t *out)
{
    uint8_t *o = out;
    uint32_t i = 0;
    while (i < size)
    {
        if (in[i] == 0 && i != size - 1)
        {
            // A zero run: up to 127 zeros, then the byte it stopped at.
            uint32_t zeros = 1;
            ++i;
            while (in[i] == 0 && zeros < 127 && i < size - 1)
            {
                ++zeros;
                ++i;
            }
            *o++ = (uint8_t)zeros;
            *o++ = in[i++];
            continue;
        }
        // A literal run: non-zero bytes, and a zero only when a non-zero
        // byte follows it (and it leaves room for that byte).
        uint32_t start = i;
        uint32_t length = 1;
        ++i;
        while (i < size && length < 127)
        {
            if (in[i] == 0 && (i == size - 1 || length >= 126 || in[i + 1] == 0))
                break;
            ++length;
            ++i;
        }
        *o++ = (uint8_t)(255 - length);
        memcpy(o, in + start, length);
        o += length;
    }
    return (uint32_t)(o - out);
}

namespace
{
// Runs are written in 16-byte blocks while a whole run of either kind, and
// the block it may run over, fits in what is left of both buffers: a block
// past a run's end is written again by the runs after it.
enum
{
    VIS_BLOCK_BYTES = 16,
    VIS_WIDE_ROOM = 128 + VIS_BLOCK_BYTES,
};

// The blocks are written whole, as many as the longest run takes: fewer
// stores than a loop of them, and no block count to branch on. They are
// spelled out so that the compiler keeps them as wide stores.
void StoreZeros(uint8_t *out)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i *o = (__m128i *)out;
    _mm_storeu_si128(o + 0, zero);
    _mm_storeu_si128(o + 1, zero);
    _mm_storeu_si128(o + 2, zero);
    _mm_storeu_si128(o + 3, zero);
    _mm_storeu_si128(o + 4, zero);
    _mm_storeu_si128(o + 5, zero);
    _mm_storeu_si128(o + 6, zero);
    _mm_storeu_si128(o + 7, zero);
}

void StoreBytes(uint8_t *out, const uint8_t *in)
{
    for (uint32_t k = 0; k < 128; k += VIS_BLOCK_BYTES)
        _mm_storeu_si128((__m128i *)(out + k), _mm_loadu_si128((const __m128i *)(in + k)));
}
} // namespace

bool Path_UnpackVis(const uint8_t *in, uint32_t inSize, uint8_t *out, uint32_t outSize)
{
    uint32_t o = 0;
    uint32_t p = 0;
    if (outSize >= VIS_WIDE_ROOM && inSize >= VIS_WIDE_ROOM)
    {
        // Pointers and their last wide starts: few enough values to stay in
        // registers.
        uint8_t *to = out;
        const uint8_t *from = in;
        uint8_t *const toLast = out + (outSize - VIS_WIDE_ROOM);
        const uint8_t *const fromLast = in + (inSize - VIS_WIDE_ROOM);
        while (to <= toLast && from <= fromLast)
        {
            const uint32_t control = from[0];
            if (control < 0x80)
            {
                StoreZeros(to);
                to[control] = from[1];
                to += control + 1;
                from += 2;
                continue;
            }
            if (control == 0xFF)
                return false;   // a literal run of no bytes: never written
            const uint32_t length = 255u - control;
            StoreBytes(to, from + 1);
            to += length;
            from += 1 + length;
        }
        o = (uint32_t)(to - out);
        p = (uint32_t)(from - in);
    }
    // The rest byte-exact, every run cut at the buffer's end.
    while (o < outSize)
    {
        if (p >= inSize)
            return false;
        uint8_t control = in[p++];
        if (control < 0x80)
        {
            uint32_t zeros = control < outSize - o ? control : outSize - o;
            memset(out + o, 0, zeros);
            o += zeros;
            if (o == outSize)
                break;
            if (p >= inSize)
                return false;
            out[o++] = in[p++];
            continue;
        }
        if (control == 0xFF)
            return false;   // a literal run of no bytes: never written
        uint32_t length = 255u - control;
        if (inSize - p < length)
            return false;
        uint32_t copy = length < outSize - o ? length : outSize - o;
        memcpy(out + o, in + p, copy);
        o += copy;
        p += length;
    }
    return true;
}

void Path_SetupLinks(PathLink *links, uint32_t totalLinkCount, const uint8_t *vis)
{
    uint32_t nodeCount = g_path.nodeCount;
    PathLink *level = LevelLinks(totalLinkCount);
    if (level && links != level)
        memcpy(level, links, totalLinkCount * sizeof(PathLink));
    if (!totalLinkCount)
    {
        g_pathLevel.links = nullptr;
        g_pathLevel.totalLinkCount = 0;
    }
    uint32_t offset = 0;
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        PathNode *node = &g_path.nodes[n];
        if (node->totalLinkCount > totalLinkCount - offset)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Path_SetupLinks: the nodes have more links than the %u given",
                      totalLinkCount);
        node->links = node->totalLinkCount ? level + offset : nullptr;
        offset += node->totalLinkCount;
    }
    uint32_t visBytes = nodeCount ? (uint32_t)(((uint64_t)nodeCount * (nodeCount - 1) + 7) / 8) : 0;
    uint8_t *levelVis = LevelVis(visBytes);
    if (vis)
    {
        if (levelVis && vis != levelVis)
            memcpy(levelVis, vis, visBytes);
    }
    else
    {
        Path_BuildNodeVis(levelVis, visBytes);
    }
    if (!g_path.nodeTree)
        Path_BuildNodeTree();
}

bool Path_ReadLump(const uint8_t *lump, uint32_t length)
{
    uint32_t nodeCount = g_path.nodeCount;
    if (!lump || length < 4 || ReadU32(lump) != PATH_LUMP_VERSION)
    {
        Path_ClearGraph("the map has no path lump of version 8");
        return false;
    }
    if (length < LUMP_HEADER_BYTES)
    {
        Path_ClearGraph("the path lump ends inside its header");
        return false;
    }
    if (ReadU16(lump + 4) != nodeCount)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Path node count mismatch in bsp file. Recompile the map to fix.");
    uint32_t total = 0, visAt = 0;
    const char *reason = nullptr;
    if (!CheckLinks(lump, length, nodeCount, &total, &visAt, &reason))
    {
        Path_ClearGraph(reason);
        return false;
    }
    if (!InstallLump(lump, length, nodeCount, total, visAt))
    {
        Path_ClearGraph("the node visibility of the path lump is damaged");
        return false;
    }
    return true;
}

bool Path_LoadFromMap()
{
    if (!g_path.nodeCount)
        return true;
    // Without a loaded map file the lump is read into high temporary memory;
    // it is copied out and given back before the level's blocks are taken.
    bool temporary = !Com_IsBspLoaded();
    int length = 0;
    const uint8_t *lump = (const uint8_t *)Com_GetBspPathLump(g_path.mapName, &length);
    if (!lump || length <= 0)
    {
        if (temporary && lump)
            Hunk_ClearTempMemoryHigh();
        Path_ClearGraph("the map has no path lump");
        return false;
    }
    uint8_t *copy = nullptr;
    if (temporary)
    {
        copy = (uint8_t *)Z_Malloc(length);
        memcpy(copy, lump, (size_t)length);
        Hunk_ClearTempMemoryHigh();
        lump = copy;
    }
    // A count mismatch ends the level: the copy is freed before it.
    if (length >= LUMP_HEADER_BYTES && ReadU32(lump) == PATH_LUMP_VERSION && ReadU16(lump + 4) != g_path.nodeCount)
    {
        if (copy)
            Z_Free(copy);
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Path node count mismatch in bsp file. Recompile the map to fix.");
    }
    bool read = Path_ReadLump(lump, (uint32_t)length);
    if (copy)
        Z_Free(copy);
    return read;
}

uint32_t Path_WriteLump(uint8_t *out)
{
    uint32_t nodeCount = g_path.nodeCount;
    uint8_t *p = PutU32(out, PATH_LUMP_VERSION);
    p = PutU16(p, nodeCount);
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        const PathNode *node = &g_path.nodes[n];
        p = PutU16(p, node->totalLinkCount);
        for (uint32_t l = 0; l < node->totalLinkCount; ++l)
        {
            p = PutU16(p, node->links[l].target);
            uint32_t bits;
            memcpy(&bits, &node->links[l].cost, 4);
            p = PutU32(p, bits);
        }
    }
    if (g_path.vis && g_path.visBytes)
        p += Path_PackVis(g_path.vis, g_path.visBytes, p);
    return (uint32_t)(p - out);
}

uint32_t Path_LumpCapacity()
{
    uint64_t links = 0;
    for (uint32_t n = 0; n < g_path.nodeCount; ++n)
        links += g_path.nodes[n].totalLinkCount;
    uint64_t bytes = ((uint64_t)g_path.nodeCount + 3 * links + g_path.visBytes + 3) * 2;
    return bytes > 0x7fffffffu ? 0 : (uint32_t)bytes;
}

void Path_SaveToMap()
{
    if (!g_path.nodeCount)
        return;
    // The name picks the file that is rewritten: nothing but a plain name.
    if (!Path_IsSafeMapName(g_path.mapName))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Path_SaveToMap: \"%s\" is not a map name (letters, digits, '_', '-')",
                  g_path.mapName ? g_path.mapName : "");
    Com_Printf(CON_CHANNEL_AI, "Saving paths...\n");
    uint32_t capacity = Path_LumpCapacity();
    if (!capacity)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Path_SaveToMap: the path lump would not fit in memory");
    Path_FreeUnsavedLump();
    s_unsavedLump = (uint8_t *)Z_Malloc((int)capacity);
    uint32_t used = Path_WriteLump(s_unsavedLump);
    Com_SaveBspLump(PATH_LUMP, s_unsavedLump, used, 1);
    Path_FreeUnsavedLump();
    Com_Printf(CON_CHANNEL_AI, "Saving paths done.\n");
}

void Path_FreeUnsavedLump()
{
    if (s_unsavedLump)
        Z_Free(s_unsavedLump);
    s_unsavedLump = nullptr;
}
