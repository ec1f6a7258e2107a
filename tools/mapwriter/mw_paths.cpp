// The level's path graph from the map's node entities and path statements:
// node records as a level keeps them (flags, overlap nodes, friendly
// chains), the chain order, the node tree, and the path lump with its
// run-length packed visibility.
#include "tools/mapwriter/mapwriter.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <functional>

namespace mapwriter
{
namespace
{
// The index of a name is its type number, which kForcedStance and the TYPE_ constants also use, so
// all three must change together. Entry 0 is no type.
const char *const kNodeClasses[20] = {
    nullptr,
    "node_pathnode",
    "node_cover_stand",
    "node_cover_crouch",
    "node_cover_crouch_window",
    "node_cover_prone",
    "node_cover_right",
    "node_cover_left",
    "node_cover_wide_right",
    "node_cover_wide_left",
    "node_concealment_stand",
    "node_concealment_crouch",
    "node_concealment_prone",
    "node_reacquire",
    "node_balcony",
    "node_scripted",
    "node_negotiation_begin",
    "node_negotiation_end",
    "node_turret",
    "node_guard",
};
// The stance flag each type clears when it spawns: the stance it is made for.
const uint16_t kForcedStance[20] = {0, 0, 0x4, 0x8, 0x8, 0x10, 0, 0, 0, 0, 0x4, 0x8, 0x10, 0, 0x4, 0, 0x1, 0x1, 0x8, 0};

// The TYPE_ values are indexes into kNodeClasses, and the FLAG_ values are bits of a node's
// spawnflags. A set stance bit forbids that stance.
enum
{
    FLAG_DONTLINK = 0x1,
    FLAG_NOT_CHAIN = 0x2,
    FLAG_STANCES = 0x4 | 0x8 | 0x10,
    FLAG_PRIORITY = 0x40,
    FLAG_ANGLE_VALID = 0x8000,
    TYPE_NEGOTIATION_BEGIN = 16,
    TYPE_NEGOTIATION_END = 17,
    TYPE_TURRET = 18,
    TREE_LEAF_NODES = 4,
};
const float kTreeLeafExtent = 192.0f;

void Put16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)(v >> (8 * i)));
}

// Writes in place at a fixed offset, where Put16 appends; PathNodeRecordBytes needs this form.
void Set16(uint8_t *at, uint16_t v)
{
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
}

void Set32(uint8_t *at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (uint8_t)(v >> (8 * i));
}

