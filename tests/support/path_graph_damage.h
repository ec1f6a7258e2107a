// Path lumps written from the lump's layout (not by the engine's writer) and
// damaged ones for the seeded mutation tests and the long fuzz runs: a small
// graph of nodes with links and visibility, the lump of it, one damage at a
// time (forged counts, targets and distances, odd bytes, cuts, a bad
// control byte), its read through a loaded map, and the check that a read
// left either a sound graph or none.
#pragma once

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "ai/ai_path_local.h"
#include "collision/collision.h"
#include "core/core.h"
#include "tests/support/test_random.h"
#include "tools/mapwriter/mapwriter.h"
#include "tools/zonewriter/zonewriter.h"

namespace pathdamage
{
struct Link
{
    uint16_t target;
    float distance;
};
struct Graph
{
    std::vector<std::vector<Link>> links;   // per node
    std::vector<uint8_t> vis;               // unpacked, (n(n-1)+7)/8 bytes
};

inline uint32_t VisBytes(uint32_t n)
{
    return n ? (uint32_t)(((uint64_t)n * (n - 1) + 7) / 8) : 0;
}

inline void Put16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}
inline void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)(v >> (8 * i)));
}

// The packed form written plainly: every byte as a one-byte literal run, so
// the reader's unpacking is tested against a stream the engine's packer
// never makes.
inline std::vector<uint8_t> PlainPacked(const std::vector<uint8_t> &vis)
{
    std::vector<uint8_t> out;
    for (uint8_t b : vis)
    {
        out.push_back(254);
        out.push_back(b);
    }
    return out;
}

// version 8, uint16 node count, per node a uint16 link count and its links
// (uint16 target, float distance), then the packed visibility.
inline std::vector<uint8_t> Lump(const Graph &g, const std::vector<uint8_t> &packedVis, uint32_t version = 8)
{
    std::vector<uint8_t> out;
    Put32(out, version);
    Put16(out, (uint32_t)g.links.size());
    for (const std::vector<Link> &node : g.links)
    {
        Put16(out, (uint32_t)node.size());
        for (const Link &l : node)
        {
            Put16(out, l.target);
            uint32_t bits;
            memcpy(&bits, &l.distance, 4);
            Put32(out, bits);
        }
    }
    out.insert(out.end(), packedVis.begin(), packedVis.end());
    return out;
}
inline std::vector<uint8_t> Lump(const Graph &g)
{
    return Lump(g, PlainPacked(g.vis));
}

// Six nodes in a ring with a chord, some of them seeing each other.
inline Graph SampleGraph()
{
    Graph g;
    const uint32_t n = 6;
    g.links.resize(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        g.links[i].push_back({(uint16_t)((i + 1) % n), 100.0f + i});
        g.links[i].push_back({(uint16_t)((i + n - 1) % n), 90.0f + i});
    }
    g.links[0].push_back({3, 250.0f});
    g.vis.assign(VisBytes(n), 0);
    g.vis[0] = 0x5a;
    g.vis[2] = 0x81;
    return g;
}

// Nodes for a graph of n nodes in a line; links come from the lump.
inline void PlaceNodes(uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        PathNode *node = &g_path.nodes[i];
        memset(node, 0, sizeof(*node));
        node->type = NODE_PATHNODE;
        node->origin = Vec3{i * 64.0f, 0, 0};
        node->overlapNode[0] = node->overlapNode[1] = -1;
        node->chainParent = -1;
        node->turretEntNumber = -1;
    }
    g_path.nodeCount = n;
    g_pathLevel.spawnedNodeCount = n;
}

// A compiled map (directory form) holding the lump as lump 40.
inline std::vector<uint8_t> MapWithLump(const std::vector<uint8_t> &lump)
{
    std::vector<mapwriter::Lump> lumps = {{0, {'m', 'a', 't'}}, {PATH_LUMP, lump}};
    return mapwriter::BuildDirectory(31, lumps);
}

// One damage of a lump: forged 16-bit counts or targets, forged distances,
// odd bytes, a cut, or a bad control byte in the visibility.
inline void Damage(testrandom::Random &rng, std::vector<uint8_t> &lump)
{
    if (lump.empty())
        return;
    switch (rng.Below(6))
    {
    case 0:
        lump.resize(rng.Below((uint32_t)lump.size()));
        break;
    case 1:
        for (int k = 1 + (int)rng.Below(3); k > 0; --k)
        {
            size_t at = rng.Below((uint32_t)lump.size() - 1);
            uint16_t forged = rng.Below(2) ? (uint16_t)(0xFFFF - rng.Below(8)) : (uint16_t)rng.Below(16);
            lump[at] = (uint8_t)forged;
            lump[at + 1] = (uint8_t)(forged >> 8);
        }
        break;
    case 2:
        if (lump.size() >= 4)
        {
            static const float odd[] = {NAN, INFINITY, -1.0f, 1e38f, 0.0f};
            size_t at = rng.Below((uint32_t)lump.size() - 3);
            memcpy(&lump[at], &odd[rng.Below(5)], 4);
        }
        break;
    case 3:
        lump[rng.Below((uint32_t)lump.size())] = 0xFF;
        break;
    case 4:
        lump.push_back((uint8_t)rng.Next());
        break;
    default:
        for (int k = 1 + (int)rng.Below(6); k > 0; --k)
            lump[rng.Below((uint32_t)lump.size())] = (uint8_t)rng.Next();
        break;
    }
}

