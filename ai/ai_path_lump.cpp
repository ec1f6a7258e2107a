// The path lump of the compiled map (links and node visibility, read back at
// level start or written after a build), the run-length coding of the
// visibility bytes, and the installation of a level's links.
//
// The lump is outside input: every count is checked against the bytes left,
// every target against the node count, the links of all nodes together
// against PATH_MAX_TOTAL_LINKS, and the unpacking never writes past the
// visibility buffer. A damaged lump reads as a map without paths.
#include "ai/ai_path_local.h"

#include <math.h>
#include <string.h>

#include "collision/collision.h"
#include "core/universal/com_memory.h"

namespace
{
// A lump buffer filled for writing but not yet handed over.
uint8_t *s_unsavedLump;

uint16_t ReadU16(const uint8_t *p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}
uint32_t ReadU32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
float ReadF32(const uint8_t *p)
{
    uint32_t bits = ReadU32(p);
    float value;
    memcpy(&value, &bits, 4);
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
        for (uint32_t l = 0; l < count; ++l, at += LUMP_LINK_BYTES)
        {
            if (ReadU16(lump + at) >= nodeCount)
            {
                *reason = "a link of the path lump leads to a node that does not exist";
                return false;
            }
            float cost = ReadF32(lump + at + 2);
            if (!isfinite(cost) || cost < 0.0f)
            {
                *reason = "a link of the path lump has a length that is not a distance";
                return false;
            }
        }
        links += count;
    }
    *total = links;
    *visAt = at;
    return true;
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
    uint32_t at = LUMP_HEADER_BYTES;
    PathLink *out = links;
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        PathNode *node = &g_path.nodes[n];
        uint32_t count = ReadU16(lump + at);
        at += 2;
        node->totalLinkCount = (uint16_t)count;
        for (uint32_t l = 0; l < count; ++l, at += LUMP_LINK_BYTES, ++out)
        {
            uint16_t target = ReadU16(lump + at);
            out->cost = ReadF32(lump + at + 2);
            out->target = target;
            out->disconnectCount = 0;
            out->negotiation = IsNegotiationLink(node, &g_path.nodes[target]) ? 1 : 0;
            memset(out->badPlaceCount, 0, sizeof(out->badPlaceCount));
        }
    }
    Path_SetupLinks(links, total, vis);
    return true;
}
} // namespace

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

bool Path_UnpackVis(const uint8_t *in, uint32_t inSize, uint8_t *out, uint32_t outSize)
{
    uint32_t o = 0;
    uint32_t p = 0;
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