uint32_t FloatBits(float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

// A float kept in memory, so that no wider intermediate survives.
float Stored(float f)
{
    volatile float v = f;
    return v;
}

// Degrees into [0, 360), as the game normalises a yaw.
float Normalise360(float angle)
{
    // For -90 a is -0.25, its floor is -1, and 0.75 * 360 gives 270.
    const float a = Stored(angle / 360.0f);
    const float r = Stored((a - floorf(a)) * 360.0f);
    // A tiny negative angle can round up to exactly 360 above; this brings it back to 0.
    return r - 360.0f >= 0.0f ? r - 360.0f : r;
}

std::string Position(const float *o)
{
    char text[96];
    snprintf(text, sizeof(text), "(%g %g %g)", o[0], o[1], o[2]);
    return text;
}

std::string NodeName(const PathNodeRecord &node, size_t index)
{
    return "node " + std::to_string(index) + " at " + Position(node.origin);
}

// The spawn keys a node takes; other keys become the node's script variables.
void ApplyKey(PathNodeRecord &node, const std::string &key, const std::string &value)
{
    // Keys match in any letter case, and when a key is repeated the last one wins.
    const char *k = key.c_str();
    const char *v = value.c_str();
    if (!strcasecmp(k, "targetname"))
        node.targetname = value;
    else if (!strcasecmp(k, "target"))
        node.target = value;
    else if (!strcasecmp(k, "animscript"))
        node.animscript = value;
    else if (!strcasecmp(k, "script_noteworthy"))
        node.scriptNoteworthy = value;
    else if (!strcasecmp(k, "script_linkname"))
        node.scriptLinkname = value;
    else if (!strcasecmp(k, "origin"))
    {
        // Numbers missing from the text stay 0, so "5 6" gives the origin 5 6 0.
        float o[3] = {0, 0, 0};
        sscanf(v, "%f %f %f", &o[0], &o[1], &o[2]);
        memcpy(node.origin, o, sizeof(o));
    }
    else if (!strcasecmp(k, "angles"))
    {
        float a[3] = {0, 0, 0};
        sscanf(v, "%f %f %f", &a[0], &a[1], &a[2]);
        // Only the second number, the yaw, is kept: "0 450 0" gives 90.
        node.yaw = Normalise360(a[1]);
    }
    else if (!strcasecmp(k, "radius"))
        node.radius = (float)atof(v);
    else if (!strcasecmp(k, "minusedistsq"))
        node.minUseDistSq = (float)atof(v);
    else if (!strcasecmp(k, "spawnflags"))
        node.spawnflags = (uint16_t)atoi(v);
}

bool MakeNode(const PathNodeDesc &desc, PathNodeRecord *node, std::string *error)
{
    const int type = PathNodeTypeForClassname(desc.classname);
    if (type < 0)
    {
        *error = desc.classname + " doesn't have a spawn function";
        return false;
    }
    *node = PathNodeRecord();
    // Normalise360 never returns a negative number, so -1 can only mean that the key was absent.
    // Angles of "0 0 0" therefore still set FLAG_ANGLE_VALID.
    node->yaw = -1.0f;   // no "angles" key yet
    for (const auto &kv : desc.keys)
        ApplyKey(*node, kv.first, kv.second);
    if (node->yaw == -1.0f)
        node->yaw = 0;
    else
        node->spawnflags |= FLAG_ANGLE_VALID;
    const float radians = node->yaw * (3.14159265358979323846f / 180.0f);
    node->forward[0] = cosf(radians);
    node->forward[1] = sinf(radians);
    // Must come after the keys, since a spawnflags key overwrites the whole field. For the two
    // negotiation types the table holds 0x1, so what they lose is DONTLINK and not a stance.
    node->spawnflags &= (uint16_t)~kForcedStance[type];
    // Only a type with no forced stance can get here, as the others have just lost one of the
    // three bits. A node_pathnode with spawnflags 0x1c ends up with 0.
    if ((node->spawnflags & FLAG_STANCES) == FLAG_STANCES)
        node->spawnflags &= (uint16_t)~FLAG_STANCES;   // no stance left: all of them allowed
    // Keeps negotiation nodes out of the friendly chains, though their target and targetname still
    // pair them for links.
    if (type == TYPE_NEGOTIATION_BEGIN || type == TYPE_NEGOTIATION_END)
        node->spawnflags |= FLAG_NOT_CHAIN;
    if (type == TYPE_TURRET)
        node->spawnflags |= FLAG_PRIORITY;
    node->type = type;
    return true;
}

// Nodes within 31 units horizontally and 73 vertically of each other fill
// each other's two overlap slots; duplicates and a third overlap are errors.
bool FindOverlaps(std::vector<PathNodeRecord> &nodes, std::string *error)
{
    // A negative slot is free. The first free one is taken, and with both in use the call fails.
    auto put = [&](size_t into, size_t other) {
        PathNodeRecord &n = nodes[into];
        for (int16_t &slot : n.overlap)
            if (slot < 0)
            {
                slot = (int16_t)other;
                return true;
            }
        *error = NodeName(n, into) + " overlaps more than 2 other nodes";
        return false;
    };
    // Taking b below a visits each pair once, and fills a node's slots in ascending order of the
    // other node's index.
    for (size_t a = 0; a < nodes.size(); ++a)
        for (size_t b = 0; b < a; ++b)
        {
            const float dx = nodes[a].origin[0] - nodes[b].origin[0];
            const float dy = nodes[a].origin[1] - nodes[b].origin[1];
            const float dz = nodes[a].origin[2] - nodes[b].origin[2];
            const float distSq = dx * dx + dy * dy;
            // 961 is 31 squared, which spares a square root. Nodes exactly 31 apart, or 73 in
            // height, still overlap.
            if (distSq > 961.0f || fabsf(dz) > 73.0f)
                continue;
            // Less than one unit apart horizontally counts as a duplicate, unless either node has
            // DONTLINK; such a pair still takes overlap slots below.
            if (distSq < 1.0f && !(nodes[a].spawnflags & FLAG_DONTLINK) && !(nodes[b].spawnflags & FLAG_DONTLINK))
            {
                *error = "duplicate linking nodes: " + NodeName(nodes[a], a) + " and node " + std::to_string(b) +
                         "; remove one or set DONTLINK";
                return false;
            }
            if (!put(a, b) || !put(b, a))
                return false;
        }
    return true;
}

// Friendly chains: a node's chain parent is the node whose target names it;
// chain heads are numbered from 1 and positions count along the chain.
bool BuildChains(PathGraph &graph, std::string *error)
{
    // The work runs in order: find parents, refuse loops, number the chains from their heads, then
    // sort. The recursive numbering ends only because loops have been ruled out before it.
    std::vector<PathNodeRecord> &nodes = graph.nodes;
    const size_t n = nodes.size();
    for (size_t a = 0; a < n; ++a)
    {
        PathNodeRecord &A = nodes[a];
        A.chainParent = -1;
        if (A.targetname.empty() || (A.spawnflags & FLAG_NOT_CHAIN))
            continue;
        // The scan goes on after a match, because a second node with the same target is an error.
        // An empty target never matches, as A's targetname is not empty here.
        for (size_t b = 0; b < n; ++b)
        {
            if (nodes[b].target != A.targetname)
                continue;
            if (A.chainParent != -1)
            {
                *error = "multiple nodes target node with name '" + A.targetname + "'";
                return false;
            }
            if (b == a)
            {
                *error = "node with name '" + A.targetname + "' targets itself";
                return false;
            }
            A.chainParent = (int16_t)b;
            // For now -1 marks a node that leads a chain onward and still waits for its number;
            // label replaces it.
            nodes[b].chainId = -1;   // it targets something
        }
    }
    for (size_t start = 0; start < n; ++start)
    {
        int at = nodes[start].chainParent;
        // The step limit ends a walk that runs into a loop not containing start. That loop is
        // reported when start reaches one of its own members.
        for (size_t steps = 0; at >= 0 && steps < n; ++steps)
        {
            if ((size_t)at == start)
            {
                *error = "found chain loop including node with name '" + nodes[start].targetname + "'";
                return false;
            }
            at = nodes[at].chainParent;
        }
    }
    bool failed = false;
    std::function<void(size_t, int16_t, int16_t)> label = [&](size_t at, int16_t id, int16_t pos) {
        nodes[at].chainId = id;
        nodes[at].chainPos = pos;
        if (nodes[at].target.empty())
            return;
        for (size_t m = 0; m < n && !failed; ++m)
        {
            if (nodes[m].targetname != nodes[at].target)
                continue;
            // The first pass skips NOT_CHAIN nodes, so one of those that targets its own name can
            // still get this far.
            if (m == at)
            {
                *error = "node '" + nodes[at].targetname + "' targets itself";
                failed = true;
                return;
            }
            // Nodes that share a targetname are all followed, so two nodes targeted from position
            // 1 both get position 2. Position 0 stays 0, which leaves everything below a NOT_CHAIN
            // head unnumbered.
            if (!(nodes[m].spawnflags & FLAG_NOT_CHAIN))
                label(m, id, pos ? (int16_t)(pos + 1) : 0);
        }
    };
    int16_t chain = 1;
    for (size_t i = 0; i < n && !failed; ++i)
    {
        // A head is a node that targets a chain member and has no parent. All other members are
        // reached from their head through label.
        if (nodes[i].chainId != -1 || nodes[i].chainParent != -1)
            continue;
        // A NOT_CHAIN head uses up no chain number, so the numbers stay consecutive.
        if (nodes[i].spawnflags & FLAG_NOT_CHAIN)
            label(i, 0, 0);
        else
            label(i, chain++, 1);
    }
    if (failed)
        return false;
    graph.chainOrder.resize(n);
    for (size_t i = 0; i < n; ++i)
        graph.chainOrder[i] = (uint16_t)i;
    // Higher chain numbers come first and chain 0 last, with positions ascending inside a chain.
    // The final test on the index makes the order total, so std::sort, which is not stable, gives
    // the same result each time.
    std::sort(graph.chainOrder.begin(), graph.chainOrder.end(), [&](uint16_t x, uint16_t y) {
        const PathNodeRecord &a = nodes[x], &b = nodes[y];
        if (a.chainId != b.chainId)
            return a.chainId > b.chainId;
        if (a.chainPos != b.chainPos)
            return a.chainPos < b.chainPos;
        if (a.chainParent != b.chainParent)
            return a.chainParent < b.chainParent;
        if (a.type != b.type)
            return a.type > b.type;
        return x < y;
    });
    // The inverse of chainOrder: an order of {2, 0, 1} gives the slots {1, 2, 0}.
    graph.chainSlotByNode.assign(n, 0);
    for (size_t slot = 0; slot < n; ++slot)
        graph.chainSlotByNode[graph.chainOrder[slot]] = (uint16_t)slot;
    graph.chainNodeCount = 0;
    // Counting stops at the first chain 0, which works only because the sort has put those nodes
    // last.
    while (graph.chainNodeCount < n && nodes[graph.chainOrder[graph.chainNodeCount]].chainId != 0)
        ++graph.chainNodeCount;
    return true;
}

// The 2-D tree over node origins: a set of fewer than 4 nodes, or one at
// most 192 units across along its longer horizontal axis (x on a tie), is a
// leaf; otherwise it splits at the middle of that extent, order kept.
uint32_t BuildTree(PathGraph &graph, std::vector<uint16_t> indices)
{
    // The entry is remembered by index, not by reference, because the recursive calls grow
    // graph.tree and may move it. A parent always comes before its children.
    const uint32_t at = (uint32_t)graph.tree.size();
    graph.tree.emplace_back();
    float mins[2] = {1e30f, 1e30f};
    float maxs[2] = {-1e30f, -1e30f};
    for (uint16_t i : indices)
        for (int axis = 0; axis < 2; ++axis)
        {
            mins[axis] = std::min(mins[axis], graph.nodes[i].origin[axis]);
            maxs[axis] = std::max(maxs[axis], graph.nodes[i].origin[axis]);
        }
    const int axis = Stored(maxs[1] - mins[1]) > Stored(maxs[0] - mins[0]) ? 1 : 0;
    const float extent = Stored(maxs[axis] - mins[axis]);
    if (indices.size() < TREE_LEAF_NODES || extent <= kTreeLeafExtent)
    {
        graph.tree[at].axis = -1;
        graph.tree[at].nodes = indices;
        return at;
    }
    // Four nodes at x 0, 100, 200 and 300 on one line split at 150 into two leaves of two. A node
    // exactly on the split goes to the lower side.
    const float split = Stored(mins[axis] + extent * 0.5f);
    std::vector<uint16_t> lower, upper;
    for (uint16_t i : indices)
        (graph.nodes[i].origin[axis] <= split ? lower : upper).push_back(i);
    // As the game's builder: a split that leaves one side empty (origins
    // past the largest float, a midpoint rounded onto an end) ends in a leaf.
    if (lower.empty() || upper.empty())
    {
        graph.tree[at].axis = -1;
        graph.tree[at].nodes = indices;
        return at;
    }
    graph.tree[at].axis = axis;
    graph.tree[at].value = split;
    // Both indexes are held in locals until the calls are done, so no reference into graph.tree is
    // in use while it grows.
    const uint32_t first = BuildTree(graph, lower);
    const uint32_t second = BuildTree(graph, upper);
    graph.tree[at].children[0] = first;
    graph.tree[at].children[1] = second;
    return at;
}
} // namespace