// Reads the lump through a loaded map: 1 read, 0 refused (no graph), 2 the
// count mismatch that ends the level, -1 any other error.
inline int ReadThroughMap(const std::vector<uint8_t> &lump)
{
    std::vector<uint8_t> map = MapWithLump(lump);
    // Exactly the file's bytes on the heap, so a read past them is seen.
    uint8_t *copy = (uint8_t *)malloc(map.size());
    memcpy(copy, map.data(), map.size());
    Com_AdoptBsp("maps/pathfuzz.d3dbsp", copy, (uint32_t)map.size(), false);
    int outcome = -1;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        outcome = Path_LoadFromMap() ? 1 : 0;
    else
        outcome = Com_GetLastErrorCode() == ERR_DROP ? 2 : -1;
    com_errorEntered = 0;
    Com_FreeBsp();
    free(copy);
    return outcome;
}

// "" when the level's graph is sound: every node's links inside the level's
// link array in node order, targets below the node count, distances finite;
// or, with no graph, no node with a link.
inline std::string CheckGraph()
{
    uint32_t n = g_path.nodeCount;
    uint32_t offset = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const PathNode *node = &g_path.nodes[i];
        if (!node->totalLinkCount)
        {
            if (node->links)
                return "a node without links has a links pointer";
            continue;
        }
        if (node->links != g_pathLevel.links + offset)
            return "a node's links are not where the level's array has them";
        offset += node->totalLinkCount;
        if (offset > g_pathLevel.totalLinkCount)
            return "the links run past the level's array";
        for (uint32_t l = 0; l < node->totalLinkCount; ++l)
            if (node->links[l].target >= n || !isfinite(node->links[l].cost))
                return "a link leads nowhere";
    }
    if (offset && g_path.visBytes != VisBytes(n))
        return "the visibility does not fit the nodes";
    return "";
}

// ---- The graph of a level zone ----

inline void ZPut16(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
inline void ZPut32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}
inline void ZPutF(uint8_t *p, float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    ZPut32(p, v);
}
inline std::vector<uint8_t> U16Bytes(const std::vector<uint16_t> &values)
{
    std::vector<uint8_t> out(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i)
        ZPut16(&out[2 * i], values[i]);
    return out;
}

// GameMap (44 bytes): node count at 4, chain node count at 16,
// visibility bytes at 28, tree records at 36; nodes of 128 bytes (type
// 0, origin 20, yaw 32, overlap nodes 52, chain id 56, position 58,
// parent 60, link count 62; links of 12 bytes: distance 0, target 4);
// tree records of 16 bytes (axis 0, split 4, children 8 and 12, a leaf's
// count 8 and indices 12).
inline ZwGameMap ZoneMap(const char *name, uint32_t n)
{
    ZwGameMap m{};
    m.name = name;
    ZPut32(m.record + 4, n);
    ZPut32(m.record + 16, 0);
    uint32_t visBytes = (n * (n - 1) + 7) / 8;
    ZPut32(m.record + 28, visBytes);
    m.pathNodes.resize(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        uint8_t *raw = m.pathNodes[i].raw;
        ZPut32(raw + 0, i == 2 ? NODE_COVER_STAND : NODE_PATHNODE);
        ZPut32(raw + 16, 0xDEADBEEF);   // an animation script "pointer" of the file
        ZPutF(raw + 20, i * 100.0f);
        ZPut16(raw + 52, 0xFFFF);
        ZPut16(raw + 54, 0xFFFF);
        ZPut16(raw + 60, 0xFFFF);
        std::vector<uint8_t> &links = m.pathNodes[i].links;
        uint32_t count = 0;
        for (int d : {-1, 1})
        {
            int target = (int)i + d;
            if (target < 0 || target >= (int)n)
                continue;
            links.resize(links.size() + 12);
            ZPutF(&links[links.size() - 12], 100.0f);
            ZPut16(&links[links.size() - 8], (uint32_t)target);
            ++count;
        }
        ZPut16(raw + 62, count);
    }
    m.tables.Reserve(12);
    std::vector<uint16_t> identity(n);
    for (uint32_t i = 0; i < n; ++i)
        identity[i] = (uint16_t)i;
    m.tables.Set(20, U16Bytes(identity));
    m.tables.Set(24, U16Bytes(identity));
    m.tables.Set(32, std::vector<uint8_t>(visBytes, 0x22));
    // An inner record split at x = 150 and two leaves, named in the array.
    ZPut32(m.record + 36, 3);
    m.tree.resize(3);
    ZPut32(m.tree[0].raw + 0, 0);
    ZPutF(m.tree[0].raw + 4, 150.0f);
    m.tree[0].children[0] = {ZW_CHILD_REF, 1};
    m.tree[0].children[1] = {ZW_CHILD_REF, 2};
    ZPut32(m.tree[1].raw + 0, 0xFFFFFFFFu);
    ZPut32(m.tree[1].raw + 8, 2);
    m.tree[1].indices = {0, 1};
    ZPut32(m.tree[2].raw + 0, 0xFFFFFFFFu);
    ZPut32(m.tree[2].raw + 8, n - 2);
    for (uint32_t i = 2; i < n; ++i)
        m.tree[2].indices.push_back((uint16_t)i);
    return m;
}

} // namespace pathdamage