// The match is exact in letter case, unlike that of the keys. Returns -1 for a class that is not a
// path node.
int PathNodeTypeForClassname(const std::string &classname)
{
    for (int type = 1; type < 20; ++type)
        if (classname == kNodeClasses[type])
            return type;
    return -1;
}

uint32_t PathVisByteCount(uint32_t nodeCount)
{
    // Takes n * (n - 1) bits, rounded up to whole bytes: 5 nodes need 20 bits, so 3 bytes. The
    // product is formed in 64 bits so that it cannot overflow.
    return nodeCount ? (uint32_t)(((uint64_t)nodeCount * (nodeCount - 1) + 7) / 8) : 0;
}

// Control bytes below 0x80 give that many zeros and then one literal byte;
// 0x80 and above give 255 - c literal bytes that follow.
std::vector<uint8_t> PackPathVis(const std::vector<uint8_t> &in)
{
    std::vector<uint8_t> out;
    const size_t size = in.size();
    size_t i = 0;
    while (i < size)
    {
        // A zero run must be followed by a byte to serve as its literal, so a lone zero at the
        // very end takes the literal path below.
        if (in[i] == 0 && i + 1 < size)
        {
            size_t zeros = 1, pos = i + 1;
            // Stops at 127 zeros, the highest control below 0x80, and leaves one byte for the
            // literal. {0, 0, 0, 5} packs to 3, 5; {0, 0, 0} packs to 2, 0, its last zero being
            // the literal.
            while (zeros < 127 && pos + 1 < size && in[pos] == 0)
            {
                ++zeros;
                ++pos;
            }
            out.push_back((uint8_t)zeros);
            out.push_back(in[pos]);
            i = pos + 1;
            continue;
        }
        size_t length = 1;
        while (length < 127 && i + length < size)
        {
            const size_t pos = i + length;
            // A single zero between other bytes stays in the literal run when the byte after it
            // fits too, since breaking off would need new control bytes: {1, 0, 2, 3} takes 5
            // bytes whole and 6 when split.
            if (in[pos] == 0 && !(pos + 1 < size && length < 126 && in[pos + 1] != 0))
                break;
            ++length;
        }
        // Lengths 1 to 127 give controls 254 down to 128, so they never fall among the zero runs.
        out.push_back((uint8_t)(255 - length));
        out.insert(out.end(), in.begin() + (long)i, in.begin() + (long)(i + length));
        i += length;
    }
    return out;
}

// *out is cleared first and filled step by step, so after a failure it may hold part of a graph
// and should not be used.
bool CompilePathGraph(const PathGraphDesc &desc, PathGraph *out, std::string *error)
{
    *out = PathGraph();
    // Checked before any index is narrowed: nodes are later named by 16-bit values, signed ones in
    // overlap and chainParent.
    if (desc.nodes.size() > PATH_NODE_LIMIT)
    {
        *error = "a map holds at most " + std::to_string((int)PATH_NODE_LIMIT) + " path nodes";
        return false;
    }
    const size_t n = desc.nodes.size();
    out->nodes.resize(n);
    for (size_t i = 0; i < n; ++i)
        if (!MakeNode(desc.nodes[i], &out->nodes[i], error))
            return false;
    if (desc.links.size() > PATH_LINK_LIMIT)
    {
        *error = "more than " + std::to_string((int)PATH_LINK_LIMIT) + " path links";
        return false;
    }
    for (const PathLinkDesc &link : desc.links)
    {
        if (link.from >= n || link.to >= n)
        {
            *error = "pathlink " + std::to_string(link.from) + " " + std::to_string(link.to) + ": the map has " +
                     std::to_string(n) + " path nodes";
            return false;
        }
        if (link.from == link.to)
        {
            *error = "pathlink " + std::to_string(link.from) + ": a node does not link to itself";
            return false;
        }
        // Written as a negation so that NaN is refused as well, since any comparison with it is
        // false.
        if (!(link.distance >= 0.0f) || isinf(link.distance))
        {
            *error = "pathlink " + std::to_string(link.from) + " " + std::to_string(link.to) +
                     ": the distance is a finite number, not below 0";
            return false;
        }
        PathNodeRecord &from = out->nodes[link.from];
        const PathNodeRecord &to = out->nodes[link.to];
        // PathLump writes the link count in 16 bits, so 65535 is the most a node can have.
        if (from.links.size() == 0xFFFF)
        {
            *error = NodeName(from, link.from) + " has more than 65535 links";
            return false;
        }
        // Set only on a link from a begin node to an end node that its target names; the reverse
        // link, or one to another end node, gets 0.
        const uint8_t negotiation = from.type == TYPE_NEGOTIATION_BEGIN && to.type == TYPE_NEGOTIATION_END &&
                                    !from.target.empty() && from.target == to.targetname;
        from.links.push_back({link.distance, (uint16_t)link.to, negotiation});
    }
    const uint32_t visBytes = PathVisByteCount((uint32_t)n);
    if (desc.hasVis && desc.vis.size() != visBytes)
    {
        *error = "pathvis gives " + std::to_string(desc.vis.size()) + " bytes; " + std::to_string(n) +
                 " path nodes take " + std::to_string(visBytes);
        return false;
    }
    // Without a pathvis the table is all zeros, in the size the node count calls for.
    out->vis = desc.hasVis ? desc.vis : std::vector<uint8_t>(visBytes, 0);
    // Both steps read the flags and names that MakeNode has set. The first failure stops the rest,
    // so its message is the one that remains.
    if (!FindOverlaps(out->nodes, error) || !BuildChains(*out, error))
        return false;
    if (n)
    {
        std::vector<uint16_t> all(n);
        for (size_t i = 0; i < n; ++i)
            all[i] = (uint16_t)i;
        // The tree is still empty, so the root gets index 0. Indexes go in ascending and splits
        // keep their order, so each leaf lists its nodes ascending.
        BuildTree(*out, all);
    }
    return true;
}

// Version, node count, each node's link count and its links (target and
// distance), then the packed visibility.
Lump PathLump(const PathGraph &graph)
{
    Lump lump{PATH_LUMP_ID, {}};
    std::vector<uint8_t> &out = lump.bytes;
    Put32(out, PATH_LUMP_FORMAT);
    Put16(out, (uint16_t)graph.nodes.size());
    for (const PathNodeRecord &node : graph.nodes)
    {
        // Overlaps, chains, the tree and the negotiation mark of a link are not written.
        Put16(out, (uint16_t)node.links.size());
        for (const PathLinkRecord &link : node.links)
        {
            Put16(out, link.target);
            Put32(out, FloatBits(link.cost));
        }
    }
    // No length is written for the visibility; its unpacked size follows from the node count
    // through PathVisByteCount.
    const std::vector<uint8_t> packed = PackPathVis(graph.vis);
    out.insert(out.end(), packed.begin(), packed.end());
    return lump;
}

void PathNodeRecordBytes(const PathNodeRecord &node, uint8_t out[128])
{
    // Bytes 6 to 19 and 64 to 127 are not set below and stay zero.
    memset(out, 0, 128);
    Set32(out + 0, (uint32_t)node.type);
    Set16(out + 4, node.spawnflags);
    for (int k = 0; k < 3; ++k)
        Set32(out + 20 + 4 * k, FloatBits(node.origin[k]));
    Set32(out + 32, FloatBits(node.yaw));
    Set32(out + 36, FloatBits(node.forward[0]));
    Set32(out + 40, FloatBits(node.forward[1]));
    Set32(out + 44, FloatBits(node.radius));
    Set32(out + 48, FloatBits(node.minUseDistSq));
    // The casts keep the bits of the signed fields, so an index of -1 is stored as ff ff.
    Set16(out + 52, (uint16_t)node.overlap[0]);
    Set16(out + 54, (uint16_t)node.overlap[1]);
    Set16(out + 56, (uint16_t)node.chainId);
    Set16(out + 58, (uint16_t)node.chainPos);
    Set16(out + 60, (uint16_t)node.chainParent);
    Set16(out + 62, (uint16_t)node.links.size());
}
} // namespace mapwriter
